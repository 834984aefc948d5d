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
