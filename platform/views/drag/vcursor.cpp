// Cursor pictures as the application's override cursor, set once and
// changed after, so that the override stack never grows past one.
#include "platform/views/drag/vcursor.h"

#include <QCursor>
#include <QWidget>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>

#include "platform/views/kernel/vwindow.h"
#include "resources/pictures.h"

namespace {

// Builds cursors from named pictures and shows them over the whole application or over one window.
// The name kept here doubles as the state of the override cursor: empty means that none has been
// set, so vShowCursor knows whether to push or change, and vShowNormalCursor whether there is one
// to remove. Cursors for one window are set on its widget and don't touch this name.
std::string& shown() {
  static std::string name;
  return name;
}

QCursor pictureCursor(const KPictureEntry& entry) {
  QImage image = QImage::fromData(entry.data, static_cast<int>(entry.size));
  int hotX = 0, hotY = 0;
  QString spot = image.text("hotspot");
  // "7,3" gives the point 7, 3. A part that is no number reads as 0, and values outside the
  // picture are pulled to its edge.
  if (int comma = static_cast<int>(spot.indexOf(',')); comma > 0) {
    hotX = qBound(0, spot.left(comma).toInt(), image.width() - 1);
    hotY = qBound(0, spot.mid(comma + 1).toInt(), image.height() - 1);
  }
  return QCursor(QPixmap::fromImage(image), hotX, hotY);
}

}  // namespace

bool vShowCursor(const char* name) {
  const KPictureEntry* entry = name ? kFindPicture(name) : nullptr;
  if (!entry || !QGuiApplication::instance()) return false;
  // The same picture again needs no new decoding.
  if (shown() == name) return true;
  QCursor cursor = pictureCursor(*entry);
  // Reads the old name, so the new one may be stored only afterwards.
  if (shown().empty()) QGuiApplication::setOverrideCursor(cursor);
  else QGuiApplication::changeOverrideCursor(cursor);
  shown() = name;
  return true;
}

void vShowNormalCursor() {
  if (shown().empty()) return;
  if (QGuiApplication::instance()) QGuiApplication::restoreOverrideCursor();
  shown().clear();
}

const std::string& vShownCursor() { return shown(); }

bool vSetWindowCursor(VWindow* window, const char* name) {
  if (!window || !window->widget()) return false;
  if (!name) {
    window->widget()->unsetCursor();
    return true;
  }
  const KPictureEntry* entry = kFindPicture(name);
  if (!entry) return false;
  window->widget()->setCursor(pictureCursor(*entry));
  return true;
}
