// Verifies the new-password dialog: two entries that agree (letter case
// and blanks aside) hand over the first, an empty one included; a mismatch
// says so and starts again with a first entry; Cancel from either step
// leaves the caller's password.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <string>
#include <vector>

#include "tests/support/modal.h"
#include "tests/windows/windowshots.h"
#include "foundation/tstring.h"
#include "platform/win/winmsgbox.h"
#include "windows/login/cpassdlg.h"

namespace {

using namespace windows_test;

// Feeds entries to a dialog that is built but not run. Entries are compared in pairs: for a, b, c,
// d, e, e the first two pairs disagree, which gives two message boxes, and the third ends the
// dialog with "e".
TEST(NewPassword, EntriesInTurn) {
  struct Case {
    const char* name;
    std::vector<std::string> entries;  // each followed by OK
    int ok;
    std::string password;
    std::size_t mismatches;
  };
  const Case cases[] = {
      {"the same twice", {"Secret", "Secret"}, 1, "Secret", 0},
      {"the case differs: the first as typed", {"Secret", "sECRET"}, 1, "Secret", 0},
      {"blanks around do not count", {"  pw  ", "pw "}, 1, "pw", 0},
      {"empty twice is a password too", {"", ""}, 1, "", 0},
      {"a mismatch starts again", {"one", "two", "three", "THREE"}, 1, "three", 1},
      {"a mismatch after a mismatch", {"a", "b", "c", "d", "e", "e"}, 1, "e", 2},
      {"one entry is not enough", {"lonely"}, 0, "old", 0},
  };
  for (const Case& c : cases) {
    ScriptedMessageBoxes boxes;
    VString password("old");
    // Starts at a value that is no answer. After "lonely" the dialog has not ended, yet ok must
    // already be 0 and the password untouched.
    int ok = 7;
    CPassDlg dialog(nullptr, password, ok, VDialog::kBuildOnly);
    EXPECT_TRUE(dialog.waitsForFirst()) << c.name;
    bool first = true;
    for (const std::string& entry : c.entries) {
      dialog.setText("password", VString(entry));
      ASSERT_TRUE(dialog.press("ok")) << c.name;
      // Agreement ends the dialog, so the checks below, which describe the wait for another entry,
      // no longer apply.
      if (dialog.result() == VDialog::kOk) break;
      EXPECT_EQ(dialog.text("password").str(), "") << "emptied for the next entry: " << c.name;
      // The step changes after any OK that leaves the dialog open: an accepted first entry leads
      // to the second, and a mismatch leads back to the first. The prompt follows, text 144 for
      // the first step and 145 for the second.
      first = !first;
      EXPECT_EQ(dialog.waitsForFirst(), first) << c.name;
      EXPECT_EQ(dialog.text("prompt").str(), resString(first ? 144 : 145)) << c.name;
    }
    EXPECT_EQ(ok, c.ok) << c.name;
    EXPECT_EQ(password.str(), c.password) << c.name;
    ASSERT_EQ(boxes.boxes.size(), c.mismatches) << c.name;
    for (const auto& box : boxes.boxes) EXPECT_EQ(box.text, resString(2529)) << c.name;
  }
}

TEST(NewPassword, CancelFromEitherStepAndTheKeys) {
  // Step 0 escapes while the first entry is being typed; step 1 confirms "first" and escapes
  // during the second.
  for (int step : {0, 1}) {
    VString password("old");
    int ok = 7;
    whenModal([step](QWidget* d) {
      activate(d);
      auto* edit = d->findChild<QLineEdit*>("password");
      if (step == 1) {
        QTest::keyClicks(edit, "first");
        QTest::keyClick(edit, Qt::Key_Return);
        EXPECT_TRUE(d->isVisible()) << "the first entry keeps the dialog open";
      }
      QTest::keyClicks(edit, "second");
      QTest::keyClick(edit, Qt::Key_Escape);
    });
    // The constructor runs the dialog, so the keys arranged above have been played and the result
    // is final when it returns.
    CPassDlg dialog(nullptr, password, ok);
    EXPECT_EQ(ok, 0) << step;
    EXPECT_EQ(password.str(), "old") << step;
  }
  VString password("old");
  int ok = 0;
  whenModal([](QWidget* d) {
    auto* edit = d->findChild<QLineEdit*>("password");
    // Both entries go into the same field without clearing it in between, which works because the
    // dialog empties it after the first OK. Enter stands for OK here.
    for (const char* entry : {"tide", "Tide"}) {
      QTest::keyClicks(edit, entry);
      QTest::keyClick(edit, Qt::Key_Return);
    }
  });
  CPassDlg dialog(nullptr, password, ok);
  EXPECT_EQ(ok, 1);
  // The entries agree apart from case, and the caller gets the first one as typed, not "Tide".
  EXPECT_EQ(password.str(), "tide");
}

// Checks the dialog before any entry: its title, the prompt of the first step and the caret in its
// password field, then saves a picture of that state.
TEST(NewPassword, FirstState) {
  VString password;
  int ok = 0;
  CPassDlg dialog(nullptr, password, ok, VDialog::kBuildOnly);
  EXPECT_EQ(dialog.widget()->windowTitle().toStdString(), "Password");
  EXPECT_EQ(dialog.text("prompt").str(), "Please enter the new password.");
  EXPECT_EQ(dialog.focusedControl(), "password");
  showExposed(dialog.widget());
  save(framed(dialog), "cpassdlg.png");
}

}  // namespace
