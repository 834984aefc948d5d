// Verifies the one-line question: the answers of OK, Enter, Cancel, Escape
// and the close box, an empty answer, the initial text selected and left
// as the caller had it, a prompt of any length, and the dialog growing for
// a prompt of many lines.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <functional>
#include <memory>
#include <string>

#include "tests/support/modal.h"
#include "tests/windows/windowshots.h"
#include "foundation/tstring.h"
#include "windows/prompts/cinput.h"

namespace {

using namespace windows_test;

QLineEdit* editOf(QWidget* dialog) { return dialog->findChild<QLineEdit*>("edit"); }

TEST(Input, AnswersOfTheButtonsAndKeys) {
  struct Case {
    const char* name;
    std::function<void(QWidget*)> act;
    const char* answer;  // null: no answer
  };
  // A null answer and an empty one are different results: null means the question was dismissed,
  // while "" means OK was pressed on an emptied line.
  const Case cases[] = {
      {"typing replaces the selected initial text, OK takes it",
       [](QWidget* d) {
         // Nothing is cleared first. The typed text replaces the initial one only because that is
         // selected; otherwise the answer would hold both words.
         QTest::keyClicks(editOf(d), "Lunch");
         clickButton(d, "ok");
       },
       "Lunch"},
      {"Enter presses OK",
       [](QWidget* d) {
         activate(d);
         QTest::keyClicks(editOf(d), "Dinner");
         QTest::keyClick(editOf(d), Qt::Key_Return);
       },
       "Dinner"},
      {"OK with the line emptied gives an empty answer",
       [](QWidget* d) {
         editOf(d)->clear();
         clickButton(d, "ok");
       },
       ""},
      {"OK keeps the initial text", [](QWidget* d) { clickButton(d, "ok"); }, "General"},
      {"Cancel gives none, even with text",
       [](QWidget* d) {
         QTest::keyClicks(editOf(d), "typed");
         clickButton(d, "cancel");
       },
       nullptr},
      {"Escape gives none",
       [](QWidget* d) {
         activate(d);
         QTest::keyClicks(editOf(d), "typed");
         QTest::keyClick(editOf(d), Qt::Key_Escape);
       },
       nullptr},
      {"the close box gives none", [](QWidget* d) { d->close(); }, nullptr},
  };
  const VString initial("General");
  for (const Case& c : cases) {
    // Set before ask(), which returns only once its dialog has been closed.
    whenModal(c.act);
    std::unique_ptr<VString> answer =
        CInput::ask(&initial, "New Topic", nullptr, "Name of the new subtopic of `%s`:", "Topics");
    // The pointer is tested before its text is read, so a missing answer fails the case without a
    // crash.
    if (c.answer) {
      ASSERT_NE(answer, nullptr) << c.name;
      EXPECT_EQ(answer->str(), c.answer) << c.name;
    } else {
      EXPECT_EQ(answer, nullptr) << c.name;
    }
    EXPECT_EQ(initial.str(), "General") << "the caller's string stays: " << c.name;
  }
}

TEST(Input, ThePromptIsFormattedWholeAndTheInitialTextSelected) {
  // With 300 letters the name alone is longer than 200 bytes, so a prompt cut at that length could
  // not match.
  std::string name(300, 'n');
  std::string prompt, title, selected;
  whenModal([&](QWidget* d) {
    // The cast holds because the dialog running at this moment is the one ask() has opened. Its
    // texts are copied out here, to be compared after the dialog has ended.
    auto* dialog = static_cast<CInput*>(VDialog::running());
    prompt = dialog->prompt().str();
    title = d->windowTitle().toStdString();
    selected = editOf(d)->selectedText().toStdString();
    // hasFocus needs an active window, which a test run may not get; focusWidget names the child
    // that would receive the focus in that case.
    EXPECT_TRUE(editOf(d)->hasFocus() || d->focusWidget() == editOf(d));
    // Ends the dialog; without it ask() would go on waiting for an answer.
    dialog->cancel();
  });
  VString initial("Old name");
  // The arguments after the format are variadic, so the name is passed as a C string.
  CInput::ask(&initial, nullptr, nullptr, "Rename `%s` (%d comments) to:", name.c_str(), 42);
  EXPECT_EQ(prompt, "Rename `" + name + "` (42 comments) to:") << "no 200-byte limit";
  EXPECT_EQ(title, "") << "no title, no caption text";
  EXPECT_EQ(selected, "Old name");

  whenModal([&](QWidget* d) {
    title = d->windowTitle().toStdString();
    prompt = static_cast<CInput*>(VDialog::running())->prompt().str();
    VDialog::running()->cancel();
  });
  // This form takes a finished prompt, with no format arguments and no initial text.
  CInput::ask(VString("A finished prompt"), nullptr, nullptr);
  EXPECT_EQ(prompt, "A finished prompt");
  EXPECT_EQ(title, "");
}

TEST(Input, AShortPromptKeepsTheSizeAndALongOneGrowsTheDialog) {
  CInput one(nullptr, "Pen name:", nullptr, "Pen Name", VDialog::kBuildOnly);
  // A dialog unit is 2 pixels here: 320 less 8 gives a width of 312, and 140 less 8 and 18 gives a
  // height of 114.
  const int width = 2 * 160 - 8, height = 2 * 70 - 8 - 18;
  EXPECT_EQ(one.clientWidth(), width);
  EXPECT_EQ(one.clientHeight(), height) << "160 by 70 dialog units, less the frame";
  EXPECT_EQ(one.windowX(), VDialog::screenWidth() / 2 - one.windowWidth() / 2) << "centred";
  EXPECT_EQ(one.windowY(), VDialog::screenHeight() / 2 - one.windowHeight() / 2);
  showExposed(one.widget());
  save(framed(one), "cinput.png");

  std::string words;
  // Forty times 17 characters make 680, far more than one line of this width can hold.
  for (int i = 0; i < 40; ++i) words += "and another word ";
  CInput many(nullptr, VString(words), nullptr, "Question", VDialog::kBuildOnly);
  EXPECT_EQ(many.clientWidth(), width);
  EXPECT_GT(many.clientHeight(), height + 40) << "many lines need room";
  int x, y, w, h;
  ASSERT_TRUE(many.controlRect("edit", x, y, w, h));
  // The edit line and the buttons keep their distance from the bottom, 78 and 42 pixels, so they
  // move down as the prompt grows. Their left edges and the width of the line stay fixed.
  EXPECT_EQ(y, many.clientHeight() - 78) << "the edit line under the whole prompt";
  EXPECT_EQ(w, 288);
  ASSERT_TRUE(many.controlRect("ok", x, y, w, h));
  EXPECT_EQ(x, 60);
  EXPECT_EQ(y, many.clientHeight() - 42);
  ASSERT_TRUE(many.controlRect("cancel", x, y, w, h));
  EXPECT_EQ(x, 180);
  // The top must be worked out from the grown height; with the short dialog's top, the window
  // would sit too low by half of the growth.
  EXPECT_EQ(many.windowY(), VDialog::screenHeight() / 2 - many.windowHeight() / 2) << "centred after growing";
  showExposed(many.widget());
  save(framed(many), "cinput-long.png");
}

}  // namespace
