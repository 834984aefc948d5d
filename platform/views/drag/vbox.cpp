// Filled boxes through the port; boxed text over QPainter, with the font
// pinned to its face (no look-alike fallback, no hinting) so that pixels
// come out the same everywhere.
#include "platform/views/drag/vbox.h"

#include <QFont>
#include <QGuiApplication>
#include <QPainter>

#include "platform/views/kernel/vqstring.h"
#include "platform/views/pictures/vdisplay.h"
#include "platform/views/pictures/vport.h"

namespace {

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
  f.setStyleStrategy(QFont::NoFontMerging);
  return f;
}

}  // namespace

void vFillBox(VPort& port, int x, int y, int width, int height, VColorRef colour) {
  if (width <= 0 || height <= 0) return;
  VBrush brush(colour);
  VBrush* previous = port.brush(&brush);
  port.fillRect(x, y, width, height);
  port.brush(previous);
}

bool vDrawTextBox(VDisplay* display, int x, int y, int width, int height, std::string_view text, const VFont* font,
                  VColorRef colour, unsigned flags) {
  if (!display) return false;
  QPaintDevice* device = display->beginPaint();
  if (!device) {
    display->endPaint();
    return false;
  }
  if (width > 0 && height > 0) {
    QPainter painter(device);
    QRect box(x, y, width, height);
    painter.setClipRect(box);
    painter.setFont(boxFont(font));
    painter.setPen(QColor(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF));
    int align = Qt::AlignTop | (flags & kTextCentre ? Qt::AlignHCenter : Qt::AlignLeft);
    align |= flags & kTextWordBreak ? Qt::TextWordWrap : Qt::TextSingleLine;
    if (!(flags & kTextNoPrefix)) align |= Qt::TextShowMnemonic;
    painter.drawText(box, align, vQString(text));
  }
  display->endPaint();
  return true;
}
