// Verifies the standard input, two-list and Open File dialogs, driven as a
// user would.
#include "platform/views/kernel/vstddialogs.h"

#include <gtest/gtest.h>

#include <QFileDialog>
#include <QLineEdit>
#include <QListWidget>
#include <fstream>

#include "tests/support/modal.h"
#include "tests/support/tempdir.h"

namespace {

TEST(VInputBox, ReturnsTheTypedLineOnOkAndNothingOnCancel) {
  whenModal([](QWidget* dialog) {
    auto* edit = dialog->findChild<QLineEdit*>("answer");
    EXPECT_EQ(edit->text(), "50");
    edit->setText("75");
    clickButton(dialog, "ok");
  });
  std::string answer = "50";
  EXPECT_TRUE(vInputBox("Trace Level", "Enter detail trace level, from 0 to 90", answer));
  EXPECT_EQ(answer, "75");

  whenModal([](QWidget* dialog) {
    dialog->findChild<QLineEdit*>("answer")->setText("junk");
    clickButton(dialog, "cancel");
  });
  EXPECT_FALSE(vInputBox("Trace Level", "prompt", answer));
  EXPECT_EQ(answer, "75");
}

TEST(VSelectLists, MovesNamesIntoAndOutOfTheResult) {
  whenModal([](QWidget* dialog) {
    auto* source = dialog->findChild<QListWidget*>("source");
    auto* result = dialog->findChild<QListWidget*>("result");
    source->item(0)->setSelected(true);
    source->item(2)->setSelected(true);
    clickButton(dialog, "add");
    clickButton(dialog, "add");  // adding twice keeps one copy
    result->clearSelection();
    result->item(0)->setSelected(true);  // "Old" goes
    clickButton(dialog, "remove");
    clickButton(dialog, "ok");
  });
  std::vector<std::string> result = {"Old"};
  EXPECT_TRUE(vSelectLists("Select groups to trace", "All groups", {"Log", "User-related", "Conference"}, "Traced groups", result));
  EXPECT_EQ(result, (std::vector<std::string>{"Log", "Conference"}));
}

}  // namespace

namespace {

TEST(VFileSelect, StartsAtTheInitialNameAndReturnsTheChosenPath) {
  TempDir dir("fileselect");
  std::ofstream(dir / "notes") << "x";
  std::ofstream(dir / "list.txt") << "x";
  whenModal([&](QWidget* widget) {
    auto* dialog = qobject_cast<QFileDialog*>(widget);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->objectName(), "fileselect");
    EXPECT_EQ(dialog->windowTitle(), "Pick one");
    EXPECT_EQ(dialog->directory().absolutePath().toStdString(), dir.path().string());
    EXPECT_EQ(dialog->nameFilters(), QStringList{"All files (*)"}) << "*.* takes names without a period too";
    dialog->selectFile(QString::fromStdString(dir.file("notes")));
    QMetaObject::invokeMethod(dialog, "accept");
  });
  std::string chosen;
  EXPECT_TRUE(vFileSelect(nullptr, "Pick one", dir.file("list.txt"), "All files (*.*)", "*.*", chosen));
  EXPECT_EQ(chosen, dir.file("notes"));

  whenModal([](QWidget* widget) {
    auto* dialog = qobject_cast<QFileDialog*>(widget);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->nameFilters(), QStringList{"*.txt;*.mac (*.txt *.mac)"});
    dialog->reject();
  });
  chosen = "kept";
  EXPECT_FALSE(vFileSelect(nullptr, "Pick", "", "*.txt;*.mac", "*.txt;*.mac", chosen));
  EXPECT_EQ(chosen, "kept");
}

}  // namespace
