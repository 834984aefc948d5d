// Deferred answers to modal dialogs.
#include "modal.h"

#include <QAbstractButton>
#include <QApplication>
#include <QTimer>

void whenModal(std::function<void(QWidget*)> action) {
  auto* timer = new QTimer;
  timer->setInterval(5);
  QObject::connect(timer, &QTimer::timeout, [timer, action] {
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal) return;
    timer->stop();
    timer->deleteLater();
    action(modal);
  });
  timer->start();
}

void clickButton(QWidget* dialog, const QString& name) {
  for (QAbstractButton* button : dialog->findChildren<QAbstractButton*>()) {
    if (button->objectName() == name || button->text().remove('&') == name) {
      button->click();
      return;
    }
  }
}

#include <QLineEdit>
#include <memory>

void answerInputBoxes(std::vector<std::string> answers) {
  auto next = std::make_shared<std::vector<std::string>>(std::move(answers));
  auto step = std::make_shared<std::function<void()>>();
  *step = [next, step] {
    whenModal([next, step](QWidget* dialog) {
      if (next->empty()) return;
      if (auto* edit = dialog->findChild<QLineEdit*>("answer")) edit->setText(QString::fromStdString(next->front()));
      next->erase(next->begin());
      if (!next->empty()) (*step)();
      clickButton(dialog, "ok");
    });
  };
  (*step)();
}
