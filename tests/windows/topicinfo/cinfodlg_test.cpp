// Verifies the topic information dialog over a real database and a logged
// in frame: what it shows on opening, editable or not; what OK stores in
// the topic's record, its picture and the user's record for each way of
// using it (the user's own colour, Use and Set Defaults, a new topic's
// defaults without Set Defaults, the moderator in upper case, the type,
// the policy, the expiry), the refusals 2508 and 2543 keeping it open, the
// root topic's type, Cancel storing nothing, and the read-only days
// standing on the line of the editable ones.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QScrollBar>
#include <QCheckBox>
#include <functional>
#include <string>

#include "foundation/pictures/tbitmap.h"
#include "foundation/terrormgr.h"
#include "platform/views/drag/vbox.h"
#include "platform/views/pictures/vport.h"
#include "store/directory/tdirectory.h"
#include "store/manager/confmanager.h"
#include "store/topics/cinfo.h"
#include "store/topics/confdata.h"
#include "store/topics/conference.h"
#include "tests/frame/framedoubles.h"
#include "tests/windows/windowshots.h"
#include "windows/topicinfo/cinfodlg.h"

namespace {

// A line picked as the user picks it.
void pick(QComboBox* box, int index) {
  // setCurrentIndex alone does not emit activated, which Qt keeps for a choice by the user, so it
  // is emitted by hand.
  box->setCurrentIndex(index);
  emit box->activated(index);
}

using namespace frame_test;
using namespace windows_test;

// A solid square of one colour, enough to tell a stored picture from none.
std::unique_ptr<TBitMap> picture(VColorRef colour) {
  auto made = std::make_unique<TBitMap>(24, 24, false);
  VPort port(made.get());
  vFillBox(port, 0, 0, 24, 24, colour);
  return made;
}

// Goes through real key events, so the edit's own input handling sees the text as it would from a
// user. The edit must be enabled to take them.
void retype(CInfoDlg& d, const char* name, const std::string& text) {
  auto* edit = d.widget()->findChild<QLineEdit*>(name);
  edit->setFocus();
  edit->selectAll();
  QTest::keyClick(edit, Qt::Key_Backspace);
  QTest::keyClicks(edit, QString::fromStdString(text));
}

// The stored colour has red in its lowest byte: 10, 20, 30 becomes 0x1E140A, that is blue 1E,
// green 14, red 0A.
void moveColour(CInfoDlg& d, int red, int green, int blue) {
  d.widget()->findChild<QScrollBar*>("red")->setValue(red);
  d.widget()->findChild<QScrollBar*>("green")->setValue(green);
  d.widget()->findChild<QScrollBar*>("blue")->setValue(blue);
}

// Each test starts with the topic "Harbour" in a store of its own fixture. Dialogs are built on
// topic and frame without being run, driven by presses, and judged by reading the records back
// through stored() and userRecord().
class TopicInformation : public FrameOnDatabase {
 protected:
  void SetUp() override {
    FrameOnDatabase::SetUp();
    freshTopic("Harbour");
    // The moderator tests need both names: BOB is accepted as a user, while CREW is refused
    // because it is a group.
    ASSERT_TRUE(server->directory()->getUser(VString("BOB")));
    ASSERT_TRUE(server->directory()->getGroup(VString("CREW")));
  }
  // A new topic moderated by the logged-in supervisor, with a description.
  void freshTopic(const std::string& name) {
    // Replaces topic, so a dialog built on the former one must be gone by then. putInfo takes the
    // record over; a later change needs a fresh stored() and another putInfo.
    std::unique_ptr<Conference> root = server->manager()->getRootConf();
    topic = server->manager()->createConf(VString(name), root.get(), VString("TESTER"));
    ASSERT_TRUE(topic);
    std::unique_ptr<CInfo> info = topic->getInfo();
    info->name = VString("TESTER");
    info->description = VString("Boats and tides");
    ASSERT_EQ(topic->putInfo(std::move(info)), 0);
  }
  // Asks the topic anew on each call and gives the caller a record of its own; changing it stores
  // nothing until putInfo.
  std::unique_ptr<CInfo> stored() { return topic->getInfo(); }
  // Read whole, with the picture.
  std::unique_ptr<ConfData> userRecord() {
    // The result can be null, as a user who has never stored a look for the topic may have no
    // record.
    return server->manager()->getConfUserRec(topic->handle(), frame->user()->id(), true);
  }

  std::unique_ptr<Conference> topic;
};

// Runs the dialog twice, editable with anonymous comments allowed on the server and read-only with
// them forbidden, and checks that the user's own look stays adjustable in both.
TEST_F(TopicInformation, OpensWithTheRecordAndTheUsersLook) {
  struct Case {
    bool editable;
    bool allowAnonymous;
    const char* shot;
  };
  for (Case c : {Case{true, true, "cinfodlg-editable.png"}, Case{false, false, "cinfodlg-readonly.png"}}) {
    ASSERT_EQ(server->manager()->setAllowAnonymous(c.allowAnonymous), 0);
    // Starts at -1 so that the 0 checked next can only come from the dialog's constructor.
    int ok = -1;
    CInfoDlg dialog(*frame, topic.get(), nullptr, c.editable, &ok, false, {}, VDialog::kBuildOnly);
    EXPECT_EQ(ok, 0);
    EXPECT_EQ(dialog.widget()->windowTitle().toStdString(), "Harbour Information");
    EXPECT_EQ(dialog.text("moderator").str(), "TESTER");
    // Only the editable dialog has a line edit for the moderator; text() reads the name in either
    // form.
    EXPECT_EQ(dialog.widget()->findChild<QLineEdit*>("moderator") != nullptr, c.editable);
    // The days show 9999 even though the expiry box is clear, and stay disabled until it is
    // checked.
    EXPECT_EQ(dialog.text("days").str(), "9999");
    EXPECT_FALSE(dialog.isControlEnabled("days"));
    EXPECT_FALSE(dialog.isChecked("expire"));
    EXPECT_TRUE(dialog.isChecked("public"));
    EXPECT_EQ(dialog.isControlEnabled("private"), c.editable);
    EXPECT_EQ(dialog.isControlEnabled("setDefaults"), c.editable);
    EXPECT_EQ(dialog.isControlEnabled("description"), c.editable);
    EXPECT_TRUE(dialog.isControlEnabled("useDefaults"));
    EXPECT_TRUE(dialog.isControlEnabled("new"));
    EXPECT_FALSE(dialog.isControlEnabled("members")) << "no member list to run";
    auto* policy = dialog.widget()->findChild<QComboBox*>("anonymous");
    // Where the server forbids anonymous comments the list shrinks to the single entry "Not
    // Allowed", and even an editor could not change it.
    EXPECT_EQ(policy->count(), c.allowAnonymous ? 4 : 1);
    EXPECT_EQ(policy->currentText().toStdString(), c.allowAnonymous ? "Allowed" : "Not Allowed");
    EXPECT_EQ(policy->isEnabled(), c.editable && c.allowAnonymous);
    EXPECT_TRUE(dialog.usesDefaults());
    EXPECT_EQ(dialog.chosenColour(), 0xC0C0C0u) << "a new topic's light grey";
    EXPECT_EQ(dialog.widget()->findChild<QPlainTextEdit*>("description")->toPlainText().toStdString(),
              "Boats and tides");
    EXPECT_EQ(dialog.windowWidth(), 500);
    EXPECT_EQ(dialog.windowHeight(), 354);
    showExposed(dialog.widget());
    save(framed(dialog), c.shot);
    ASSERT_TRUE(dialog.press("cancel"));
    EXPECT_EQ(ok, 0);
  }
}

// Compares two dialogs pixel by pixel: the rows covered by the digits in the edit are measured
// first, then the same rectangle is searched in the read-only dialog, which must show the same
// digits at the same height.
TEST_F(TopicInformation, TheReadOnlyDaysSitOnTheirLineAsTheEditsDo) {
  // The rows that hold ink inside the days edit's place: in the editable
  // dialog the dark digits on the edit's white, in the read-only one
  // whatever differs from the face.
  auto inkRows = [](CInfoDlg& dialog, int x, int y, int w, int h, bool dark) {
    showExposed(dialog.widget());
    QImage image = shot(dialog);
    int top = -1, bottom = -1;
    // Two pixels are left out on each side so that the edit's border is not counted as ink.
    for (int row = y + 2; row < y + h - 2; ++row) {
      for (int col = x + 2; col < x + w - 2; ++col) {
        QColor c = pixel(image, col, row);
        if (dark ? c.red() < 100 : c != QColor(192, 192, 192)) {
          if (top < 0) top = row;
          bottom = row;
          // One inked pixel settles the row. The first such row stays as top and the last becomes
          // bottom; with no ink at all both remain -1.
          break;
        }
      }
    }
    return std::pair{top, bottom};
  };
  std::unique_ptr<CInfo> info = stored();
  // A stored 9999 turns expiry on, which enables the edit and gives it the same four digits the
  // read-only dialog shows when nothing expires.
  info->expireDays = 9999;
  ASSERT_EQ(topic->putInfo(std::move(info)), 0);
  int ok = 0, x = 0, y = 0, w = 0, h = 0;
  CInfoDlg editable(*frame, topic.get(), nullptr, true, &ok, false, {}, VDialog::kBuildOnly);
  ASSERT_TRUE(editable.isControlEnabled("days"));
  ASSERT_TRUE(editable.controlRect("days", x, y, w, h));
  auto [editTop, editBottom] = inkRows(editable, x, y, w, h, true);
  ASSERT_GE(editTop, 0) << "the edit shows its digits";

  info = stored();
  // With 0 stored the read-only dialog falls back to showing 9999, so both pictures hold equal
  // digits and their rows can be compared.
  info->expireDays = 0;
  ASSERT_EQ(topic->putInfo(std::move(info)), 0);
  CInfoDlg readOnly(*frame, topic.get(), nullptr, false, &ok, false, {}, VDialog::kBuildOnly);
  ASSERT_EQ(readOnly.text("days").str(), "9999");
  // Uses the rectangle of the editable dialog's days on purpose: digits drawn elsewhere in the
  // read-only one would be missed or cut off.
  auto [top, bottom] = inkRows(readOnly, x, y, w, h, false);
  save(framed(readOnly), "cinfodlg-readonly-days.png");
  EXPECT_NEAR(top, editTop, 1) << "the digits start where the edit's do";
  EXPECT_NEAR(bottom, editBottom, 1) << "and stand on the same line";
}

// Runs a table of user actions, each followed by OK, and compares the topic's record, its picture
// and the user's record with what is wanted. A refused case must leave the topic's record as it
// was.
TEST_F(TopicInformation, WhatOkStores) {
  // The defaults describe a topic from freshTopic() whose dialog was confirmed untouched, so a
  // case names only what it changes.
  struct Want {
    std::string moderator = "TESTER";
    // 0 stands for no expiry here; the comparison below turns it into -1 where an editor has
    // confirmed.
    std::int16_t expireDays = 0;
    std::int16_t kind = CInfo::kPublic;
    std::int16_t anonymous = CInfo::kAllowed;
    std::string description = "Boats and tides";
    std::uint32_t topicColour = CInfo::kDefaultColour;
    bool topicPicture = false;
    std::uint32_t userColour = ConfData::kNoColour;
    bool userPicture = false;
  };
  struct Case {
    const char* name;
    bool editable, newTopic;
    std::function<void(CInfoDlg&)> act;
    int refused;  // the message that keeps the dialog open, or 0
    Want want;
  };
  auto base = [] { return Want{}; };
  auto with = [&](std::function<void(Want&)> change) {
    Want w = base();
    change(w);
    return w;
  };
  const Case cases[] = {
      {"read-only: only the user's colour is stored", false, false, [](CInfoDlg& d) { moveColour(d, 10, 20, 30); }, 0,
       with([](Want& w) { w.userColour = 0x1E140A; })},
      {"read-only: a new picture is the user's", false, false,
       [](CInfoDlg& d) { d.takeNewPicture(picture(vRgb(0, 0, 255))); }, 0, with([](Want& w) { w.userPicture = true; })},
      {"moving the colour and then Use Defaults stores no colour of the user's", true, false,
       [](CInfoDlg& d) {
         // The look is changed first, so that Use Defaults has both a colour and a picture to drop
         // again.
         moveColour(d, 200, 0, 0);
         d.takeNewPicture(picture(vRgb(255, 0, 0)));
         ASSERT_TRUE(d.press("useDefaults"));
       },
       0, base()},
      {"Set Defaults makes the colour and the picture the topic's", true, false,
       [](CInfoDlg& d) {
         // Red 0, green 128, blue 64 is stored as 0x408000. The colour lands in the topic's and
         // the user's record, the picture in the topic alone.
         moveColour(d, 0, 128, 64);
         d.takeNewPicture(picture(vRgb(0, 255, 0)));
         ASSERT_TRUE(d.press("setDefaults"));
       },
       0, with([](Want& w) {
         w.topicColour = 0x408000;
         w.topicPicture = true;
         w.userColour = 0x408000;
       })},
      {"a new topic takes the look as its defaults without Set Defaults", true, true,
       [](CInfoDlg& d) {
         // No button is pressed: the newTopic flag by itself makes 1, 2, 3 the topic's colour
         // 0x030201.
         moveColour(d, 1, 2, 3);
         d.takeNewPicture(picture(vRgb(9, 9, 9)));
       },
       0, with([](Want& w) {
         w.topicColour = 0x030201;
         w.topicPicture = true;
         w.userColour = 0x030201;
       })},
      {"a moderator typed in lower case with blanks is stored in upper case", true, false,
       [](CInfoDlg& d) { retype(d, "moderator", "  bob "); }, 0, with([](Want& w) { w.moderator = "BOB"; })},
      {"a group as moderator is refused", true, false, [](CInfoDlg& d) { retype(d, "moderator", "crew"); }, 2543,
       base()},
      {"an unknown moderator is refused", true, false, [](CInfoDlg& d) { retype(d, "moderator", " nobody "); }, 2543,
       base()},
      {"expiry after 30 days", true, false,
       [](CInfoDlg& d) {
         // The box has to be clicked before typing, because the days edit is disabled while it is
         // clear.
         d.widget()->findChild<QCheckBox*>("expire")->click();
         retype(d, "days", "30");
       },
       0, with([](Want& w) { w.expireDays = 30; })},
      {"zero days are refused", true, false,
       [](CInfoDlg& d) {
         d.widget()->findChild<QCheckBox*>("expire")->click();
         retype(d, "days", "0");
       },
       2508, base()},
      {"days that are no number are refused", true, false,
       [](CInfoDlg& d) {
         d.widget()->findChild<QCheckBox*>("expire")->click();
         retype(d, "days", "soon");
       },
       2508, base()},
      {"private, only anonymous comments, a new description", true, false,
       [](CInfoDlg& d) {
         d.widget()->findChild<QRadioButton*>("private")->click();
         // Entry 3 is the last of four and exists only while the server allows anonymous comments.
         pick(d.widget()->findChild<QComboBox*>("anonymous"), 3);
         d.widget()->findChild<QPlainTextEdit*>("description")->setPlainText("Tides only");
       },
       0, with([](Want& w) {
         w.kind = CInfo::kPrivate;
         w.anonymous = CInfo::kOnly;
         w.description = "Tides only";
       })},
  };
  // Must come before any dialog is built, or the policy list would have one entry and kAllowed
  // could not be expected.
  ASSERT_EQ(server->manager()->setAllowAnonymous(true), 0);
  int n = 0;
  for (const Case& c : cases) {
    // Each case on a topic of its own, which the user has no record of.
    freshTopic("Case " + std::to_string(++n));
    // New for each case, so the count of boxes below belongs to this case alone.
    ScriptedMessageBoxes boxes;
    int ok = -1;
    CInfoDlg dialog(*frame, topic.get(), nullptr, c.editable, &ok, c.newTopic, {}, VDialog::kBuildOnly);
    showExposed(dialog.widget());
    c.act(dialog);
    ASSERT_TRUE(dialog.press("ok")) << c.name;
    // A refusal leaves ok at the 0 set on opening, and the result at kCancel, since the dialog has
    // not ended with OK.
    EXPECT_EQ(ok, c.refused ? 0 : 1) << c.name;
    EXPECT_EQ(dialog.result(), c.refused ? VDialog::kCancel : VDialog::kOk) << c.name;
    if (c.refused) {
      ASSERT_EQ(boxes.boxes.size(), 1u) << c.name;
      EXPECT_EQ(gErrorMgr->lastCode(), c.refused) << c.name;
      std::string focused = dialog.focusedControl();
      // The focus goes to one of the two fields that can be refused, ready for correction.
      EXPECT_TRUE(focused == "moderator" || focused == "days") << c.name;
    } else {
      EXPECT_TRUE(boxes.boxes.empty()) << c.name;
    }
    std::unique_ptr<CInfo> info = stored();
    const Want& w = c.want;
    EXPECT_EQ(info->name.str(), w.moderator) << c.name;
    // Confirmed by an editor with the box clear, nothing expires: -1.
    std::int16_t days = c.editable && !c.refused && w.expireDays == 0 ? -1 : w.expireDays;
    EXPECT_EQ(info->expireDays, days) << c.name;
    EXPECT_EQ(info->kind, w.kind) << c.name;
    EXPECT_EQ(info->type(), w.anonymous) << c.name;
    EXPECT_EQ(info->description.str(), w.description) << c.name;
    // Only the three colour bytes are compared; the top byte is left out on both sides.
    EXPECT_EQ(info->colour & 0xFFFFFF, w.topicColour & 0xFFFFFF) << c.name;
    EXPECT_EQ(topic->getPicture() != nullptr, w.topicPicture) << c.name;
    std::unique_ptr<ConfData> record = userRecord();
    // After a refusal the user's record is not judged, as the topic need not have one.
    if (c.refused) continue;
    ASSERT_TRUE(record) << c.name;
    EXPECT_EQ(record->colour, w.userColour) << c.name;
    EXPECT_EQ(record->picture() != nullptr, w.userPicture) << c.name;
  }
}

// Checks beforehand that BOB is no member, so that the membership found afterwards is the work of
// OK.
TEST_F(TopicInformation, TheNewModeratorBecomesAMember) {
  std::unique_ptr<TUser> bob = server->directory()->findEntry(VString("BOB"));
  ASSERT_TRUE(bob);
  ASSERT_FALSE(topic->isMember(*bob));
  int ok = 0;
  CInfoDlg dialog(*frame, topic.get(), nullptr, true, &ok, false, {}, VDialog::kBuildOnly);
  retype(dialog, "moderator", "bob");
  ASSERT_TRUE(dialog.press("ok"));
  EXPECT_EQ(ok, 1);
  EXPECT_TRUE(topic->isMember(*bob));
}

// The dialog shows the root as public with both type buttons disabled. OK must not write that
// shown choice back, or the root would lose kRoot.
TEST_F(TopicInformation, TheRootTopicKeepsItsType) {
  std::unique_ptr<Conference> root = server->manager()->getRootConf();
  ASSERT_TRUE(root);
  int ok = 0;
  CInfoDlg dialog(*frame, root.get(), nullptr, true, &ok, false, {}, VDialog::kBuildOnly);
  EXPECT_TRUE(dialog.isChecked("public"));
  EXPECT_FALSE(dialog.isControlEnabled("public"));
  EXPECT_FALSE(dialog.isControlEnabled("private"));
  ASSERT_TRUE(dialog.press("ok"));
  EXPECT_EQ(ok, 1);
  EXPECT_EQ(root->getInfo()->kind, CInfo::kRoot);
}

TEST_F(TopicInformation, CancelStoresNothingAndMembersRunsTheWindowsList) {
  int ok = 0, runs = 0;
  CInfoDlg dialog(
      *frame, topic.get(), nullptr, true, &ok, false,
      [&]() -> Conference* {
        // Counts the calls, and lends the topic without giving up ownership.
        ++runs;
        return topic.get();
      },
      VDialog::kBuildOnly);
  ASSERT_TRUE(dialog.press("members"));
  EXPECT_EQ(runs, 1);
  // Edits after the member list has run, which also shows that the dialog is still open and
  // usable.
  retype(dialog, "moderator", "BOB");
  moveColour(dialog, 5, 5, 5);
  ASSERT_TRUE(dialog.press("cancel"));
  EXPECT_EQ(ok, 0);
  EXPECT_EQ(stored()->name.str(), "TESTER");
  // Passes both when the user has no record at all and when there is one without a colour.
  EXPECT_FALSE(userRecord() && userRecord()->colour != ConfData::kNoColour);
}

}  // namespace
