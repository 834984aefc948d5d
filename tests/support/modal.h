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

// Answers the next input boxes in turn with these texts, pressing OK.
void answerInputBoxes(std::vector<std::string> answers);
