// Filled boxes through the port; boxed text over QPainter, with the font
// pinned to its face (no hinting) so that pixels come out the same
// everywhere; only characters the face lacks come from another font.
#include "platform/views/drag/vbox.h"

#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>

#include "platform/views/kernel/vqstring.h"
#include "platform/views/pictures/vdisplay.h"
#include "platform/views/pictures/vport.h"

namespace {

// Draws boxes in two separate ways. Bevels are made of edges and edges of filled boxes, so all of
// these end in the port's fillRect; text bypasses the port and is painted on the display's own
// device between beginPaint and endPaint. Measuring and drawing text share the same font and
// alignment functions, so a height measured with the same font, width and flags fits what is
// drawn.
QFont boxFont(const VFont* font) {
  QFont f = QGuiApplication::instance() ? QGuiApplication::font() : QFont();
  if (font) {
    if (!font->face.empty()) f.setFamily(vQString(font->face));
    if (font->pixelHeight > 0) f.setPixelSize(font->pixelHeight);
    f.setBold(font->bold);
    f.setItalic(font->italic);
    f.setUnderline(font->underline);
  }
  f.setHintingPreference(QFont::PreferNoHinting);
  return f;
}

int textAlignment(unsigned flags) {
  int align = (flags & kTextVCentre ? Qt::AlignVCenter : Qt::AlignTop) |
              (flags & kTextCentre ? Qt::AlignHCenter : Qt::AlignLeft);
  // Without word break the text stays on one line, and Qt treats line breaks in it as spaces.
  align |= flags & kTextWordBreak ? Qt::TextWordWrap : Qt::TextSingleLine;
  if (!(flags & kTextNoPrefix)) align |= Qt::TextShowMnemonic;
  return align;
}

}  // namespace

void vFillBox(VPort& port, int x, int y, int width, int height, VColorRef colour) {
  if (width <= 0 || height <= 0) return;
  VBrush brush(colour);
  // The port is lent a local brush, so the previous one must be put back before this function
  // returns.
  VBrush* previous = port.brush(&brush);
  port.fillRect(x, y, width, height);
  port.brush(previous);
}

void vEdge(VPort& port, int x, int y, int width, int height, VColorRef upper, VColorRef lower) {
  if (width <= 0 || height <= 0) return;
  // The upper and left lines stop one pixel short, which leaves the top right and bottom left
  // corners to the lower colour. At width 10 the upper line covers x to x + 8, and the right side
  // stands at x + 9.
  vFillBox(port, x, y, width - 1, 1, upper);
  vFillBox(port, x, y, 1, height - 1, upper);
  vFillBox(port, x, y + height - 1, width, 1, lower);
  vFillBox(port, x + width - 1, y, 1, height, lower);
}

void vBevel(VPort& port, int x, int y, int width, int height, bool sunken, VColorRef light, VColorRef shadow,
            VColorRef face, int lineWidth) {
  if (face != kNoFace) vFillBox(port, x, y, width, height, face);
  for (int i = 0; i < lineWidth; ++i) {
    // Each ring lies one pixel further in on every side: a box 10 wide gets rings of 10, 8 and 6.
    // vEdge ignores rings that have no size left.
    vEdge(port, x + i, y + i, width - 2 * i, height - 2 * i, sunken ? shadow : light, sunken ? light : shadow);
  }
}

int vTextBoxHeight(const VFont* font, int width, std::string_view text, unsigned flags) {
  QFontMetrics metrics(boxFont(font));
  QString s = vQString(text);
  // The very tall box leaves the line breaks to the width alone, and a width of zero or less is
  // measured as 1.
  return metrics.boundingRect(QRect(0, 0, std::max(1, width), 1 << 20), textAlignment(flags), s).height();
}

bool vDrawTextBox(VDisplay* display, int x, int y, int width, int height, std::string_view text, const VFont* font,
                  VColorRef colour, unsigned flags) {
  if (!display) return false;
  QPaintDevice* device = display->beginPaint();
  if (!device) {
    display->endPaint();
    return false;
  }
  // The block ends the painter before endPaint is called. An empty box draws nothing but still
  // counts as success.
  if (width > 0 && height > 0) {
    QPainter painter(device);
    QRect box(x, y, width, height);
    painter.setClipRect(box);
    painter.setFont(boxFont(font));
    // The colour holds red in its lowest byte, then green, then blue: 0x0000FF is pure red.
    painter.setPen(QColor(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF));
    painter.drawText(box, textAlignment(flags), vQString(text));
  }
  display->endPaint();
  return true;
}
