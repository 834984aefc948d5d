// Drawing over QPainter.
#include "platform/views/kernel/vcanvas.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>

#include "platform/views/kernel/vqstring.h"

namespace {

// Draws fills, edges and text on a borrowed QPainter, turning packed colours and typefaces into
// Qt's own. Text drawing and text measuring build their font in the same helper, so widths match
// what is drawn.
QColor qColour(VColorRef c) { return QColor(vRed(c), vGreen(c), vBlue(c)); }

QFont qFont(const VTypeface* face) {
  static const VTypeface standard;
  if (!face) face = &standard;
  QFont font(vQString(face->family));
  font.setPixelSize(face->pixelSize);
  font.setBold(face->bold);
  // Pixel tests need the same glyphs everywhere: no hinting. Characters
  // the family lacks (Chinese, Japanese, Korean, emoji) come from the
  // fonts that have them rather than showing as boxes.
  font.setHintingPreference(QFont::PreferNoHinting);
  return font;
}

}  // namespace

void VCanvas::fill(int x, int y, int width, int height, VColorRef colour) {
  if (width > 0 && height > 0) painter_.fillRect(x, y, width, height, qColour(colour));
}

void VCanvas::frame3D(int x, int y, int width, int height, bool sunken, VColorRef light, VColorRef shadow,
                      VColorRef face) {
  if (width <= 0 || height <= 0) return;
  // The face fills the whole rectangle, then the edges go over it. The lower colour is drawn last
  // and so owns the top-right and bottom-left corners. With x = 0 and width 10, the right edge is
  // column 9.
  fill(x, y, width, height, face);
  VColorRef upper = sunken ? shadow : light;
  VColorRef lower = sunken ? light : shadow;
  fill(x, y, width, 1, upper);
  fill(x, y, 1, height, upper);
  fill(x, y + height - 1, width, 1, lower);
  fill(x + width - 1, y, 1, height, lower);
}

void VCanvas::drawText(int x, int y, int width, int height, const VString& text, VColorRef colour,
                       const VTypeface* font, unsigned flags) {
  if (width <= 0 || height <= 0) return;
  painter_.setFont(qFont(font));
  painter_.setPen(qColour(colour));
  int align = Qt::TextSingleLine | (flags & kCentre ? Qt::AlignHCenter : Qt::AlignLeft) |
              (flags & kVCentre ? Qt::AlignVCenter : Qt::AlignTop);
  // With this flag Qt hides a single '&' and underlines the next letter; "&&" shows one '&'.
  if (!(flags & kNoPrefix)) align |= Qt::TextShowMnemonic;
  painter_.drawText(QRect(x, y, width, height), align, vQString(text));
}

// Replaces the clip set before rather than narrowing it.
void VCanvas::setClip(int x, int y, int width, int height) { painter_.setClipRect(x, y, width, height); }
void VCanvas::clearClip() { painter_.setClipping(false); }

int VCanvas::textWidth(const VTypeface* font, const VString& text) {
  QFontMetrics metrics(qFont(font));
  // The text is measured as it stands, so a mnemonic '&' adds its width here though drawText() may
  // hide it.
  return metrics.horizontalAdvance(vQString(text));
}
