// Pens, brushes and fonts.
#include "platform/views/pictures/vdrawtools.h"

#include <QImage>

#include "platform/views/pictures/vbitmap.h"

VPen::~VPen() = default;
V_REGISTER(VPen, "VPen", vCreate<VPen>, &VObject::classRecord());

VBrush::VBrush() = default;
VBrush::VBrush(VColorRef colour, bool stock) : stock_(stock), colour_(colour) {}
VBrush::VBrush(const VBitMap& pattern) : kind_(kPattern) {
  if (pattern.image()) pattern_ = std::make_unique<QImage>(pattern.image()->convertToFormat(QImage::Format_RGB32));
  else kind_ = kHollow;
}
VBrush::~VBrush() = default;

VBrush* VBrush::stockWhite() {
  static VBrush brush(0x00FFFFFF, true);
  return &brush;
}

VBrush* VBrush::stockHollow() {
  static VBrush* brush = [] {
    static VBrush b(0, true);
    b.kind_ = kHollow;
    return &b;
  }();
  return brush;
}

V_REGISTER(VBrush, "VBrush", vCreate<VBrush>, &VObject::classRecord());

VFont::~VFont() = default;
V_REGISTER(VFont, "VFont", vCreate<VFont>, &VObject::classRecord());
