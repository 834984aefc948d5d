// Answers a modal dialog from a test: the action runs on the next modal
// widget that comes up, from inside its own event loop.
#pragma once

#include <QWidget>
#include <functional>
#include <string>
#include <vector>

void whenModal(std::function<void(QWidget* dialog)> action);

// Clicks the child button with that object name (or that text).
void clickButton(QWidget* dialog, const QString& name);

// A key as the user presses it: to the control with the focus, or with Alt
// to the dialog, whose letters lead to its controls. A button's letter
// presses it as a click seen on the screen, down then up a moment later:
// the call waits for that.
void pressKey(QWidget* dialog, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);

// A click on the line of the dialog's list box with that text.
void clickListLine(QWidget* dialog, const QString& list, const QString& text);

// Answers the next input boxes in turn with these texts, pressing OK.
void answerInputBoxes(std::vector<std::string> answers);
