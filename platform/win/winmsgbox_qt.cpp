// Message boxes over QMessageBox.
#include "platform/win/winmsgbox_qt.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

#include "platform/win/winmsgbox.h"

namespace {

QMessageBox::StandardButton qtButton(int id) {
  switch (id) {
    case IDOK: return QMessageBox::Ok;
    case IDCANCEL: return QMessageBox::Cancel;
    case IDABORT: return QMessageBox::Abort;
    case IDRETRY: return QMessageBox::Retry;
    case IDIGNORE: return QMessageBox::Ignore;
    case IDYES: return QMessageBox::Yes;
    case IDNO: return QMessageBox::No;
    default: return QMessageBox::NoButton;
  }
}

class QtMessageBoxes : public MessageBoxService {
 public:
  int show(void* owner, const std::string& text, const std::string& caption, unsigned style) override {
    QMessageBox box(static_cast<QWidget*>(owner));
    box.setWindowTitle(QString::fromStdString(caption));
    box.setText(QString::fromStdString(text));
    switch (style & MB_ICONMASK) {
      case MB_ICONHAND: box.setIcon(QMessageBox::Critical); break;
      case MB_ICONQUESTION: box.setIcon(QMessageBox::Question); break;
      case MB_ICONEXCLAMATION: box.setIcon(QMessageBox::Warning); break;
      case MB_ICONASTERISK: box.setIcon(QMessageBox::Information); break;
      default: box.setIcon(QMessageBox::NoIcon); break;
    }
    // Task- and system-modal boxes block the whole program.
    box.setWindowModality(owner && !(style & (MB_TASKMODAL | MB_SYSTEMMODAL)) ? Qt::WindowModal : Qt::ApplicationModal);
    std::vector<int> ids = messageBoxButtons(style);
    for (int id : ids) box.addButton(qtButton(id));
    box.setDefaultButton(qtButton(messageBoxDefault(style)));
    // Escape and the close box answer as Cancel or No would.
    int escape = ids.back() == IDCANCEL || ids.back() == IDNO ? ids.back() : ids.size() == 1 ? ids[0] : 0;
    if (escape) box.setEscapeButton(qtButton(escape));
    box.exec();
    QAbstractButton* clicked = box.clickedButton();
    for (int id : ids) {
      if (clicked && box.button(qtButton(id)) == clicked) return id;
    }
    return escape ? escape : messageBoxDefault(style);
  }
  void beep(unsigned) override { QApplication::beep(); }
};

}  // namespace

MessageBoxService* qtMessageBoxService() {
  if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return nullptr;
  static QtMessageBoxes boxes;
  return &boxes;
}
