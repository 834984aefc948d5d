// The classic look over Qt's Fusion style with a palette of ours.
#include "platform/views/kernel/vlook.h"

#include <QApplication>
#include <QFont>
#include <QIcon>
#include <QImage>
#include <QPalette>
#include <QPixmap>
#include <QStyleFactory>

#include "resources/pictures.h"

namespace {

bool gApplied = false;

QPalette classicPalette() {
  const QColor face(192, 192, 192), light(255, 255, 255), midlight(223, 223, 223), mid(160, 160, 160),
      dark(128, 128, 128), shadow(0, 0, 0), text(0, 0, 0), navy(0, 0, 128);
  QPalette palette(text, face, light, dark, mid, text, light, light, face);
  palette.setColor(QPalette::Midlight, midlight);
  palette.setColor(QPalette::Shadow, shadow);
  palette.setColor(QPalette::Highlight, navy);
  palette.setColor(QPalette::HighlightedText, light);
  palette.setColor(QPalette::ToolTipBase, QColor(255, 255, 225));
  palette.setColor(QPalette::ToolTipText, text);
  palette.setColor(QPalette::Link, navy);
  for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
    palette.setColor(QPalette::Disabled, role, dark);
  }
  palette.setColor(QPalette::Disabled, QPalette::Base, face);
  return palette;
}

}  // namespace

void vApplyClassicLook(const char* iconPicture) {
  auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
  if (gApplied || !app) return;
  gApplied = true;
  if (QStyle* fusion = QStyleFactory::create("Fusion")) QApplication::setStyle(fusion);
  QApplication::setPalette(classicPalette());
  // The small sans-serif of the interface, in whole pixels.
  QFont font("DejaVu Sans");
  font.setPixelSize(11);
  font.setStyleStrategy(QFont::NoAntialias);
  font.setHintingPreference(QFont::PreferFullHinting);
  QApplication::setFont(font);
  const KPictureEntry* entry = iconPicture ? kFindPicture(iconPicture) : nullptr;
  QImage image;
  if (entry && image.loadFromData(reinterpret_cast<const uchar*>(entry->data), static_cast<int>(entry->size))) {
    QApplication::setWindowIcon(QIcon(QPixmap::fromImage(image)));
  }
}

bool vClassicLookApplied() { return gApplied; }
