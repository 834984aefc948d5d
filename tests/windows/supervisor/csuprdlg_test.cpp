// Verifies the supervisor's options over a real database: the current
// values on opening; OK storing the IDs trimmed in upper case, the company
// as typed, an empty PostMaster ID, the switches always and nothing that
// was not changed; an empty or overlong supervisor's ID and an empty
// company name refused with the stored value back; Cancel; the keys of the
// labels; and the message of a lost database.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <functional>
#include <string>

#include "tests/store/support/conferencefixture.h"
#include "tests/store/support/installed.h"
#include "tests/windows/windowshots.h"
#include "foundation/terrormgr.h"
#include "foundation/tstring.h"
#include "windows/supervisor/csuprdlg.h"

namespace {

using namespace windows_test;

// Drives a supervisor options dialog by simulated keys and clicks, then checks its effect in the
// database. Each case first writes known values through the fixture's own server, builds the
// dialog, which reads them, lets an action edit the controls and presses OK. The result is read
// back through a second connection, so a value held only in the dialog or its server would not
// pass. The last test replaces the database with a server that reports a failure, and counts the
// message boxes.
QLineEdit* field(CSuprDlg& d, const char* name) { return d.widget()->findChild<QLineEdit*>(name); }
// Looks the checkbox up by object name and widget class; a name that fits no checkbox gives null,
// so the names used here must be those the dialog gives its controls.
QCheckBox* box(CSuprDlg& d, const char* name) { return d.widget()->findChild<QCheckBox*>(name); }

// Replaces the field's text as the user would, so that it counts as
// changed.
void retype(CSuprDlg& d, const char* name, const std::string& text) {
  QLineEdit* edit = field(d, name);
  edit->setFocus();
  // With all selected, one Backspace empties the field, so an empty text needs no further keys.
  // Real key events are used because QLineEdit's setText would clear its modified flag.
  edit->selectAll();
  QTest::keyClick(edit, Qt::Key_Backspace);
  QTest::keyClicks(edit, QString::fromStdString(text));
}

// The rename helper is public because the case lambdas call it through a reference to this base
// class, where a protected member would not compile.
class SupervisorOptions : public InstalledServer {
 public:
  // Another workstation names the company while the dialog is open.
  void renamedElsewhere(const char* company) { ASSERT_EQ(another()->setCompanyName(company), 0); }

 protected:
  // What another workstation reads from the database now.
  struct Stored {
    // The cases fill this by position: three strings, then three switches. Swapping two of one
    // type would still compile and check the wrong value.
    std::string company, supervisor, postMaster;
    bool anonymous, users, topics;
  };
  Stored stored() {
    auto other = another();
    std::unique_ptr<VString> pm = other->manager()->postMasterId();
    return {other->companyName().str(),
            other->supervisorId().str(),
            pm ? pm->str() : "",
            other->manager()->allowAnonymous(),
            other->manager()->allowUserCreation(),
            other->manager()->allowTopicCreation()};
  }
};

TEST_F(SupervisorOptions, WhatOkStores) {
  struct Case {
    const char* name;
    std::function<void(CSuprDlg&, SupervisorOptions&)> act;
    bool ends;
    Stored after;
  };
  // The two sides of the length limit: 81 bytes are stored, 82 refused.
  const std::string longest(81, 'x'), tooLong(82, 'x');
  // Every row starts from Acme, SUP, PM and all switches off, and lists the whole state expected
  // afterwards, so a stray write to another value fails too.
  const Case cases[] = {
      {"an ID with blanks, in lower case, stored trimmed and in upper case",
       [](CSuprDlg& d, SupervisorOptions&) { retype(d, "supervisor", "  morag "); },
       true,
       {"Acme", "MORAG", "PM", false, false, false}},
      {"the company as typed",
       [](CSuprDlg& d, SupervisorOptions&) { retype(d, "company", " Tide & Co "); },
       true,
       {" Tide & Co ", "SUP", "PM", false, false, false}},
      {"the PostMaster's ID trimmed and in upper case",
       [](CSuprDlg& d, SupervisorOptions&) { retype(d, "postMaster", " relay1 "); },
       true,
       {"Acme", "SUP", "RELAY1", false, false, false}},
      {"an empty PostMaster's ID is allowed",
       [](CSuprDlg& d, SupervisorOptions&) { retype(d, "postMaster", ""); },
       true,
       {"Acme", "SUP", "", false, false, false}},
      {"untouched names stay as they are, the switches are stored",
       [](CSuprDlg& d, SupervisorOptions& t) {
         // The dialog has already read "Acme" and still shows it. If OK wrote untouched fields, it
         // would put "Acme" back over the new name.
         t.renamedElsewhere("Elsewhere Ltd");
         box(d, "anonymous")->click();
         box(d, "topicCreation")->click();
       },
       true,
       {"Elsewhere Ltd", "SUP", "PM", true, false, true}},
      {"81 bytes are an ID",
       [&](CSuprDlg& d, SupervisorOptions&) { retype(d, "supervisor", longest); },
       true,
       {"Acme", std::string(81, 'X'), "PM", false, false, false}},
      {"an empty supervisor's ID keeps the dialog open",
       [](CSuprDlg& d, SupervisorOptions&) {
         // Three blanks trim to nothing, so this counts as an empty ID. The switch clicked next
         // must stay off in the database: a refusal stores nothing at all.
         retype(d, "supervisor", "   ");
         box(d, "userCreation")->click();
       },
       false,
       {"Acme", "SUP", "PM", false, false, false}},
      {"82 bytes are refused",
       [&](CSuprDlg& d, SupervisorOptions&) { retype(d, "supervisor", tooLong); },
       false,
       {"Acme", "SUP", "PM", false, false, false}},
      {"an empty company keeps the dialog open",
       [](CSuprDlg& d, SupervisorOptions&) {
         retype(d, "company", "");
         // A valid change beside the refused one; "PM" must survive, so the company has to be
         // checked before any field is written.
         retype(d, "postMaster", "NEW");
       },
       false,
       {"Acme", "SUP", "PM", false, false, false}},
  };
  for (const Case& c : cases) {
    // All cases share one database, so each resets it, and does so before the dialog is built,
    // since the dialog takes its values on opening.
    ASSERT_EQ(server_->manager()->setPostMasterId("PM"), 0);
    ASSERT_EQ(server_->setCompanyName("Acme"), 0);
    ASSERT_EQ(server_->setSupervisorId("SUP"), 0);
    server_->manager()->setAllowAnonymous(false);
    server_->manager()->setAllowUserCreation(false);
    server_->manager()->setAllowTopicCreation(false);
    ScriptedMessageBoxes boxes;
    CSuprDlg dialog(nullptr, server_.get(), server_->manager(), VDialog::kBuildOnly);
    // Shown before the action, as focus and typed keys need a visible window.
    showExposed(dialog.widget());
    c.act(dialog, *this);
    ASSERT_TRUE(dialog.press("ok")) << c.name;
    // The press itself succeeds even when the entry is refused; only the result tells whether the
    // dialog ended.
    EXPECT_EQ(dialog.result() == VDialog::kOk, c.ends) << c.name;
    Stored now = stored();
    EXPECT_EQ(now.company, c.after.company) << c.name;
    EXPECT_EQ(now.supervisor, c.after.supervisor) << c.name;
    EXPECT_EQ(now.postMaster, c.after.postMaster) << c.name;
    EXPECT_EQ(now.anonymous, c.after.anonymous) << c.name;
    EXPECT_EQ(now.users, c.after.users) << c.name;
    EXPECT_EQ(now.topics, c.after.topics) << c.name;
    if (!c.ends) {
      EXPECT_EQ(boxes.beeps, std::vector<unsigned>{MB_ICONHAND}) << c.name;
      EXPECT_EQ(dialog.text("supervisor").str(), "SUP") << "the stored value back: " << c.name;
      EXPECT_EQ(dialog.text("company").str(), "Acme") << c.name;
      // The table does not say which field was refused, so either of the two is accepted.
      EXPECT_TRUE(dialog.focusedControl() == "supervisor" || dialog.focusedControl() == "company") << c.name;
    }
    EXPECT_TRUE(boxes.boxes.empty()) << c.name;
  }
}

TEST_F(SupervisorOptions, OpensWithTheCurrentValuesAndCancelWritesNothing) {
  ASSERT_EQ(server_->manager()->setPostMasterId("RELAY"), 0);
  ASSERT_EQ(server_->manager()->setAllowAnonymous(false), 0);
  ASSERT_EQ(server_->manager()->setAllowUserCreation(true), 0);
  CSuprDlg dialog(nullptr, server_.get(), server_->manager(), VDialog::kBuildOnly);
  EXPECT_EQ(dialog.widget()->windowTitle().toStdString(), "Supervisor Options");
  EXPECT_EQ(dialog.text("company").str(), "Acme");
  EXPECT_EQ(dialog.text("supervisor").str(), "SUP");
  EXPECT_EQ(dialog.text("postMaster").str(), "RELAY");
  EXPECT_FALSE(dialog.isChecked("anonymous"));
  EXPECT_TRUE(dialog.isChecked("userCreation"));
  EXPECT_EQ(dialog.windowWidth(), 2 * 155);
  EXPECT_EQ(dialog.windowHeight(), 2 * 176);
  // Centred across the screen: at a width of 1024, 512 - 155 puts the left edge at 357.
  EXPECT_EQ(dialog.windowX(), VDialog::screenWidth() / 2 - dialog.windowWidth() / 2);
  showExposed(dialog.widget());
  save(framed(dialog), "csuprdlg.png");
  // Company comes last, so its key has to move the focus away from postMaster and cannot pass
  // merely because the focus began there.
  QTest::keyClick(dialog.widget(), Qt::Key_S, Qt::AltModifier);
  EXPECT_EQ(dialog.focusedControl(), "supervisor");
  QTest::keyClick(dialog.widget(), Qt::Key_P, Qt::AltModifier);
  EXPECT_EQ(dialog.focusedControl(), "postMaster");
  QTest::keyClick(dialog.widget(), Qt::Key_C, Qt::AltModifier);
  EXPECT_EQ(dialog.focusedControl(), "company");
  retype(dialog, "company", "Gone");
  // OK stores the switches even when no name changed, so a switch is altered as well as a name to
  // show that Cancel skips both.
  box(dialog, "anonymous")->click();
  ASSERT_TRUE(dialog.press("cancel"));
  EXPECT_EQ(dialog.result(), VDialog::kCancel);
  Stored now = stored();
  EXPECT_EQ(now.company, "Acme");
  EXPECT_FALSE(now.anonymous);
}

// A server whose database is gone.
class LostServer : public TestServer {
 public:
  // Sets the inherited fields directly, giving the dialog names to show without reading a
  // database.
  LostServer() {
    companyName_ = "Acme";
    supervisorId_ = "SUP";
  }
  int databaseStatus() override { return 1; }
};

TEST(SupervisorOptionsLost, ALostDatabaseIsReportedOnOpeningAndAfterWriting) {
  // Must exist before the dialog, whose constructor already raises the first box.
  ScriptedMessageBoxes boxes;
  LostServer server;
  RecordingManager manager(&server);
  CSuprDlg dialog(nullptr, &server, &manager, VDialog::kBuildOnly);
  // The error manager shows code 2548 in its generic form.
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(gErrorMgr->lastCode(), 2548);
  EXPECT_NE(boxes.boxes[0].text.find("2548"), std::string::npos);
  ASSERT_TRUE(dialog.press("ok"));
  EXPECT_EQ(dialog.result(), VDialog::kOk) << "the dialog ends either way";
  // The last code was 2548 before OK as well, so it is the count going from 1 to 2 that proves a
  // second report.
  ASSERT_EQ(boxes.boxes.size(), 2u);
  EXPECT_EQ(gErrorMgr->lastCode(), 2548);
}

}  // namespace
