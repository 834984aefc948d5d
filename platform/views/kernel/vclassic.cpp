// The classic look: one style object for the whole run.
#include "platform/views/kernel/vclassic_qt.h"

#include <QProxyStyle>
#include <QStyle>
#include <QStyleFactory>
#include <QWidget>

#include "platform/views/pictures/vdrawtools.h"
#include "platform/views/text/vfont_qt.h"

namespace {

// The classic controls; password boxes show an asterisk for each letter,
// as every password box of the program's time did.
class ClassicStyle : public QProxyStyle {
 public:
  // The proxy style takes ownership of the base style.
  explicit ClassicStyle(QStyle* base) : QProxyStyle(base) {}
  int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                QStyleHintReturn* returned) const override {
    // Only this hint is answered here; the others go to the base style.
    if (hint == SH_LineEdit_PasswordCharacter) return '*';
    return QProxyStyle::styleHint(hint, option, widget, returned);
  }
};

// Made once and kept: styles must outlive every widget that uses them.
QStyle* classicStyle() {
  // The lambda runs on the first call only, and its result is kept even when it is null. Null
  // means Qt has no "Windows" style to offer; widgets then keep the style they have.
  static QStyle* style = []() -> QStyle* {
    QStyle* windows = QStyleFactory::create("Windows");
    return windows ? new ClassicStyle(windows) : nullptr;
  }();
  return style;
}

}  // namespace

void vClassicStyle(QWidget* widget) {
  if (QStyle* style = classicStyle()) {
    widget->setStyle(style);
    // Qt doesn't pass a widget's style on to its children, so each one, at any depth, is set here.
    // Children added afterwards are not covered and need a call of their own.
    for (QWidget* child : widget->findChildren<QWidget*>()) child->setStyle(style);
  }
}

void vClassicDialog(QWidget* dialog) {
  // Has Qt fill the dialog with the palette's Window colour before it paints, which is what makes
  // the grey face show.
  dialog->setAutoFillBackground(true);
  dialog->setPalette(vClassicPalette(dialog->palette()));
  dialog->setFont(vDialogFont(nullptr));
  // Last, since it reaches only the controls that exist by now.
  vClassicStyle(dialog);
}

QPalette vClassicPalette(QPalette palette) {
  const QColor face(192, 192, 192), white(255, 255, 255), grey(128, 128, 128), black(0, 0, 0);
  // Active and inactive windows get the same colours, so a dialog doesn't change its look when it
  // loses the focus.
  for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
    palette.setColor(group, QPalette::Window, face);
    palette.setColor(group, QPalette::Button, face);
    palette.setColor(group, QPalette::Base, white);
    palette.setColor(group, QPalette::Light, white);
    palette.setColor(group, QPalette::Midlight, face);
    palette.setColor(group, QPalette::Mid, grey);
    palette.setColor(group, QPalette::Dark, grey);
    palette.setColor(group, QPalette::Shadow, black);
    palette.setColor(group, QPalette::WindowText, black);
    palette.setColor(group, QPalette::Text, black);
    palette.setColor(group, QPalette::ButtonText, black);
    palette.setColor(group, QPalette::Highlight, QColor(0, 0, 128));
    palette.setColor(group, QPalette::HighlightedText, white);
  }
  palette.setColor(QPalette::Disabled, QPalette::Window, face);
  palette.setColor(QPalette::Disabled, QPalette::Button, face);
  // A disabled field takes the grey face in place of white, so it looks different even when empty.
  // Roles not named in this function keep the colours of the palette passed in.
  palette.setColor(QPalette::Disabled, QPalette::Base, face);
  palette.setColor(QPalette::Disabled, QPalette::WindowText, grey);
  palette.setColor(QPalette::Disabled, QPalette::Text, grey);
  palette.setColor(QPalette::Disabled, QPalette::ButtonText, grey);
  palette.setColor(QPalette::Disabled, QPalette::Light, white);
  return palette;
}

QFont vDialogFont(const VFont* font) {
  // Made on the first call and kept for later ones, so passing null builds no new VFont each time.
  static const VFont standard("Helv", 11);
  QFont f = vQtFont(font ? font : &standard);
  // Set on the local copy, so smoothing is turned off only for the font returned here.
  f.setStyleStrategy(QFont::NoAntialias);
  return f;
}
