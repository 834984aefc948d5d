// Deferred answers to modal dialogs.
#include "tests/support/modal.h"

#include <QAbstractButton>
#include <QApplication>
#include <QTimer>

// Timers polling every 5 ms let a test queue its answer before the call that opens a dialog and
// blocks. A tick that finds an active modal widget acts on it from within the dialog's own event
// loop, and the timer ends itself after its last answer.
void whenModal(std::function<void(QWidget*)> action) {
  auto* timer = new QTimer;
  timer->setInterval(5);
  QObject::connect(timer, &QTimer::timeout, [timer, action] {
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal) return;
    // Stopped before the action, which may run a nested event loop where another tick would repeat
    // it.
    timer->stop();
    timer->deleteLater();
    action(modal);
  });
  timer->start();
}

void clickButton(QWidget* dialog, const QString& name) {
  for (QAbstractButton* button : dialog->findChildren<QAbstractButton*>()) {
    // A caption "&OK" matches the name "OK"; without a match the call does nothing.
    if (button->objectName() == name || button->text().remove('&') == name) {
      button->click();
      return;
    }
  }
}

#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

void answerInputBoxes(std::vector<std::string> answers) {
  auto next = std::make_shared<std::vector<std::string>>(std::move(answers));
  // QPointer turns null when its box is destroyed, so a later box at the same address still counts
  // as new.
  auto answered = std::make_shared<QPointer<QWidget>>();
  auto* timer = new QTimer;
  timer->setInterval(5);
  QObject::connect(timer, &QTimer::timeout, [timer, next, answered] {
    QWidget* modal = QApplication::activeModalWidget();
    // A box answered already may still be closing.
    if (!modal || modal == answered->data()) return;
    *answered = modal;
    if (auto* edit = modal->findChild<QLineEdit*>("answer")) edit->setText(QString::fromStdString(next->front()));
    // Used up before the click, even by a box without an "answer" field.
    next->erase(next->begin());
    if (next->empty()) {
      timer->stop();
      timer->deleteLater();
    }
    clickButton(modal, "ok");
  });
  timer->start();
}

void pressKey(QWidget* dialog, Qt::Key key, Qt::KeyboardModifiers modifiers) {
  QWidget* focus = QApplication::focusWidget();
  bool alt = modifiers & Qt::AltModifier;
  QTest::keyClick(alt || !focus ? dialog : focus, key, modifiers);
  if (alt) QTest::qWait(150);
}

void clickListLine(QWidget* dialog, const QString& list, const QString& text) {
  auto* box = dialog->findChild<QListWidget*>(list);
  QList<QListWidgetItem*> found = box ? box->findItems(text, Qt::MatchExactly) : QList<QListWidgetItem*>();
  if (found.isEmpty()) {
    ADD_FAILURE() << "no line " << text.toStdString() << " in " << list.toStdString();
    return;
  }
  // Item rectangles are in viewport coordinates, so the click goes to the viewport.
  QTest::mouseClick(box->viewport(), Qt::LeftButton, Qt::NoModifier, box->visualItemRect(found.first()).center());
}
