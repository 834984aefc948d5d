// Stock icons from the application style.
#include "platform/views/pictures/vicon.h"

#include <QApplication>
#include <QImage>
#include <QMdiSubWindow>
#include <QWidget>
#include <QIcon>
#include <QPixmap>
#include <QStyle>

#include "platform/views/kernel/vwindow.h"
#include "platform/views/pictures/vbitmap.h"
#include "platform/views/pictures/vport.h"
#include "resources/pictures.h"

// Fills an icon from the desktop style or the program's own pictures, draws it through a port and
// sets it on a window. Both loaders drop the held icon first, so a failed load leaves the object
// empty and draw then returns false. The vSetWindowIcon functions find the widget to change
// through iconHolder.
VIcon::VIcon() = default;
VIcon::~VIcon() = default;

bool VIcon::loadStock(int id) {
  icon_.reset();
  QStyle::StandardPixmap which;
  switch (id) {
    case IDI_APPLICATION:
      which = QStyle::SP_DesktopIcon;
      break;
    case IDI_HAND:
      which = QStyle::SP_MessageBoxCritical;
      break;
    case IDI_QUESTION:
      which = QStyle::SP_MessageBoxQuestion;
      break;
    case IDI_EXCLAMATION:
      which = QStyle::SP_MessageBoxWarning;
      break;
    case IDI_ASTERISK:
      which = QStyle::SP_MessageBoxInformation;
      break;
    default:
      return false;
  }
  // The style belongs to QApplication, so without one, or with a plainer application object, the
  // load fails before asking for it.
  if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return false;
  QIcon icon = QApplication::style()->standardIcon(which);
  if (icon.isNull()) return false;
  icon_ = std::make_unique<QIcon>(icon);
  return true;
}

bool VIcon::loadPicture(const char* name) {
  icon_.reset();
  // A null name counts as an unknown picture.
  const KPictureEntry* entry = name ? kFindPicture(name) : nullptr;
  if (!entry) return false;
  QImage image = QImage::fromData(entry->data, static_cast<int>(entry->size));
  if (image.isNull()) return false;
  icon_ = std::make_unique<QIcon>(QPixmap::fromImage(image));
  return true;
}

namespace {

// The window that shows the icon: an MDI child has its own, which its
// caption and its minimised form show; any other widget gives its top level.
QWidget* iconHolder(QWidget* widget) {
  for (QWidget* w = widget; w; w = w->parentWidget()) {
    // An MDI child is not a window to Qt, so it needs its own test; otherwise the walk would go on
    // and change the main window's icon.
    if (w->isWindow() || qobject_cast<QMdiSubWindow*>(w)) return w;
  }
  return nullptr;
}

}  // namespace

void vSetWindowIcon(VWindow& window, const VBitMap& picture) {
  QWidget* holder = iconHolder(window.widget());
  if (!holder || !picture.image() || picture.image()->isNull()) return;
  holder->setWindowIcon(QIcon(QPixmap::fromImage(*picture.image())));
}

void vSetWindowIcon(VWindow& window, const VIcon& icon) {
  QWidget* holder = iconHolder(window.widget());
  if (holder && icon.icon()) holder->setWindowIcon(*icon.icon());
}

bool VIcon::draw(VPort& port, int x, int y) const {
  if (!icon_) return false;
  // QIcon may return a pixmap smaller than 32 x 32, which is then drawn unscaled with its corner
  // at (x, y).
  return port.drawImage(icon_->pixmap(32, 32).toImage(), x, y);
}

V_REGISTER(VIcon, "VIcon", vCreate<VIcon>, &VObject::classRecord());
