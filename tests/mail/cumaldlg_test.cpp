// Verifies a user's mail information and the choice of a mail system for
// Send as Mail, driven by the user's keys and clicks: the line shown for
// each stored kind and the kind stored for each line, the entry written to
// the home directory on OK only, warning 540 whose No keeps the dialog open
// and the entry as it was, the read-only form; and each line of the choice
// giving its system.
#include "tests/mail/maildialogs_test.h"

#include "mail/dialogs/cmaildlg.h"
#include "mail/dialogs/cumaldlg.h"
#include "store/directory/tdirectory.h"
#include "store/directory/tuser.h"

namespace {

using namespace mail_test;

// Chooses the line of the drop-down list with the keys, as the user does.
void chooseLine(QWidget* dialog, int line) {
  auto* box = dialog->findChild<QComboBox*>("kind");
  ASSERT_TRUE(box);
  box->setFocus();
  QTest::keyClick(box, Qt::Key_Home);
  for (int i = 0; i < line; ++i) QTest::keyClick(box, Qt::Key_Down);
  ASSERT_EQ(box->currentIndex(), line);
}

// Works on the directory entry TESTER. Each call of bob() looks the entry up again, which lets a
// test compare the object the dialog edits with what the directory holds. storeBob() sets the
// starting state and has to come before the lookup whose result is given to the dialog.
class MailInfo : public MailDialogs {
 protected:
  TDirectory& directory() { return *server->directory(); }
  std::unique_ptr<TUser> bob() { return directory().findEntry(VString("TESTER")); }
  void storeBob(std::uint16_t flags, const char* mailName, std::uint16_t kind) {
    // The entry is read, changed in three fields and written back, so its other fields keep their
    // values.
    std::unique_ptr<TUser> entry = bob();
    ASSERT_TRUE(entry);
    entry->flags = flags;
    entry->mailName = VString(mailName);
    entry->mailSystem = kind;
    ASSERT_EQ(directory().updateEntry(*entry), 0);
  }
};

TEST_F(MailInfo, EachKindHasItsLine) {
  struct Case {
    std::uint16_t kind;
    int line;
    std::uint16_t back;  // the kind that line stores
  };
  for (Case c : {Case{1, 4, 1}, Case{2, 0, 2}, Case{3, 1, 3}, Case{4, 2, 4}, Case{0, 3, 0}, Case{7, 3, 0}}) {
    SCOPED_TRACE(c.kind);
    storeBob(TUser::kMailFlag, "bob@example.org", c.kind);
    std::unique_ptr<TUser> entry = bob();
    CUMalDlg dialog(nullptr, *frame, entry.get(), false, nullptr, VDialog::kBuildOnly);
    EXPECT_EQ(dialog.title().str(), "Mail Info - TESTER");
    EXPECT_EQ(dialog.widget()->findChild<QComboBox*>("kind")->currentIndex(), c.line);
    EXPECT_TRUE(dialog.isChecked("connect"));
    EXPECT_EQ(dialog.text("mailName").str(), "bob@example.org");
    EXPECT_EQ(CUMalDlg::kindOfLine(c.line), c.back);
  }
}

TEST_F(MailInfo, OkWritesTheEntryAfterTheWarning) {
  storeBob(0, "old@example.org", 1);
  std::vector<int> asked;
  // Stands in for the check of installed mail systems: it notes each system it is asked about and
  // reports only system 1 as present, so one choice brings the warning and another does not.
  MailSystemQuery installed = [&asked](int system) {
    asked.push_back(system);
    return system == 1;
  };
  std::unique_ptr<TUser> entry = bob();
  // The dialog gets a bare pointer, so the test keeps ownership. The entry is declared first and
  // therefore outlives the dialog.
  CUMalDlg dialog(nullptr, *frame, entry.get(), false, installed, VDialog::kBuildOnly);
  showExposed(dialog.widget());
  clickBox(dialog.widget(), "connect");
  retype(dialog.widget(), "mailName", "bob@example.org");
  chooseLine(dialog.widget(), 0);  // Microsoft Mail: kind 2, the MAPI system
  boxes.answer(IDNO);
  ASSERT_TRUE(dialog.press("ok"));
  // The press itself succeeds, but after No the dialog has not finished with OK and can be used
  // again below.
  EXPECT_NE(dialog.result(), VDialog::kOk);
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].text,
            "The Microsoft Mail mail interface is not available on this machine. Do you still wish to set this as your "
            "Konferra mail method?");
  EXPECT_EQ(boxes.boxes[0].caption, "Mail Warning");
  EXPECT_EQ(boxes.boxes[0].style, unsigned(MB_YESNO | MB_ICONEXCLAMATION));
  EXPECT_EQ(entry->mailName.str(), "old@example.org") << "No leaves the entry as it came";
  EXPECT_EQ(entry->flags, 0);
  // The directory is looked at separately, since the entry object and the stored record could
  // differ.
  EXPECT_EQ(bob()->mailName.str(), "old@example.org");

  // Lotus Notes goes through the VIM system, installed here: no question.
  chooseLine(dialog.widget(), 2);
  ASSERT_TRUE(dialog.press("ok"));
  EXPECT_EQ(dialog.result(), VDialog::kOk);
  EXPECT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(asked, (std::vector<int>{0, 1}));
  std::unique_ptr<TUser> written = bob();
  EXPECT_EQ(written->mailName.str(), "bob@example.org");
  // The mask looks at the mail flag alone, so other bits in flags do not matter.
  EXPECT_EQ(written->flags & TUser::kMailFlag, TUser::kMailFlag);
  EXPECT_EQ(written->mailSystem, 4);
}

TEST_F(MailInfo, YesToTheWarningWritesAndCancelWritesNothing) {
  for (bool cancel : {true, false}) {
    storeBob(TUser::kMailFlag, "old@example.org", 2);
    boxes.boxes.clear();
    // Yes is prepared in both rounds, but only the OK round brings up a question to use it.
    boxes.answer(IDYES);
    std::unique_ptr<TUser> entry = bob();
    CUMalDlg dialog(nullptr, *frame, entry.get(), false, nullptr, VDialog::kBuildOnly);
    showExposed(dialog.widget());
    // The entry was stored with the flag set, so this click clears it: after OK the flag is 0,
    // after Cancel it is still there.
    clickBox(dialog.widget(), "connect");
    chooseLine(dialog.widget(), 4);
    ASSERT_TRUE(dialog.press(cancel ? "cancel" : "ok"));
    EXPECT_EQ(boxes.boxes.size(), cancel ? 0u : 1u);
    std::unique_ptr<TUser> written = bob();
    EXPECT_EQ(written->flags & TUser::kMailFlag, cancel ? TUser::kMailFlag : 0);
    EXPECT_EQ(written->mailSystem, cancel ? 2 : 1);
    EXPECT_EQ(written->mailName.str(), "old@example.org") << "the untouched line changes nothing";
  }
}

TEST_F(MailInfo, ReadOnlyShowsAndCloses) {
  storeBob(TUser::kMailFlag, "bob@example.org", 1);
  std::unique_ptr<TUser> entry = bob();
  CUMalDlg dialog(nullptr, *frame, entry.get(), true, nullptr, VDialog::kBuildOnly);
  showExposed(dialog.widget());
  EXPECT_FALSE(dialog.isControlEnabled("connect"));
  EXPECT_FALSE(dialog.isControlEnabled("kind"));
  EXPECT_FALSE(dialog.isControlShown("ok"));
  EXPECT_EQ(dialog.text("cancel").str(), "&Close");
  EXPECT_FALSE(dialog.widget()->findChild<QLineEdit*>("mailName")) << "a static text";
  EXPECT_EQ(dialog.text("mailName").str(), "bob@example.org");
  save(framed(dialog), "cumaldlg-readonly.png");
  // With OK hidden, Return closes the form as Cancel does; no question is asked and the directory
  // keeps its entry.
  pressKey(dialog.widget(), Qt::Key_Return);
  EXPECT_EQ(dialog.result(), VDialog::kCancel);
  EXPECT_TRUE(boxes.boxes.empty());
  EXPECT_EQ(bob()->mailSystem, 1);

  std::unique_ptr<TUser> editable = bob();
  // This editable form is built only to save its picture beside the read-only one.
  CUMalDlg shown(nullptr, *frame, editable.get(), false, nullptr, VDialog::kBuildOnly);
  showExposed(shown.widget());
  save(framed(shown), "cumaldlg.png");
}

// --- the choice of a mail system ----------------------------------------------------

TEST(MailChoice, EachLineGivesItsSystem) {
  const std::int16_t systems[] = {CMailDlg::kMapi, CMailDlg::kVim, CMailDlg::kVim, CMailDlg::kMapi, CMailDlg::kVim};
  const char* texts[] = {"Microsoft Mail", "Lotus cc:Mail", "Lotus Notes Mail", "MAPI-compatible mail",
                         "VIM-compatible mail"};
  for (int line = 0; line < 5; ++line) {
    for (bool twice : {false, true}) {
      // The start value -1 is none of the expected results, so the check after construction proves
      // that the constructor itself sets the choice. The dialog keeps writing to this variable,
      // which must outlive it.
      std::int16_t choice = -1;
      CMailDlg dialog(nullptr, choice, VDialog::kBuildOnly);
      EXPECT_EQ(choice, CMailDlg::kCancelled) << "the choice starts at 0";
      showExposed(dialog.widget());
      EXPECT_EQ(lines(dialog.widget(), "systems").at(static_cast<std::size_t>(line)), texts[line]);
      clickLine(dialog.widget(), "systems", texts[line], twice);
      // A double click both chooses the line and finishes the dialog, so OK is pressed only after
      // a single click.
      if (!twice) {
        ASSERT_TRUE(dialog.press("ok"));
      }
      EXPECT_EQ(dialog.result(), VDialog::kOk) << line;
      EXPECT_EQ(choice, systems[line]) << line;
    }
  }
}

TEST(MailChoice, EnterTakesTheFirstLineAndEscapeCancels) {
  std::int16_t choice = -1;
  CMailDlg dialog(nullptr, choice, VDialog::kBuildOnly);
  EXPECT_EQ(dialog.title().str(), "Send as Mail");
  showExposed(dialog.widget());
  save(framed(dialog), "cmaildlg.png");
  // No line has been clicked, so Return takes the one selected at the start, whose system is
  // kMapi.
  pressKey(dialog.widget(), Qt::Key_Return);
  EXPECT_EQ(choice, CMailDlg::kMapi);

  // The variable still holds kMapi from the first dialog, so ending at kCancelled shows that the
  // old choice does not carry over.
  CMailDlg cancelled(nullptr, choice, VDialog::kBuildOnly);
  showExposed(cancelled.widget());
  // A line is selected before Escape to show that a selection alone does not count as a choice.
  clickLine(cancelled.widget(), "systems", "Lotus Notes Mail");
  pressKey(cancelled.widget(), Qt::Key_Escape);
  EXPECT_EQ(cancelled.result(), VDialog::kCancel);
  EXPECT_EQ(choice, CMailDlg::kCancelled);
}

}  // namespace
