// Verifies the standard input and two-list dialogs, driven as a user would.
#include "platform/views/kernel/vstddialogs.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QListWidget>

#include "tests/support/modal.h"

namespace {

// Each callback is handed to whenModal before the dialog call, because that call returns only
// after the click inside the callback has closed the dialog.
TEST(VInputBox, ReturnsTheTypedLineOnOkAndNothingOnCancel) {
  whenModal([](QWidget* dialog) {
    auto* edit = dialog->findChild<QLineEdit*>("answer");
    EXPECT_EQ(edit->text(), "50");
    for (QPushButton* button : dialog->findChildren<QPushButton*>()) {
      EXPECT_TRUE(button->icon().isNull()) << "words only on " << button->text().toStdString();
      EXPECT_NE(button->style(), QApplication::style()) << "the classic buttons, not the desktop's";
    }
    edit->setText("75");
    clickButton(dialog, "ok");
  });
  // The string works both ways: its "50" is the text the callback finds in the edit, and OK writes
  // the typed line back into it.
  std::string answer = "50";
  EXPECT_TRUE(vInputBox("Trace Level", "Enter detail trace level, from 0 to 90", answer));
  EXPECT_EQ(answer, "75");

  whenModal([](QWidget* dialog) {
    dialog->findChild<QLineEdit*>("answer")->setText("junk");
    clickButton(dialog, "cancel");
  });
  // Cancel must leave the caller's string alone, so "junk" is dropped and the "75" from the first
  // dialog is still there.
  EXPECT_FALSE(vInputBox("Trace Level", "prompt", answer));
  EXPECT_EQ(answer, "75");
}

TEST(VSelectLists, MovesNamesIntoAndOutOfTheResult) {
  whenModal([](QWidget* dialog) {
    auto* source = dialog->findChild<QListWidget*>("source");
    auto* result = dialog->findChild<QListWidget*>("result");
    // Rows 0 and 2 are "Log" and "Conference"; "User-related" stays unselected and must not turn
    // up in the result.
    source->item(0)->setSelected(true);
    source->item(2)->setSelected(true);
    clickButton(dialog, "add");
    clickButton(dialog, "add");  // adding twice keeps one copy
    // Clearing first makes row 0 the only selected row, so remove takes "Old" and leaves the two
    // added names, whatever adding had left selected.
    result->clearSelection();
    result->item(0)->setSelected(true);  // "Old" goes
    clickButton(dialog, "remove");
    clickButton(dialog, "ok");
  });
  std::vector<std::string> result = {"Old"};
  EXPECT_TRUE(vSelectLists("Select groups to trace", "All groups", {"Log", "User-related", "Conference"},
                           "Traced groups", result));
  EXPECT_EQ(result, (std::vector<std::string>{"Log", "Conference"}));
}

}  // namespace
