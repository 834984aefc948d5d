// Verifies the frame's commands about the logged-in user: Preferences,
// User Information and Font run their dialogs on the user's own record with the timer paused,
// store the record when confirmed (another workstation then reads the
// change) and leave the store alone otherwise; Font also has the topic
// windows lay their text out anew.
#include <gtest/gtest.h>

#include <functional>

#include "foundation/tedittextformat.h"
#include "store/directory/tuser.h"
#include "store/manager/confmanager.h"
#include "store/records/cuserdata.h"
#include "store/records/cuserquick.h"
#include "tests/frame/framedoubles.h"

namespace {

using namespace frame_test;

class UsersDouble : public TFrameUsers {
 public:
  bool preferences(CTopView& frame, const VString& userName, CUserData& record) override {
    names.push_back(userName.str());
    paused = frame.pauseCount() > 0;
    if (change) change(record);
    return answer;
  }
  bool chooseFont(CTopView& frame, TEditTextFormat& format) override {
    paused = frame.pauseCount() > 0;
    format.size = 14;
    format.face = VString("Courier");
    return answer;
  }
  bool userInfo(CTopView& frame, const VString& userName, CUserData& record, bool readOnly) override {
    names.push_back(userName.str());
    paused = frame.pauseCount() > 0;
    readOnlyAsked = readOnly;
    if (change) change(record);
    return answer;
  }
  std::vector<std::string> names;
  std::function<void(CUserData&)> change;
  bool readOnlyAsked = true;
  bool answer = true;
  bool paused = false;
};

class UserCommands : public FrameOnDatabase {
 protected:
  CTopView::Neighbours neighbours() override {
    CTopView::Neighbours n = FrameOnDatabase::neighbours();
    n.users = &users;
    return n;
  }
  // The record as another workstation reads it now.
  std::unique_ptr<CUserData> storedRecord() {
    auto other = std::make_unique<ServerFunc>((dir / "QORVCT.CFG").string());
    return other->manager()->getUser(frame->user()->id(), 0, nullptr);
  }
  UsersDouble users;
};

TEST_F(UserCommands, PreferencesAreStoredWhenConfirmed) {
  users.change = [](CUserData& record) { record.setPollSeconds(42); };
  for (bool confirmed : {false, true}) {
    users.answer = confirmed;
    EXPECT_EQ(frame->preferences(), confirmed ? 1 : 0);
    EXPECT_TRUE(users.paused);
    EXPECT_EQ(frame->pauseCount(), 0);
    EXPECT_EQ(frame->userRecord()->pollSeconds(), 42) << "the dialog changed the frame's record";
    EXPECT_EQ(storedRecord()->pollSeconds(), confirmed ? 42 : 5) << confirmed;
  }
  EXPECT_EQ(users.names, (std::vector<std::string>{"TESTER", "TESTER"}));
}

TEST_F(UserCommands, TheUsersOwnInformationIsEditableAndStoredWhenConfirmed) {
  users.change = [](CUserData& record) { record.quickPart()->setPenName(VString("Tessa")); };
  for (bool confirmed : {false, true}) {
    users.answer = confirmed;
    EXPECT_EQ(frame->userInfo(), confirmed ? 1 : 0);
    EXPECT_FALSE(users.readOnlyAsked);
    EXPECT_TRUE(users.paused);
    auto other = std::make_unique<ServerFunc>((dir / "QORVCT.CFG").string());
    std::unique_ptr<CUserQuick> quick = other->manager()->getUQuick(frame->user()->id());
    ASSERT_TRUE(quick);
    EXPECT_EQ(quick->penName().str(), confirmed ? "Tessa" : "Tess") << confirmed;
  }
}

TEST_F(UserCommands, AChosenFontIsTheUsersAndTheTopicWindowsLayOutAnew) {
  // The frame's child: the frame deletes it.
  auto* window = new TopicWindow(*frame, nullptr);
  EXPECT_EQ(frame->font(), 1);
  EXPECT_TRUE(users.paused);
  EXPECT_EQ(frame->commentFont()->size, 14);
  std::unique_ptr<CUserData> stored = storedRecord();
  EXPECT_EQ(stored->commentFont().size, 14);
  EXPECT_EQ(stored->commentFont().face.str(), "Courier");
  EXPECT_EQ(window->refreshes, std::vector<bool>{true});
}

TEST_F(UserCommands, WithoutTheDialogsTheCommandsBeep) {
  CTopView::Neighbours n = frame->neighbours();
  n.users = nullptr;
  frame->setNeighbours(n);
  boxes.beeps.clear();
  EXPECT_EQ(frame->preferences(), 0);
  EXPECT_EQ(frame->font(), 0);
  EXPECT_EQ(frame->userInfo(), 0);
  EXPECT_EQ(boxes.beeps, (std::vector<unsigned>{MB_ICONHAND, MB_ICONHAND, MB_ICONHAND}));
}

}  // namespace
