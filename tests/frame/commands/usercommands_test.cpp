// Verifies the frame's commands about users: the user list, the active
// topic's members and name (renamed with the timer paused and a use of its
// window held), deleting a user who moderates topics only
// after a new moderator took them over; and Preferences, User Information
// and Font, which run their dialogs on the user's own record with the timer paused,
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
#include "store/directory/tdirectory.h"
#include "store/topics/conference.h"
#include "tests/frame/framedoubles.h"

namespace {

using namespace frame_test;

// Each override notes what the frame passed it and returns a preset answer, so a test sets the
// answer, runs a frame command and then reads the notes. Most overrides also store in paused
// whether the timer was held at that moment. That flag keeps the value of the last such call, and
// topicMembers and changeModerator leave it untouched.
class UsersDouble : public TFrameUsers {
 public:
  // The change is applied before the answer is given, so a cancelled dialog has still altered the
  // frame's record in memory. That is what lets a test tell the record in memory from the one in
  // the store.
  bool preferences(CTopView& frame, const VString& userName, CUserData& record) override {
    names.push_back(userName.str());
    paused = frame.pauseCount() > 0;
    if (change) change(record);
    return answer;
  }
  // Unlike the record dialogs, this one writes to the format only when it is confirmed.
  bool chooseFont(CTopView& frame, TEditTextFormat& format) override {
    paused = frame.pauseCount() > 0;
    if (answer) {
      format.size = 14;
      format.face = VString("Courier");
    }
    return answer;
  }
  bool userInfo(CTopView& frame, const VString& userName, CUserData& record, bool readOnly) override {
    names.push_back(userName.str());
    paused = frame.pauseCount() > 0;
    readOnlyAsked = readOnly;
    if (change) change(record);
    return answer;
  }
  void userList(CTopView& frame) override {
    ++lists;
    paused = frame.pauseCount() > 0;
  }
  bool changeModerator(CTopView&, const VString& prompt, const std::vector<Conference*>& topics) override {
    prompts.push_back(prompt.str());
    for (Conference* topic : topics) moderated.push_back(topic->name().str());
    return moderatorAnswer;
  }
  bool topicMembers(CTopView&, Conference& topic, bool mayModerate, VWindow*) override {
    membersOf.push_back(topic.name().str());
    rights.push_back(mayModerate);
    return answer;
  }
  // The result ignores answer, so a test that cancels the members dialog can still rename. The
  // window's use count is copied while the dialog runs, because the frame has given its use back
  // by the time the command returns.
  bool renameTopic(CTopView& frame, Conference& topic, VWindow* owner) override {
    renamed.push_back(topic.name().str());
    paused = frame.pauseCount() > 0;
    if (auto* window = dynamic_cast<TopicWindow*>(owner)) usesMeanwhile = window->uses;
    return true;
  }
  std::vector<std::string> names;
  std::function<void(CUserData&)> change;
  // Starts as true so that a later false proves userInfo was called and asked for an editable
  // record.
  bool readOnlyAsked = true;
  int lists = 0;
  std::vector<std::string> prompts, moderated, membersOf, renamed;
  std::vector<bool> rights;
  bool moderatorAnswer = true;
  bool answer = true;
  bool paused = false;
  int usesMeanwhile = 0;
};

class UserCommands : public FrameOnDatabase {
 protected:
  // Only the users entry is replaced; the other neighbours stay those of the base fixture.
  CTopView::Neighbours neighbours() override {
    CTopView::Neighbours n = FrameOnDatabase::neighbours();
    n.users = &users;
    return n;
  }
  // The record as another workstation reads it now.
  std::unique_ptr<CUserData> storedRecord() {
    // A second ServerFunc on the same configuration reads the record on its own, not through the
    // frame's copy. It is gone when the function returns, and the caller owns the record.
    auto other = std::make_unique<ServerFunc>((dir / "QORVCT.CFG").string());
    return other->manager()->getUser(frame->user()->id(), 0, nullptr);
  }
  UsersDouble users;
};

TEST_F(UserCommands, PreferencesAreStoredWhenConfirmed) {
  users.change = [](CUserData& record) { record.setPollSeconds(42); };
  // The cancelled run has to come first: it must still find 5 in the store, and after a confirmed
  // run 42 would be there whatever a cancel did.
  for (bool confirmed : {false, true}) {
    users.answer = confirmed;
    EXPECT_EQ(frame->preferences(), 1) << "done, confirmed or not";
    EXPECT_TRUE(users.paused);
    EXPECT_EQ(frame->pauseCount(), 0);
    EXPECT_EQ(frame->userRecord()->pollSeconds(), 42) << "the dialog changed the frame's record";
    EXPECT_EQ(storedRecord()->pollSeconds(), confirmed ? 42 : 5) << confirmed;
  }
  EXPECT_EQ(users.names, (std::vector<std::string>{"TESTER", "TESTER"}));
}

TEST_F(UserCommands, TheUsersOwnInformationIsEditableAndStoredWhenConfirmed) {
  users.change = [](CUserData& record) { record.quickPart()->setPenName(VString("Tessa")); };
  // Cancelled first, as the stored pen name must still be Tess then. The check reads the quick
  // record, so it shows that the change to quickPart reaches that record too.
  for (bool confirmed : {false, true}) {
    users.answer = confirmed;
    EXPECT_EQ(frame->userInfo(), 1) << "done, confirmed or not";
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
  users.answer = false;
  EXPECT_EQ(frame->font(), 1) << "done, also when cancelled";
  EXPECT_TRUE(users.paused);
  // Checked before the confirmed run, which puts 14 into the store.
  EXPECT_NE(storedRecord()->commentFont().size, 14);
  EXPECT_TRUE(window->refreshes.empty());

  users.answer = true;
  EXPECT_EQ(frame->font(), 1);
  EXPECT_EQ(frame->commentFont()->size, 14);
  std::unique_ptr<CUserData> stored = storedRecord();
  EXPECT_EQ(stored->commentFont().size, 14);
  EXPECT_EQ(stored->commentFont().face.str(), "Courier");
  // One entry for two runs: the cancelled one added none.
  EXPECT_EQ(window->refreshes, std::vector<bool>{true});
}

TEST_F(UserCommands, TheUserListAndTheActiveTopicsMembersAndName) {
  EXPECT_EQ(frame->userList(), 1);
  EXPECT_EQ(users.lists, 1);
  EXPECT_TRUE(users.paused);
  boxes.beeps.clear();
  // With no topic window both commands beep, yet members reports 1 and rename 0, hence the two
  // beeps counted below.
  EXPECT_EQ(frame->members(), 1) << "no topic window: a beep, and done";
  EXPECT_EQ(frame->rename(), 0);
  EXPECT_EQ(boxes.beeps.size(), 2u);
  Conference* home = frame->loadedConfs()[0];
  auto* window = new TopicWindow(*frame, home);
  frame->client()->activate(window);
  EXPECT_EQ(frame->members(), 1);
  users.answer = false;
  EXPECT_EQ(frame->members(), 1) << "done, also when cancelled";
  // userList left the flag true, so it is cleared to make the check after rename count.
  users.paused = false;
  EXPECT_EQ(frame->rename(), 1);
  // A poll while the name is asked for could take the topic and its window.
  EXPECT_TRUE(users.paused);
  EXPECT_EQ(frame->pauseCount(), 0);
  // One use while the dialog ran and none afterwards: the hold is taken before the dialog and
  // released after it.
  EXPECT_EQ(users.usesMeanwhile, 1);
  EXPECT_EQ(window->uses, 0);
  EXPECT_EQ(users.membersOf, (std::vector<std::string>{home->name().str(), home->name().str()}));
  EXPECT_EQ(users.rights, (std::vector<bool>{true, true})) << "the supervisor may edit the members";
  EXPECT_EQ(users.renamed, std::vector<std::string>{home->name().str()});

  // An ordinary user who does not moderate the topic may not rename it,
  // whatever reaches the command.
  ASSERT_EQ(server->setSupervisorId(VString("SOMEONE")), 0);
  boxes.beeps.clear();
  EXPECT_EQ(frame->rename(), 0);
  EXPECT_EQ(boxes.beeps.size(), 1u);
  // The supervisor is still someone else, so the moderator's right alone must be enough here.
  window->moderator = true;
  EXPECT_EQ(frame->rename(), 1);
  // The supervisor's rename and the moderator's; the refused one never reached the dialog.
  EXPECT_EQ(users.renamed.size(), 2u);
}

TEST_F(UserCommands, DeletingAModeratorAsksForTheNewOneFirst) {
  TDirectory* directory = server->directory();
  std::unique_ptr<TUser> bob = directory->getUser(VString("BOB"));
  ASSERT_TRUE(server->manager()->addUser(*bob));
  std::unique_ptr<Conference> root = server->manager()->getRootConf();
  // The moderator is written in lower case while the directory entry is BOB, so the search for his
  // topics must ignore case. Quay belongs to TESTER and must not turn up in the list.
  std::unique_ptr<Conference> harbour = server->manager()->createConf(VString("Harbour"), root.get(), VString("bob"));
  std::unique_ptr<Conference> quay = server->manager()->createConf(VString("Quay"), root.get(), VString("TESTER"));
  struct Case {
    const char* name;
    int confirm;
    bool moderatorAnswer;
    bool deleted;
  };
  // The order matters: the first two cases leave BOB in the directory, and the last one removes
  // him.
  for (Case c : {Case{"No to the question", IDNO, true, false}, Case{"no new moderator", IDYES, false, false},
                 Case{"a new moderator for every topic", IDYES, true, true}}) {
    users.prompts.clear();
    users.moderated.clear();
    users.moderatorAnswer = c.moderatorAnswer;
    boxes.boxes.clear();
    boxes.answer(c.confirm);
    EXPECT_EQ(frame->deleteUser(*bob), c.deleted) << c.name;
    // Just the question; a failed deletion would add a second box.
    ASSERT_EQ(boxes.boxes.size(), 1u) << c.name;
    EXPECT_EQ(boxes.boxes[0].text, "Delete `BOB`?") << c.name;
    EXPECT_EQ(users.moderated, c.confirm == IDYES ? std::vector<std::string>{"Harbour"} : std::vector<std::string>{})
        << "the topics BOB moderates, found whatever the case: " << c.name;
    if (c.confirm == IDYES) {
      ASSERT_EQ(users.prompts.size(), 1u) << c.name;
      // rfind from position 0 can match only at the start, so this tests the prompt's beginning
      // and leaves the rest open.
      EXPECT_EQ(users.prompts[0].rfind("`BOB` is a moderator of the following topics.", 0), 0u) << c.name;
    }
    EXPECT_EQ(directory->findEntry(VString("BOB")) != nullptr, !c.deleted) << c.name;
  }
}

// An entry the directory no longer holds (another supervisor deleted it
// meanwhile) cannot be deleted: the user is told which.
TEST_F(UserCommands, AFailedDeletionNamesTheUser) {
  // Built by hand and never added to the directory, so the deletion fails after the question has
  // been answered with Yes.
  TUser ghost(THandle(4711, 0, 0), VString("GHOST"), VString());
  boxes.answer(IDYES);
  EXPECT_FALSE(frame->deleteUser(ghost));
  ASSERT_EQ(boxes.boxes.size(), 2u);
  EXPECT_EQ(boxes.boxes[1].text, "Could not delete `GHOST`.");
}

TEST_F(UserCommands, WithoutTheDialogsTheCommandsBeep) {
  // A copy of the frame's neighbours, changed and handed back, so only the user dialogs are
  // missing.
  CTopView::Neighbours n = frame->neighbours();
  n.users = nullptr;
  frame->setNeighbours(n);
  boxes.beeps.clear();
  // 0 means the command could not run; a cancelled dialog gives 1.
  EXPECT_EQ(frame->preferences(), 0);
  EXPECT_EQ(frame->font(), 0);
  EXPECT_EQ(frame->userInfo(), 0);
  EXPECT_EQ(frame->userList(), 0);
  EXPECT_EQ(boxes.beeps, (std::vector<unsigned>{MB_ICONHAND, MB_ICONHAND, MB_ICONHAND, MB_ICONHAND}));
}

}  // namespace
