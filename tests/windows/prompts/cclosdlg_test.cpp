// Verifies the unsent-comment question: the four answers by button, by
// their letters with and without Alt, by Enter, Escape and the close box,
// the beep before it, and the question's text for a topic that is gone.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "tests/support/modal.h"
#include "tests/windows/windowshots.h"
#include "foundation/tstring.h"
#include "platform/win/winmsgbox.h"
#include "windows/prompts/cclosdlg.h"

namespace {

using namespace windows_test;

TEST(UnsentComment, EveryWayToAnswer) {
  struct Case {
    const char* name;
    std::function<void(QWidget*)> act;
    std::int16_t answer;
  };
  // Builds an action that activates the dialog and then sends it one key. The key and modifiers
  // are captured by value because the action runs long after this call has returned.
  auto key = [](Qt::Key k, Qt::KeyboardModifiers m) {
    return [k, m](QWidget* d) {
      activate(d);
      QTest::keyClick(d, k, m);
    };
  };
  const Case cases[] = {
      {"Close", [](QWidget* d) { clickButton(d, "close"); }, CClosDlg::kClose},
      {"Send", [](QWidget* d) { clickButton(d, "send"); }, CClosDlg::kSend},
      {"Save", [](QWidget* d) { clickButton(d, "save"); }, CClosDlg::kSave},
      {"Cancel", [](QWidget* d) { clickButton(d, "cancel"); }, CClosDlg::kKeepOpen},
      {"C alone", key(Qt::Key_C, Qt::NoModifier), CClosDlg::kClose},
      {"Alt+D", key(Qt::Key_D, Qt::AltModifier), CClosDlg::kSend},
      {"D alone", key(Qt::Key_D, Qt::NoModifier), CClosDlg::kSend},
      {"S alone", key(Qt::Key_S, Qt::NoModifier), CClosDlg::kSave},
      {"Alt+S", key(Qt::Key_S, Qt::AltModifier), CClosDlg::kSave},
      {"Enter presses Cancel", key(Qt::Key_Return, Qt::NoModifier), CClosDlg::kKeepOpen},
      {"Escape", key(Qt::Key_Escape, Qt::NoModifier), CClosDlg::kKeepOpen},
      {"the close box", [](QWidget* d) { d->close(); }, CClosDlg::kKeepOpen},
  };
  for (const Case& c : cases) {
    ScriptedMessageBoxes boxes;
    // Must come before the dialog is made: without kBuildOnly the constructor itself runs the
    // question and returns only when it has been answered.
    whenModal(c.act);
    // A start value that none of the cases expects, so an answer that was never written would
    // fail.
    std::int16_t answer = 99;
    CClosDlg dialog(nullptr, CClosDlg::message("General"), answer);
    EXPECT_EQ(answer, c.answer) << c.name;
    // Compares the whole list, so exactly one beep of this kind is allowed for each question.
    EXPECT_EQ(boxes.beeps, std::vector<unsigned>{MB_ICONHAND}) << c.name;
  }
}

TEST(UnsentComment, TheQuestionNamesTheTopicOrStartsWithTheBlank) {
  EXPECT_EQ(CClosDlg::message("General").str(),
            "General update not sent - do you wish to close without saving or sending it?");
  // With no name the text is the resource string alone. Its leading blank is what separates a name
  // from the words after it, as in "General update".
  EXPECT_EQ(CClosDlg::message("").str(), std::string(resString(143)));
  EXPECT_EQ(CClosDlg::message("").str().front(), ' ');

  // The 7 has to be replaced while the dialog is being built, so a dialog that never gets a button
  // press already means keep open.
  std::int16_t answer = 7;
  CClosDlg dialog(nullptr, CClosDlg::message("Product ideas"), answer, VDialog::kBuildOnly);
  EXPECT_EQ(answer, CClosDlg::kKeepOpen) << "no answer before a button";
  EXPECT_EQ(dialog.text("message").str(), CClosDlg::message("Product ideas").str());
  EXPECT_EQ(dialog.widget()->windowTitle().toStdString(), "Konferra");
  EXPECT_EQ(dialog.windowWidth(), 2 * 193);
  EXPECT_EQ(dialog.windowHeight(), 2 * 89);
  showExposed(dialog.widget());
  save(framed(dialog), "cclosdlg.png");
  // The dialog keeps writing to the caller's variable after construction, so that variable must
  // outlive it.
  EXPECT_TRUE(dialog.press("save"));
  EXPECT_EQ(answer, CClosDlg::kSave);
}

}  // namespace
