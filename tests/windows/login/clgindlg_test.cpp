// Verifies the login dialog: the caret in the password field when a name
// is given, Alt+N and Alt+P, OK handing over both texts trimmed, Cancel,
// Escape and the close box leaving the caller's strings, and the password
// cleared from its field once the dialog ends.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <functional>
#include <string>

#include "tests/support/modal.h"
#include "tests/windows/windowshots.h"
#include "windows/login/clgindlg.h"

namespace {

using namespace windows_test;

// Looks a field up by its Qt object name among all descendants of the dialog. An unknown name
// gives null, and the callers use the result unchecked.
QLineEdit* field(QWidget* dialog, const char* name) { return dialog->findChild<QLineEdit*>(name); }

// Runs the dialog to its end once for each way of leaving it. Only OK and Enter may change the
// caller's strings; after Cancel, Escape or the close box they must still read "quill" and "old",
// whatever was typed.
TEST(Login, AnswersAndWhatTheCallerGets) {
  struct Case {
    const char* name;
    std::function<void(QWidget*)> act;
    int ok;
    std::string name_, password;
  };
  const Case cases[] = {
      {"OK trims both texts",
       [](QWidget* d) {
         field(d, "name")->setText("  morag ");
         field(d, "password")->setFocus();
         // Blanks are trimmed at the ends alone: the one inside "tide pool" has to survive.
         QTest::keyClicks(field(d, "password"), " tide pool  ");
         clickButton(d, "ok");
       },
       1, "morag", "tide pool"},
      {"Enter presses OK",
       [](QWidget* d) {
         activate(d);
         QTest::keyClicks(field(d, "password"), "pw");
         QTest::keyClick(field(d, "password"), Qt::Key_Return);
       },
       1, "quill", "pw"},
      {"Cancel leaves the strings",
       [](QWidget* d) {
         field(d, "name")->setText("someone else");
         clickButton(d, "cancel");
       },
       0, "quill", "old"},
      {"Escape leaves them",
       [](QWidget* d) {
         activate(d);
         QTest::keyClicks(field(d, "password"), "x");
         QTest::keyClick(d, Qt::Key_Escape);
       },
       0, "quill", "old"},
      {"the close box leaves them", [](QWidget* d) { d->close(); }, 0, "quill", "old"},
  };
  for (const Case& c : cases) {
    VString name("quill"), password("old");
    // 7 is neither of the two answers, so a dialog that forgot to write its result would be
    // noticed.
    int ok = 7;
    // The actions must be in place before the dialog is constructed, since the constructor itself
    // runs the dialog and returns when it has ended.
    whenModal([&](QWidget* d) {
      // Starts from an empty field so that typed keys are the whole password. In the cases that do
      // not end in OK this also shows that clearing the field does not reach the caller's "old".
      field(d, "password")->clear();
      c.act(d);
    });
    CLginDlg dialog(nullptr, name, password, ok);
    EXPECT_EQ(ok, c.ok) << c.name;
    EXPECT_EQ(name.str(), c.name_) << c.name;
    EXPECT_EQ(password.str(), c.password) << c.name;
    EXPECT_EQ(dialog.text("password").str(), "") << "nothing typed stays in the field: " << c.name;
  }
}

TEST(Login, TheCaretGoesWhereTheUserTypesNextAndTheLabelsLeadToTheirFields) {
  VString name("quill"), password, none;
  int ok = 0;
  // kBuildOnly makes the constructor return without running the dialog, so the test can look at
  // its first state and send keys itself.
  CLginDlg named(nullptr, name, password, ok, VDialog::kBuildOnly);
  EXPECT_EQ(named.focusedControl(), "password") << "a name is there: the password is next";
  EXPECT_EQ(named.text("name").str(), "quill");
  EXPECT_EQ(named.widget()->windowTitle().toStdString(), "Login to Konferra");
  EXPECT_EQ(named.windowWidth(), 2 * 141);
  // The window is centred across the screen: half the screen's width less half its own.
  EXPECT_EQ(named.windowX(), VDialog::screenWidth() / 2 - named.windowWidth() / 2);
  showExposed(named.widget());
  save(framed(named), "clgindlg.png");
  QTest::keyClick(named.widget(), Qt::Key_N, Qt::AltModifier);
  EXPECT_EQ(named.focusedControl(), "name");
  QTest::keyClick(named.widget(), Qt::Key_P, Qt::AltModifier);
  EXPECT_EQ(named.focusedControl(), "password");
  EXPECT_EQ(field(named.widget(), "password")->echoMode(), QLineEdit::Password);

  // With an empty name the caret has to start in the name field instead.
  CLginDlg unnamed(nullptr, none, password, ok, VDialog::kBuildOnly);
  EXPECT_EQ(unnamed.focusedControl(), "name");
}

}  // namespace
