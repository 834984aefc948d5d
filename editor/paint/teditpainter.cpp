// The pieces of the window's paint that are no lines of text.
#include "editor/paint/teditpainter.h"

#include "foundation/tedittextformat.h"
#include "platform/views/pictures/vdrawtools.h"
#include "platform/views/pictures/vport.h"

namespace {

// The marker's colours: the class library's light and dark greys, and red.
constexpr VColorRef kMarkerLight = 0x00C0C0C0;
constexpr VColorRef kMarkerShadow = 0x006E6E6E;
constexpr VColorRef kMarkerFace = 0x000000FF;

// The brush lives only in this call, so the port gets its old one back before the return;
// otherwise it would keep a pointer to a destroyed brush.
void fill(VPort& port, int x, int y, int width, int height, VColorRef colour) {
  VBrush brush(colour);
  VBrush* old = port.brush(&brush);
  port.fillRect(x, y, width, height);
  port.brush(old);
}

}  // namespace

void TEditPainter::fillBackground(VPort& port, const TEditTextFormat& defaultFormat, int x, int y, int width,
                                  int height) {
  fill(port, x, y, width, height,
       defaultFormat.background == TEditTextFormat::kDefaultBackground
           ? 0x00FFFFFF
           : static_cast<VColorRef>(defaultFormat.background) & 0xFFFFFF);
}

// The face fills pixels 2 to 5 each way, with light strips above and to the left and shadow strips
// below and to the right, 8 pixels across in all. The strips stop short of each other, so (7,0),
// (6,1), (1,6) and (0,7) keep what was there before.
void TEditPainter::drawEndMarker(VPort& port, int x, int y) {
  fill(port, x + 2, y + 2, 4, 4, kMarkerFace);
  fill(port, x, y, 7, 1, kMarkerLight);
  fill(port, x, y + 1, 6, 1, kMarkerLight);
  fill(port, x, y, 1, 7, kMarkerLight);
  fill(port, x + 1, y, 1, 6, kMarkerLight);
  fill(port, x + 1, y + 7, 7, 1, kMarkerShadow);
  fill(port, x + 2, y + 6, 6, 1, kMarkerShadow);
  fill(port, x + 7, y + 1, 1, 7, kMarkerShadow);
  fill(port, x + 6, y + 2, 1, 6, kMarkerShadow);
}

void TEditPainter::drawObjectFrame(VPort& port, const VRectangle& rect, bool link) {
  VPen pen(0x00FFFFFF, 2, link ? VPen::kDash : VPen::kSolid);
  VPen* oldPen = port.pen(&pen);
  VBrush* oldBrush = port.brush(VBrush::stockHollow());
  // XOR with white flips the colour bits under the pen, so the same call with the same rectangle
  // and link flag restores them.
  int oldMode = port.rasterOp(R2_XORPEN);
  port.rectangle(rect.left(), rect.top(), rect.width() - 2, rect.height() - 2);
  // Mode, brush and pen all go back; the pen is local and must be off the port before it is
  // destroyed.
  port.rasterOp(oldMode);
  port.brush(oldBrush);
  port.pen(oldPen);
}
