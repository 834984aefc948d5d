// The classic look over Qt's Fusion style with a palette of ours.
#include "platform/views/kernel/vlook.h"

#include <QApplication>
#include <QFont>
#include <QIcon>
#include <QImage>
#include <QPalette>
#include <QPixmap>
#include <QStyleFactory>

#include "platform/views/kernel/vclassic_qt.h"
#include "resources/pictures.h"

namespace {

bool gApplied = false;

}  // namespace

void vApplyClassicLook(const char* iconPicture) {
  auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
  // The flag is set only after this check, so a call made before the QApplication exists does
  // nothing and a later one can still apply the look.
  if (gApplied || !app) return;
  gApplied = true;
  // The style comes before the palette because changing the style can reset the application's
  // palette.
  if (QStyle* fusion = QStyleFactory::create("Fusion")) QApplication::setStyle(fusion);
  // The dialogs' palette and their small font, for every window.
  QPalette palette = vClassicPalette(QApplication::palette());
  palette.setColor(QPalette::ToolTipBase, QColor(255, 255, 225));
  palette.setColor(QPalette::ToolTipText, QColor(0, 0, 0));
  QApplication::setPalette(palette);
  QApplication::setFont(vDialogFont(nullptr));
  const KPictureEntry* entry = iconPicture ? kFindPicture(iconPicture) : nullptr;
  QImage image;
  // An unknown name or a picture that does not decode leaves the window icon as it was.
  if (entry && image.loadFromData(reinterpret_cast<const uchar*>(entry->data), static_cast<int>(entry->size))) {
    QApplication::setWindowIcon(QIcon(QPixmap::fromImage(image)));
  }
}

bool vClassicLookApplied() { return gApplied; }
