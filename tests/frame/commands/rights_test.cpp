// Verifies that every command with a right to it keeps its menu's rule
// however it is reached: for an ordinary user, the active topic's
// moderator and the supervisor, the menu offers the command exactly when a
// direct call (a key's or a script's) runs it; a refused call beeps and
// runs nothing.
#include <gtest/gtest.h>

#include <functional>

#include "foundation/tstring.h"
#include "platform/views/kernel/vmenu.h"
#include "store/directory/tdirectory.h"
#include "store/directory/tuser.h"
#include "store/manager/confmanager.h"
#include "store/topics/conference.h"
#include "tests/frame/framedoubles.h"

namespace {

using namespace frame_test;

// The dialogs behind the commands, counting how often they ran.
struct Counted : TFrameLists, TFrameUsers, TFrameTopicInfo {
  Chosen directory(CTopView&, bool&, bool&, VString&) override { return nullptr; }
  Chosen updates(CTopView&) override { return nullptr; }
  void move(CTopView&, const Conference&, ConfManager&) override { ++moves; }
  std::unique_ptr<TSearchWindow> search(CTopView&, CSearchData&) override { return nullptr; }
  bool preferences(CTopView&, const VString&, CUserData&) override { return false; }
  bool chooseFont(CTopView&, TEditTextFormat&) override { return false; }
  bool userInfo(CTopView&, const VString&, CUserData&, bool) override { return false; }
  void userList(CTopView&) override {}
  bool changeModerator(CTopView&, const VString&, const std::vector<Conference*>&) override { return false; }
  bool topicMembers(CTopView&, Conference&, bool, VWindow*) override { return false; }
  bool renameTopic(CTopView&, Conference&, VWindow*) override { return ++renames > 0; }
  bool topicInfo(CTopView&, Conference&, VWindow*, bool, bool) override { return false; }
  bool showTopicInfo(CTopView&, Conference&, VWindow*) override { return false; }
  void activityLog(CTopView&, ConfManager&) override { ++logs; }
  int moves = 0, renames = 0, logs = 0;
};

// The fixture puts one topic, Lunch, below the root and hands the frame the counting dialogs.
// Lunch is made under BOB while the frame's own user is TESTER, so the moderator rows rest on the
// flag set on the window doubles.
class Rights : public FrameOnDatabase {
 protected:
  // The topic is made before the frame exists so that loadedConfs() already holds it when the test
  // looks for it; no poll is run to fetch it.
  void beforeFrame() override {
    std::unique_ptr<Conference> root = server->manager()->getRootConf();
    ASSERT_TRUE(server->manager()->createConf(VString("Lunch"), root.get(), VString("BOB")));
  }
  // The base fixture's neighbours are kept and just these three are replaced. All three point at
  // the same object, so its counters cover the moves, renames and log openings together.
  CTopView::Neighbours neighbours() override {
    CTopView::Neighbours n = FrameOnDatabase::neighbours();
    n.lists = &counted;
    n.users = &counted;
    n.topicInfo = &counted;
    return n;
  }
  Counted counted;
};

// The values index Case::ran, so their order must match its columns: kOrdinary reads ran[0],
// kModerator ran[1] and kSupervisor ran[2].
enum Role { kOrdinary, kModerator, kSupervisor };

// Walks 13 commands through three roles, 39 rows in all. A row sets the active window, reads the
// menu's offer, makes the direct call and compares both with the same expected value, so menu and
// call cannot drift apart unnoticed.
TEST_F(Rights, EveryRightsCheckedCommandByRoleMenuAndDirectCall) {
  // With topic creation switched off, New is left to the supervisor, which is what its row
  // expects.
  ASSERT_EQ(server->manager()->setAllowTopicCreation(false), 0);
  std::unique_ptr<TUser> bob = server->directory()->getUser(VString("BOB"));
  ASSERT_TRUE(bob);
  Conference* lunch = nullptr;
  for (Conference* topic : frame->loadedConfs()) {
    if (topic->name().str() == "Lunch") lunch = topic;
  }
  ASSERT_TRUE(lunch);
  auto* topicWindow = new TopicWindow(*frame, lunch);
  // The first loaded topic is the root topic, and its window is made without conversation. The
  // rows marked rootWindow run on it.
  auto* rootWindow = new TopicWindow(*frame, frame->loadedConfs()[0], false);
  VPopupMenu* supervisor = frame->supervisorMenu();
  ASSERT_TRUE(supervisor);
  // The activity log and the deletion of expired appends sit one level down, in the submenu of the
  // supervisor menu's first item, so that item must keep its place.
  VPopupMenu* utilities = supervisor->at(0)->subMenu();
  ASSERT_TRUE(utilities);

  // How often each command's work ran, whatever it answered.
  auto asked = [&] { return static_cast<int>(dialogs.asked.size()); };
  // boxCount reads through this pointer because each row scripts its own message boxes; the
  // pointer is moved to them for the call and back again afterwards.
  std::vector<ScriptedMessageBoxes::Box>* shown = &boxes.boxes;
  auto boxCount = [&] { return static_cast<int>(shown->size()); };
  auto deletions = [&] { return static_cast<int>(topicWindow->pausesAtDelete.size()); };
  auto expiries = [&] { return static_cast<int>(dialogs.expiryRuns.size()); };
  auto supervisorRuns = [&] { return dialogs.supervisorRuns; };
  // `runs` gives a running total, so a row compares it before and after the call and needs no
  // reset. `item` is the resource id of the menu text, by which the item is found.
  struct Case {
    const char* name;
    std::function<int()> call;
    std::function<int()> runs;
    VPopupMenu* menu;  // null: no frame menu offers it
    std::uint16_t item;
    bool rootWindow;
    bool ran[3];  // ordinary user, moderator, supervisor
  } cases[] = {
      {"New", [&] { return frame->newTopic(); }, asked, frame->topicMenu(), 357, false, {false, false, true}},
      {"Move",
       [&] { return frame->moveTopic(); },
       [&] { return counted.moves; },
       frame->moderatorMenu(),
       401,
       false,
       {false, true, true}},
      {"Rename",
       [&] { return frame->rename(); },
       [&] { return counted.renames; },
       frame->moderatorMenu(),
       402,
       false,
       {false, true, true}},
      {"Delete",
       [&] { return frame->deleteTopic(); },
       boxCount,
       frame->moderatorMenu(),
       403,
       false,
       {false, true, true}},
      {"Delete comments",
       [&] { return frame->deleteAppends(); },
       deletions,
       frame->moderatorMenu(),
       404,
       false,
       {false, true, true}},
      {"Move on the root",
       [&] { return frame->moveTopic(); },
       [&] { return counted.moves; },
       frame->moderatorMenu(),
       401,
       true,
       {false, false, false}},
      {"Rename the root",
       [&] { return frame->rename(); },
       [&] { return counted.renames; },
       frame->moderatorMenu(),
       402,
       true,
       {false, false, true}},
      {"Delete the root",
       [&] { return frame->deleteTopic(); },
       boxCount,
       frame->moderatorMenu(),
       403,
       true,
       {false, false, false}},
      {"Delete comments of the root",
       [&] { return frame->deleteAppends(); },
       deletions,
       frame->moderatorMenu(),
       404,
       true,
       {false, false, false}},
      {"Activity log",
       [&] { return frame->activityLog(); },
       [&] { return counted.logs; },
       utilities,
       406,
       false,
       {false, false, true}},
      {"Delete expired appends",
       [&] { return frame->deleteExpiredAppends(); },
       expiries,
       utilities,
       407,
       false,
       {false, false, true}},
      {"Supervisor options",
       [&] { return frame->supervisorOptions(); },
       supervisorRuns,
       supervisor,
       408,
       false,
       {false, false, true}},
      {"Delete a user",
       [&] { return frame->deleteUser(*bob) ? 1 : 0; },
       boxCount,
       nullptr,
       0,
       false,
       {false, false, true}},
  };
  // The options dialog answers as cancelled, yet supervisorRuns still counts it: what matters here
  // is that the command got as far as the dialog.
  dialogs.supervisorAnswer = false;
  for (Role role : {kOrdinary, kModerator, kSupervisor}) {
    ASSERT_EQ(server->setSupervisorId(VString(role == kSupervisor ? "TESTER" : "SOMEONE")), 0);
    // Both windows get the flag, so the root rows show more than a missing right: moving or
    // deleting the root is refused even to its moderator, and renaming it is left to the
    // supervisor.
    for (TopicWindow* w : {topicWindow, rootWindow}) w->moderator = role == kModerator;
    for (const Case& c : cases) {
      const bool expected = c.ran[role];
      const std::string row = std::string(c.name) + " for role " + std::to_string(role);
      // Menu and command both go by the active window, so it has to be in front before either is
      // tried.
      frame->client()->activate(c.rootWindow ? rootWindow : topicWindow);
      if (c.menu) {
        // Role and active window have changed since the menu was last looked at, so it must be
        // told that it is opening before the state of its items is read.
        c.menu->aboutToOpen();
        bool offered = false;
        for (int i = 0; i < c.menu->count(); ++i) {
          // An item that is absent leaves `offered` false, just like a disabled one. A wrong id
          // therefore shows up only in the rows that expect the command to be offered.
          if (c.menu->at(i)->text().str() == resString(c.item)) offered = c.menu->at(i)->isEnabled();
        }
        EXPECT_EQ(offered, expected) << row << ": the menu";
      }
      // Every question is answered No, every dialog cancelled.
      ScriptedMessageBoxes answers;
      // For the deletions the question itself counts as the run. Answering No keeps Lunch and BOB
      // in place for the rows that follow.
      answers.answer(IDNO);
      // This must come before `before` is read, or the two counts would come from different lists.
      shown = &answers.boxes;
      int before = c.runs();
      int result = c.call();
      EXPECT_EQ(c.runs() > before, expected) << row << ": the call";
      if (!expected) {
        EXPECT_EQ(result, 0) << row;
        // A refusal gives exactly one beep, with the stop icon's sound; a second beep or another
        // sound fails the row.
        EXPECT_EQ(answers.beeps, std::vector<unsigned>{MB_ICONHAND}) << row;
      }
      // `answers` ends with this row, so the pointer must not be left on its boxes.
      shown = &boxes.boxes;
    }
  }
  // Checked once after all rows: a pause left behind by any call, run or refused, would still show
  // here.
  EXPECT_EQ(frame->pauseCount(), 0);
}

}  // namespace
