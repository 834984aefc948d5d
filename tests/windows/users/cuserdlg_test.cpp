// Verifies the new user or group dialog and the user information dialog
// over a real database with the supervisor logged in: new names trimmed
// before the empty check and stored in upper case, names of blanks
// refused, taken names refused with 2545 and names longer than the
// directory keeps as too long, a new user's record made and
// its information dialog shown (the new user stays after Cancel there);
// and the information dialog read-only or editable, its pen name,
// description and picture going into the record and the directory, the
// "defaultuser" picture for a user without one, and 2544 without a record.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <string>

#include "foundation/pictures/tbitmap.h"
#include "foundation/terrormgr.h"
#include "platform/views/drag/vbox.h"
#include "platform/views/pictures/vport.h"
#include "store/directory/tdirectory.h"
#include "store/directory/tuser.h"
#include "store/manager/confmanager.h"
#include "store/records/cuserdata.h"
#include "store/records/cuserpict.h"
#include "store/records/cuserquick.h"
#include "tests/frame/framedoubles.h"
#include "tests/windows/windowshots.h"
#include "windows/users/detail/cnusrdlg.h"
#include "windows/controls/typednames.h"
#include "windows/users/cuserdlg.h"
#include "windows/users/usermailsettings.h"

namespace {

using namespace frame_test;
using namespace windows_test;

void type(VDialog& d, const char* name, const std::string& text) {
  auto* edit = d.widget()->findChild<QLineEdit*>(name);
  edit->selectAll();
  QTest::keyClicks(edit, QString::fromStdString(text));
}

class UserDialogs : public FrameOnDatabase {
 protected:
  TDirectory& directory() { return *server->directory(); }
  ConfManager& manager() { return *server->manager(); }
};

TEST_F(UserDialogs, NewNamesAreTrimmedAndInUpperCase) {
  ASSERT_TRUE(directory().getUser(VString("BOB")));
  struct Case {
    const char* name;
    std::string typed;
    bool group;
    bool ends;
    int message;
    std::string made;       // the entry that now exists, or ""
    std::string says = {};  // the message's text, when it matters
  };
  const std::string tooLong = "The name is too long: a user or group name may hold at most 100 bytes.";
  const Case cases[] = {
      {"a user typed in lower case with blanks", "  carol ", false, true, 0, "CAROL"},
      {"upper case with leading blanks", "  DAVE", false, true, 0, "DAVE"},
      {"a group", " deckhands ", true, true, 0, "DECKHANDS"},
      {"a name of blanks is no name", "    ", false, false, 0, ""},
      {"an empty name", "", true, false, 0, ""},
      {"a taken name in another case", " bob", false, false, 2545, ""},
      {"a group of a user's name", "tester", true, false, 2545, ""},
      {"a name as long as the directory keeps", std::string(100, 'k'), false, true, 0, std::string(100, 'K')},
      {"a name of 300 bytes is too long", std::string(300, 'x'), false, false, 7501, "", tooLong},
      {"and so is a group's of 101", std::string(101, 'y'), true, false, 7501, "", tooLong},
  };
  for (const Case& c : cases) {
    ScriptedMessageBoxes boxes;
    int ok = -1, madeGroup = -1;
    VString groupName("before");
    CNUsrDlg dialog(*frame, nullptr, &ok, &madeGroup, groupName, VDialog::kBuildOnly);
    showExposed(dialog.widget());
    if (c.group) dialog.widget()->findChild<QRadioButton*>("group")->click();
    type(dialog, "name", c.typed);
    // A new user's information dialog comes up: Cancel there.
    if (!c.group && c.ends) whenModal([](QWidget* info) { clickButton(info, "cancel"); });
    ASSERT_TRUE(dialog.press("ok")) << c.name;
    EXPECT_EQ(ok, c.ends ? 1 : 0) << c.name;
    EXPECT_EQ(madeGroup, c.ends && c.group ? 1 : 0) << c.name;
    EXPECT_EQ(groupName.str(), c.ends && c.group ? c.made : "before") << c.name;
    EXPECT_EQ(boxes.boxes.size(), c.message ? 1u : 0u) << c.name;
    if (c.message) {
      EXPECT_EQ(gErrorMgr->lastCode(), c.message) << c.name;
      if (!c.says.empty()) {
        EXPECT_EQ(boxes.boxes[0].text, c.says) << c.name;
      }
      EXPECT_EQ(dialog.focusedControl(), "name") << c.name;
    }
    if (c.made.empty()) continue;
    std::unique_ptr<TUser> entry = directory().findEntry(VString(c.made));
    ASSERT_TRUE(entry) << c.name;
    EXPECT_EQ(entry->isKindOf(TUserGroup::classRecord()), c.group) << c.name;
    if (!c.group) {
      EXPECT_TRUE(manager().getUser(entry->id(), 0, nullptr)) << "the new user has a record: " << c.name;
    }
  }
  // No entry was made of blanks or in lower case.
  EXPECT_FALSE(directory().findEntry(VString("")));
  std::unique_ptr<VOrdCollect> all = directory().listEntries();
  for (std::size_t i = 0; i < all->count(); ++i) {
    auto* entry = static_cast<TUser*>(all->at(i));
    EXPECT_EQ(entry->name().str(), upperText(entry->name()).str());
  }
  freeWithContents(all.release());
}

TEST_F(UserDialogs, WithoutARecordTheInformationDoesNotOpen) {
  ScriptedMessageBoxes boxes;
  int ok = -1;
  CUserDlg dialog(*frame, nullptr, VString("BOB"), nullptr, &ok, false);
  EXPECT_FALSE(dialog.opened());
  EXPECT_EQ(ok, 0);
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(gErrorMgr->lastCode(), 2544);
}

TEST_F(UserDialogs, ReadOnlyInformationOffersOnlyClose) {
  std::unique_ptr<TUser> bob = directory().getUser(VString("BOB"));
  std::unique_ptr<CUserData> record = manager().addUser(*bob);
  ASSERT_TRUE(record);
  int ok = -1;
  CUserDlg dialog(*frame, nullptr, VString("BOB"), record.get(), &ok, true, VDialog::kBuildOnly);
  EXPECT_EQ(dialog.widget()->windowTitle().toStdString(), "User Information - BOB");
  EXPECT_FALSE(dialog.isControlShown("ok"));
  EXPECT_EQ(dialog.text("cancel").str(), "&Close");
  EXPECT_FALSE(dialog.isControlEnabled("picture"));
  EXPECT_EQ(dialog.text("penName").str(), "BOB");
  EXPECT_EQ(dialog.shownPicture()->name().str().empty(), true);
  int w = 0, h = 0;
  dialog.shownPicture()->getSize(w, h);
  EXPECT_EQ(w, 64) << "the default user picture";
  showExposed(dialog.widget());
  save(framed(dialog), "cuserdlg-readonly.png");
  ASSERT_TRUE(dialog.press("cancel"));
  EXPECT_EQ(ok, 0);
}

TEST_F(UserDialogs, EditedInformationGoesIntoTheRecordAndTheDirectory) {
  std::unique_ptr<TUser> bob = directory().getUser(VString("BOB"));
  std::unique_ptr<CUserData> record = manager().addUser(*bob);
  ASSERT_TRUE(record);
  int ok = -1;
  CUserDlg dialog(*frame, nullptr, VString("BOB"), record.get(), &ok, false, VDialog::kBuildOnly);
  EXPECT_FALSE(dialog.isControlEnabled("mail")) << "no mail settings without the mail gateway";
  auto picture = std::make_unique<TBitMap>(40, 30, false);
  {
    VPort port(picture.get());
    vFillBox(port, 0, 0, 40, 30, vRgb(0, 128, 128));
  }
  dialog.takeNewPicture(std::move(picture));
  showExposed(dialog.widget());
  save(framed(dialog), "cuserdlg.png");
  type(dialog, "penName", "Bobby");
  dialog.widget()->findChild<QPlainTextEdit*>("description")->setPlainText("Keeps the lighthouse");
  ASSERT_TRUE(dialog.press("ok"));
  EXPECT_EQ(ok, 1);
  EXPECT_EQ(record->getPenName().str(), "Bobby");
  ASSERT_TRUE(record->pictPart()->picture());
  int w = 0, h = 0;
  record->pictPart()->picture()->getSize(w, h);
  EXPECT_EQ(w, 40);
  std::unique_ptr<TUser> stored = directory().findEntry(VString("BOB"));
  EXPECT_EQ(stored->fullName().str(), "Keeps the lighthouse");
}

// The E-mail button opens the mail gateway's settings of the user shown,
// read-only where the information is.
TEST_F(UserDialogs, TheEmailButtonOpensTheUsersMailSettings) {
  std::unique_ptr<TUser> bob = directory().getUser(VString("BOB"));
  std::unique_ptr<CUserData> record = manager().addUser(*bob);
  ASSERT_TRUE(record);
  std::vector<std::pair<std::string, bool>> opened;
  userMailSettings() = [&](VWindow*, CTopView&, TUser* entry, bool readOnly) {
    opened.push_back({entry ? entry->name().str() : "", readOnly});
  };
  for (bool readOnly : {false, true}) {
    int ok = -1;
    CUserDlg dialog(*frame, nullptr, VString("BOB"), record.get(), &ok, readOnly, VDialog::kBuildOnly);
    EXPECT_TRUE(dialog.isControlEnabled("mail"));
    ASSERT_TRUE(dialog.press("mail"));
    ASSERT_TRUE(dialog.press("cancel"));
  }
  userMailSettings() = nullptr;
  EXPECT_EQ(opened, (std::vector<std::pair<std::string, bool>>{{"BOB", false}, {"BOB", true}}));
}

}  // namespace
