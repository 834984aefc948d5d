// Verifies the PostMaster's options and the mailbox settings over a real
// database, driven by the user's keys and clicks: at most one mailbox of
// each kind with local system mail first; the order of the checks and
// stores on OK (an empty log topic, the offer to create a missing one, a
// refused interval) and Cancel storing nothing; Process Now only while the
// PostMaster is on; a mailbox's settings and note 7526; and the password
// kept in the workstation's secret store, never in the database.
#include "tests/mail/maildialogs_test.h"

#include "foundation/terrormgr.h"
#include "mail/dialogs/cpostdlg.h"
#include "mail/dialogs/mailboxsecrets.h"
#include "mail/dialogs/tmlbxdlg.h"
#include "mail/mailbox/tmbmapi.h"
#include "mail/mailbox/tmbvim.h"
#include "platform/views/core/vcollect.h"
#include "store/manager/confmanager.h"
#include "store/topics/conference.h"

namespace {

using namespace mail_test;

// Dialogs are built over the fixture's real server, manager and secret store, driven by control
// name, then judged by reading those same stores back. A dialog opened from within another is
// answered by a handler handed to whenModal before the press that opens it. Message boxes are
// recorded in boxes, and the last error code is taken from gErrorMgr. The mailbox settings tests
// at the end need no stored mailbox: they hand the settings dialog one in memory and look at its
// fields afterwards.
const std::string kMapi = "MAPI-compatible mail", kVim = "VIM-compatible mail";

// Adds a mailbox of the kind through Add and the list choice.
void addSystem(CPostDlg& dialog, const std::string& kind) {
  // The handler has to be in place before the press below, because the choice opens and closes
  // while that press is under way. The kind is captured by value, so the handler does not depend
  // on the argument.
  whenModal([kind](QWidget* choice) {
    clickLine(choice, "systems", kind);
    clickButton(choice, "ok");
  });
  // A failed ASSERT leaves only this helper, not the test that called it, so a caller goes on with
  // the mailbox missing from its list.
  ASSERT_TRUE(dialog.press("add"));
}

class PostMasterOptions : public MailDialogs {
 protected:
  // Fetched from the server at each call instead of being kept, so a test that calls restart never
  // works on a reference taken earlier.
  ConfManager& manager() { return *server->manager(); }
  // By default each mail system counts as installed. The dialog borrows the secret store and the
  // frame's topic tree from the fixture, and control returns to the test, which plays the user
  // through press, retype and the keys.
  std::unique_ptr<CPostDlg> open(MailSystemQuery installed = [](int) { return true; }) {
    auto dialog = std::make_unique<CPostDlg>(*frame, server, server->manager(), frame->topicTree(), installed,
                                             secrets.get(), VDialog::kBuildOnly);
    showExposed(dialog->widget());
    return dialog;
  }
  // The mailboxes as the database holds them now: kind, login, path,
  // stored password.
  std::vector<std::string> stored() {
    std::vector<std::string> out;
    std::unique_ptr<VOrdCollect> list = manager().mailSystems();
    // A null list gives an empty result, just as a list without mailboxes does.
    for (std::size_t i = 0; list && i < list->count(); ++i) {
      auto* box = static_cast<TMailBox*>(list->at(i));
      out.push_back(std::to_string(box->mailSystemKind) + "|" + box->loginName.str() + "|" + box->dataPath.str() + "|" +
                    box->password.str() + "|" + std::to_string(box->flags));
    }
    // The fields were copied into strings above, so the result does not depend on the boxes any
    // more.
    if (list) list->deleteAll();
    return out;
  }
  // The name is dereferenced at once, so there must be one in the database; the tests that call
  // this store one first.
  std::string storedLog() { return manager().postMasterLog()->str(); }
};

// The group's controls stand beside its box: its letter still leads to
// the list it names.
TEST_F(PostMasterOptions, AltMFocusesTheMailboxList) {
  auto dialog = open();
  // Focus starts on another control, so the check below can only pass if the key moved it.
  dialog->focusControl("log");
  pressKey(dialog->widget(), Qt::Key_M, Qt::AltModifier);
  EXPECT_EQ(dialog->focusedControl(), "systems");
}

TEST_F(PostMasterOptions, AtMostOneMailboxOfEachKindLocalMailFirst) {
  auto dialog = open();
  EXPECT_EQ(dialog->title().str(), "PostMaster Options");
  EXPECT_FALSE(dialog->isControlEnabled("setup")) << "nothing to set up in an empty list";
  EXPECT_FALSE(dialog->isControlEnabled("remove"));
  // Both kinds are added twice and VIM first. Two lines with MAPI on top then show that a repeated
  // kind is dropped and that the order does not follow the order of adding.
  addSystem(*dialog, kVim);
  addSystem(*dialog, kMapi);
  addSystem(*dialog, kVim);
  addSystem(*dialog, kMapi);
  EXPECT_EQ(lines(dialog->widget(), "systems"), (std::vector<std::string>{kMapi, kVim}));
  // This must stop the test when it fails, since the next lines index both entries.
  ASSERT_EQ(dialog->mailboxes().count(), 2u);
  EXPECT_TRUE(dialog->mailboxes().at(0)->isKindOf(TMBMAPI::classRecord()));
  EXPECT_TRUE(dialog->mailboxes().at(1)->isKindOf(TMBVIM::classRecord()));
  EXPECT_TRUE(dialog->isControlEnabled("setup"));
  clickLine(dialog->widget(), "systems", kMapi);
  ASSERT_TRUE(dialog->press("remove"));
  EXPECT_EQ(lines(dialog->widget(), "systems"), (std::vector<std::string>{kVim}));
  // No line is clicked before this second remove: the selection has to pass to the remaining
  // mailbox by itself.
  ASSERT_TRUE(dialog->press("remove"));
  EXPECT_FALSE(dialog->isControlEnabled("setup"));
  EXPECT_FALSE(dialog->isControlEnabled("remove"));
  // A cancelled choice adds nothing.
  whenModal([](QWidget* choice) { clickButton(choice, "cancel"); });
  // The press counts as carried out even though the choice it opened was cancelled.
  ASSERT_TRUE(dialog->press("add"));
  EXPECT_TRUE(lines(dialog->widget(), "systems").empty());
  // The list is as empty as at the start, yet the dialog counts as changed: having added and
  // removed is enough, whatever the net result.
  EXPECT_TRUE(dialog->isChanged());
}

TEST_F(PostMasterOptions, OkChecksAndStoresInItsOrder) {
  struct Case {
    const char* name;
    std::string log, minutes;  // typed; "-" leaves the line alone
    bool addMailbox;
    int answer;  // to the offer to create the log topic
    bool ends;
    int message;            // the error shown, 0 for none
    std::string storedLog;  // afterwards
    int storedMinutes;
    std::size_t storedMailboxes;
    bool logTopicExists;
  };
  // The rows pin down the order on OK. Blanks as log name stop everything, so the typed 30 is not
  // stored and the interval stays 5. "Mail Log" with interval 0 has already stored the name when
  // 2508 comes, but neither interval nor mailbox. Only the last row gets through to both, leaving
  // 15 minutes and one mailbox.
  const Case cases[] = {
      {"an empty log topic keeps the dialog open and stores nothing", "  ", "30", true, IDYES, false, 2563,
       "PostMaster's Log", 5, 0, false},
      {"a new log topic, created on Yes", " Mail Log ", "-", false, IDYES, true, 0, "Mail Log", 5, 0, true},
      {"a new log topic, not created on No", "Mail Log", "-", false, IDNO, true, 0, "Mail Log", 5, 0, false},
      {"an interval of 0 is refused after the log topic was stored", "Mail Log", "0", true, IDNO, false, 2508,
       "Mail Log", 5, 0, false},
      {"and so is one that is no number", "-", "soon", true, IDNO, false, 2508, "PostMaster's Log", 5, 0, false},
      {"a negative interval", "-", "-3", false, IDNO, false, 2508, "PostMaster's Log", 5, 0, false},
      {"an interval and a mailbox", "-", "15", true, IDNO, true, 0, "PostMaster's Log", 15, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The expected values are absolute, so nothing may be left from the row before: the second row
    // creates the Mail Log topic and the third expects it to be missing.
    restart(true);
    // Stored before the dialog is opened, because its lines are filled from the database while it
    // is being built.
    ASSERT_EQ(manager().setPostMasterLog(VString("PostMaster's Log")), 0);
    ASSERT_EQ(manager().setMailCheckMinutes(5), 0);
    // Queued before OK is pressed, since the question comes up during that press. Rows that raise
    // no question leave the answer unused.
    boxes.answer(c.answer);
    auto dialog = open();
    EXPECT_EQ(dialog->text("log").str(), "PostMaster's Log");
    EXPECT_EQ(dialog->text("minutes").str(), "5");
    if (c.addMailbox) addSystem(*dialog, kVim);
    if (c.log != "-") retype(dialog->widget(), "log", c.log);
    if (c.minutes != "-") retype(dialog->widget(), "minutes", c.minutes);
    ASSERT_TRUE(dialog->press("ok"));
    // The press itself succeeds even when OK is refused, so whether the dialog ended has to be
    // read from its result.
    EXPECT_EQ(dialog->result() == VDialog::kOk, c.ends);
    if (c.message) {
      EXPECT_EQ(gErrorMgr->lastCode(), c.message);
      // The focus goes to the line that was refused, ready for correction.
      EXPECT_EQ(dialog->focusedControl(), c.message == 2563 ? "log" : "minutes");
    } else {
      // Errors are told from questions by the caption here: a box without one would be an error.
      for (const auto& box : boxes.boxes) {
        EXPECT_NE(box.caption, "") << "no error, only the question: " << box.text;
      }
    }
    if (c.message == 2563) {
      EXPECT_EQ(dialog->text("log").str(), "PostMaster's Log") << "the stored name back";
    }
    EXPECT_EQ(storedLog(), c.storedLog);
    EXPECT_EQ(manager().mailCheckMinutes(), c.storedMinutes);
    EXPECT_EQ(stored().size(), c.storedMailboxes);
    // The second row types the name with blanks around it and the topic is looked up without them,
    // so the name must have been trimmed before the topic was created.
    EXPECT_EQ(manager().openConfByName(VString("Mail Log")) != nullptr, c.logTopicExists);
    bool asked = false;
    for (const auto& box : boxes.boxes) {
      asked =
          asked || box.text == "The PostMaster's log topic 'Mail Log' does not exist - do you wish to create it now?";
    }
    // The question is expected in each row that types Mail Log, including the one whose interval
    // is then refused, so it comes before the interval check. Blanks or an untouched log line
    // raise none.
    EXPECT_EQ(asked, c.log == " Mail Log " || c.log == "Mail Log");
  }
}

TEST_F(PostMasterOptions, ARefusedIntervalDoesNotOfferTheLogTopicTwice) {
  ASSERT_EQ(manager().setMailCheckMinutes(5), 0);
  // A single No is queued, for the one question that may come.
  boxes.answer(IDNO);
  auto dialog = open();
  retype(dialog->widget(), "log", "Mail Log");
  retype(dialog->widget(), "minutes", "0");
  ASSERT_TRUE(dialog->press("ok"));
  ASSERT_FALSE(dialog->result() == VDialog::kOk && !dialog->isRunning());
  // Taken after the first OK, so it already includes the question and whatever the refused
  // interval showed; the second OK must add nothing to it.
  std::size_t before = boxes.boxes.size();
  // Only the interval is corrected. The log line still holds the name whose topic was declined.
  retype(dialog->widget(), "minutes", "7");
  ASSERT_TRUE(dialog->press("ok"));
  EXPECT_EQ(dialog->result(), VDialog::kOk);
  EXPECT_EQ(boxes.boxes.size(), before) << "no question again";
  EXPECT_EQ(manager().mailCheckMinutes(), 7);
}

TEST_F(PostMasterOptions, CancelStoresNothing) {
  ASSERT_EQ(manager().setPostMasterLog(VString("PostMaster's Log")), 0);
  ASSERT_EQ(manager().setMailCheckMinutes(5), 0);
  auto dialog = open();
  addSystem(*dialog, kVim);
  // The settings are confirmed with their own OK while the outer dialog is cancelled later. That
  // inner OK may therefore change only what the outer dialog holds, neither the database nor the
  // secret store.
  whenModal([](QWidget* settings) {
    retype(settings, "login", "pm@example.org");
    retype(settings, "password", "s3cret");
    clickButton(settings, "ok");
  });
  ASSERT_TRUE(dialog->press("setup"));
  retype(dialog->widget(), "log", "Elsewhere");
  retype(dialog->widget(), "minutes", "9");
  ASSERT_TRUE(dialog->press("cancel"));
  EXPECT_EQ(dialog->result(), VDialog::kCancel);
  EXPECT_TRUE(stored().empty());
  EXPECT_EQ(storedLog(), "PostMaster's Log");
  EXPECT_EQ(manager().mailCheckMinutes(), 5);
  // A secret is found by database, kind, login name and data path. The same login name and no data
  // path, as none was typed above, rebuild the key the password would have been kept under.
  TMBVIM typed;
  typed.loginName = VString("pm@example.org");
  EXPECT_FALSE(secrets->lookUp(mailboxSecretKey(mailDatabaseKey(*server), typed))) << "no password kept either";
  EXPECT_TRUE(boxes.boxes.empty());
}

TEST_F(PostMasterOptions, ThePasswordGoesToTheSecretStoreNeverIntoTheDatabase) {
  auto dialog = open();
  addSystem(*dialog, kVim);
  whenModal([](QWidget* settings) {
    retype(settings, "login", "pm@example.org");
    retype(settings, "password", "s3cret");
    retype(settings, "dataPath", "  imaps://mail.example.org/INBOX smtps://mail.example.org:465 ");
    clickBox(settings, "deleteReceived");
    clickButton(settings, "ok");
  });
  ASSERT_TRUE(dialog->press("setup"));
  ASSERT_TRUE(dialog->press("ok"));
  ASSERT_EQ(dialog->result(), VDialog::kOk);
  const std::string path = "imaps://mail.example.org/INBOX smtps://mail.example.org:465";
  // The path has lost its outer blanks but kept the one between its two parts, the password column
  // is empty, and flags 2 comes from the deleteReceived box.
  EXPECT_EQ(stored(), (std::vector<std::string>{"1|pm@example.org|" + path + "||2"}));
  const std::string database = mailDatabaseKey(*server);
  // Spelled out field by field rather than made by mailboxSecretKey, so the test also fixes what
  // the key consists of.
  mailmime::SecretKey key{database, kMailVim, "pm@example.org", path};
  EXPECT_EQ(secrets->lookUp(key).value_or("(none)"), "s3cret");

  // Opened again, the settings show the kept password; a new login name
  // takes it along and the old key is forgotten.
  auto again = open();
  // Filled by reference from inside the handler. If the settings never opened it stays empty and
  // the comparison with the password fails.
  std::string shown;
  whenModal([&shown](QWidget* settings) {
    shown = settings->findChild<QLineEdit*>("password")->text().toStdString();
    EXPECT_EQ(settings->findChild<QLineEdit*>("password")->echoMode(), QLineEdit::Password);
    retype(settings, "login", "relay@example.org");
    clickButton(settings, "ok");
  });
  // With the last argument true the click on the line opens the settings by itself, without the
  // setup button.
  clickLine(again->widget(), "systems", kVim, true);
  EXPECT_EQ(shown, "s3cret");
  ASSERT_TRUE(again->press("ok"));
  EXPECT_FALSE(secrets->lookUp(key));
  // Only the login name differs from the old key; finding the password here shows it was moved,
  // not lost with the old entry.
  key.loginName = "relay@example.org";
  EXPECT_EQ(secrets->lookUp(key).value_or("(none)"), "s3cret");
  EXPECT_EQ(stored(), (std::vector<std::string>{"1|relay@example.org|" + path + "||2"}));

  // A removed mailbox's password goes too.
  auto third = open();
  // Nothing is clicked first, so a freshly opened dialog must already have its mailbox selected.
  ASSERT_TRUE(third->press("remove"));
  ASSERT_TRUE(third->press("ok"));
  EXPECT_FALSE(secrets->lookUp(key));
  EXPECT_TRUE(stored().empty());
}

TEST_F(PostMasterOptions, ProcessNowOnlyWhileThePostMasterIsOn) {
  for (bool on : {false, true}) {
    // Set before the dialog is opened, as the state of its button is checked straight after
    // building.
    mail.on = on;
    mail.runs.clear();
    auto dialog = open();
    EXPECT_EQ(dialog->isControlEnabled("processNow"), on);
    dialog->widget()->findChild<QWidget*>("processNow")->setFocus();
    pressKey(dialog->widget(), Qt::Key_N, Qt::AltModifier);
    using Runs = std::vector<std::pair<int, int>>;
    // One run recorded as the pair 1, 1 when on, and none when off, although the same key was
    // pressed.
    EXPECT_EQ(mail.runs, on ? Runs(1, {1, 1}) : Runs());
    EXPECT_TRUE(dialog->isRunning() || dialog->result() == VDialog::kCancel) << "the dialog stays open";
    ASSERT_TRUE(dialog->press("cancel"));
  }
}

// A server whose database is gone, beside the real manager.
class LostServer : public Server {
 public:
  // Handles come back null and databaseStatus gives 1, while the setters and reconnect still
  // return 0: the loss shows in the handles and the status, not in those calls.
  std::unique_ptr<CHandle> newCHandle() override { return nullptr; }
  std::unique_ptr<THandle> newTHandle() override { return nullptr; }
  std::unique_ptr<TSHandle> newTSHandle() override { return nullptr; }
  int setSupervisorId(const VString&) override { return 0; }
  int setCompanyName(const VString&) override { return 0; }
  std::int32_t currentObjectId() override { return 0; }
  int reconnect() override { return 0; }
  int databaseStatus() override { return 1; }
};

TEST_F(PostMasterOptions, ALostServerIsReportedAfterRoutingAndOnOk) {
  LostServer lost;
  // The manager is the real one, so the dialog can be filled and opens without a message even
  // though its server is lost.
  CPostDlg dialog(*frame, &lost, server->manager(), frame->topicTree(), nullptr, secrets.get(), VDialog::kBuildOnly);
  showExposed(dialog.widget());
  EXPECT_TRUE(boxes.boxes.empty());
  // Routing is cancelled, yet the loss is reported once it closes: the check does not depend on
  // how routing ended.
  whenModal([](QWidget* routing) { clickButton(routing, "cancel"); });
  ASSERT_TRUE(dialog.press("routing"));
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(gErrorMgr->lastCode(), 2548);
  ASSERT_TRUE(dialog.press("ok"));
  EXPECT_EQ(dialog.result(), VDialog::kOk) << "the dialog ends after the message";
  // The code is the same 2548 as before, so only the growing number of boxes proves that OK
  // reported the loss again.
  ASSERT_EQ(boxes.boxes.size(), 2u);
  EXPECT_EQ(gErrorMgr->lastCode(), 2548);
}

TEST_F(PostMasterOptions, LooksLikeTheProgram) {
  // Switched on so that the picture shows Process Now enabled.
  mail.on = true;
  auto dialog = open();
  addSystem(*dialog, kMapi);
  addSystem(*dialog, kVim);
  save(framed(*dialog), "cpostdlg.png");
}

// --- the mailbox settings ---------------------------------------------------------

TEST_F(MailDialogs, MailboxSettingsChangeOnlyWhatWasEdited) {
  struct Case {
    const char* name;
    std::function<void(QWidget*)> act;
    bool changed;
    std::string login, password, path;
    int flags;
  };
  // Each row names the outcome of OK; the outcome of Cancel is always the starting values. The
  // login name keeps the blanks typed around it, while the data path is trimmed.
  const Case cases[] = {
      {"nothing edited", [](QWidget*) {}, false, "pm", "old", "imap://h/INBOX", 1},
      {"the login name as typed", [](QWidget* d) { retype(d, "login", " Relay "); }, true, " Relay ", "old",
       "imap://h/INBOX", 1},
      {"the password", [](QWidget* d) { retype(d, "password", "new one"); }, true, "pm", "new one", "imap://h/INBOX",
       1},
      {"the data path trimmed", [](QWidget* d) { retype(d, "dataPath", "  maildir:/var/mail/pm  "); }, true, "pm",
       "old", "maildir:/var/mail/pm", 1},
      {"both flags from the boxes",
       [](QWidget* d) {
         // The mailbox starts with flags 1, which is this box checked. Clicking it clears 1 and
         // clicking the other sets 2, so 2 is left.
         clickBox(d, "ignoreForeign");
         clickBox(d, "deleteReceived");
       },
       true, "pm", "old", "imap://h/INBOX", 2},
      {"a box clicked twice is no change",
       [](QWidget* d) {
         // Checked and unchecked again: the flags are back at 1, and the dialog reports no change
         // because the final value counts, not the clicks.
         clickBox(d, "deleteReceived");
         clickBox(d, "deleteReceived");
       },
       false, "pm", "old", "imap://h/INBOX", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The same edits are made twice, ended by OK and then by Cancel, each time on a new mailbox so
    // that no pass sees the other's edits.
    for (bool cancel : {false, true}) {
      TMBVIM mailbox;
      mailbox.loginName = VString("pm");
      mailbox.password = VString("old");
      mailbox.dataPath = VString("imap://h/INBOX");
      mailbox.flags = 1;
      bool changed = false;
      // The dialog writes its results through both pointers, so the mailbox and the changed flag
      // are declared before it and outlive it.
      TMlBxDlg dialog(nullptr, &mailbox, true, &changed, VDialog::kBuildOnly);
      showExposed(dialog.widget());
      EXPECT_EQ(dialog.title().str(), "VIM Mailbox Settings");
      EXPECT_TRUE(dialog.isChecked("ignoreForeign"));
      EXPECT_FALSE(dialog.isChecked("deleteReceived"));
      c.act(dialog.widget());
      ASSERT_TRUE(dialog.press(cancel ? "cancel" : "ok"));
      EXPECT_EQ(changed, !cancel && c.changed);
      EXPECT_EQ(mailbox.loginName.str(), cancel ? "pm" : c.login);
      EXPECT_EQ(mailbox.password.str(), cancel ? "old" : c.password);
      EXPECT_EQ(mailbox.dataPath.str(), cancel ? "imap://h/INBOX" : c.path);
      EXPECT_EQ(mailbox.flags, cancel ? 1 : c.flags);
    }
  }
  // Checked once after the loop, so it covers all twelve dialogs: with the mail system installed,
  // no note may appear in any of them.
  EXPECT_TRUE(boxes.boxes.empty());
}

TEST_F(MailDialogs, MailboxSettingsNoteAMailSystemNotInstalledHere) {
  struct Case {
    bool mapi, installed;
    const char* system;
  };
  for (Case c : {Case{true, false, "MAPI"}, Case{false, false, "VIM"}, Case{false, true, "VIM"}}) {
    // Cleared for each case, since the number of boxes is compared with exactly one or none.
    boxes.boxes.clear();
    std::unique_ptr<TMailBox> mailbox;
    if (c.mapi) {
      mailbox = std::make_unique<TMBMAPI>();
    } else {
      mailbox = std::make_unique<TMBVIM>();
    }
    bool changed = false;
    // The note comes while the dialog is being built: the boxes are checked below before it is
    // shown or pressed.
    TMlBxDlg dialog(nullptr, mailbox.get(), c.installed, &changed, VDialog::kBuildOnly);
    EXPECT_EQ(dialog.title().str(), std::string(c.system) + " Mailbox Settings");
    EXPECT_EQ(dialog.isControlEnabled("dataPath"), !c.mapi) << "local system mail has no data path";
    if (c.installed) {
      EXPECT_TRUE(boxes.boxes.empty());
    } else {
      // Must stop the test on failure, as the next check reads the first box.
      ASSERT_EQ(boxes.boxes.size(), 1u);
      EXPECT_EQ(boxes.boxes[0].text, std::string("Note that you are setting mail system options for the ") + c.system +
                                         " mail system, which is not available on this machine.  Make sure it is "
                                         "available on the Konferra postmaster's machine.");
    }
    if (c.mapi) {
      showExposed(dialog.widget());
      save(framed(dialog), "tmlbxdlg-mapi.png");
    }
  }
  // The loop pictured only the MAPI form with its disabled data path; this mailbox fills the lines
  // for a picture of the VIM form.
  TMBVIM mailbox;
  mailbox.loginName = VString("pm@example.org");
  mailbox.password = VString("s3cret");
  mailbox.dataPath = VString("imaps://mail.example.org/INBOX smtps://mail.example.org:465");
  bool changed = false;
  TMlBxDlg dialog(nullptr, &mailbox, true, &changed, VDialog::kBuildOnly);
  showExposed(dialog.widget());
  save(framed(dialog), "tmlbxdlg.png");
}

}  // namespace
