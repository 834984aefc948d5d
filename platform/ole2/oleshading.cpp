// The hatching the OLE user interface lays over an object: diagonal black
// lines every fourth pixel, counted from the port's origin so that pieces
// drawn apart line up.
#include <QImage>

#include "platform/ole2/oleclient.h"
#include "platform/views/pictures/vport.h"

void OleUIDrawShading(const RECT* rectangle, VPort* port, DWORD flags, int width) {
  if (!rectangle || !port) return;
  const int w = rectangle->right - rectangle->left, h = rectangle->bottom - rectangle->top;
  if (w <= 0 || h <= 0) return;
  const bool borderOnly = (flags & OLEUI_SHADEBORDERIN) && !(flags & OLEUI_SHADEOBJECT);
  if (!borderOnly && !(flags & OLEUI_SHADEOBJECT)) return;
  QImage hatch(w, h, QImage::Format_ARGB32);
  hatch.fill(Qt::transparent);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      if (borderOnly && x >= width && y >= width && x < w - width && y < h - width) continue;
      if ((rectangle->left + x + rectangle->top + y) % 4 == 0) hatch.setPixel(x, y, qRgb(0, 0, 0));
    }
  }
  port->drawImage(hatch, rectangle->left, rectangle->top);
}
