// Verifies that the command table's rules hold however a command is
// reached: in each state of the frame (no window, a window without
// conversation, a topic window, an object active in place) every command
// with a rule is offered by its menu exactly when its key and a script's
// call run it; a greyed command reached another way beeps and runs
// nothing.
#include <gtest/gtest.h>

#include "foundation/tstring.h"
#include "frame/menus/tframemenus.h"
#include "platform/views/kernel/vkeys.h"
#include "platform/views/kernel/vmenu.h"
#include "platform/views/kernel/vnotifier.h"
#include "store/manager/confmanager.h"
#include "store/topics/conference.h"
#include "tests/frame/framedoubles.h"

namespace {

using namespace frame_test;

class CommandTable : public FrameOnDatabase {
 protected:
  void beforeFrame() override {
    std::unique_ptr<Conference> root = server->manager()->getRootConf();
    ASSERT_TRUE(server->manager()->createConf(VString("Lunch"), root.get(), VString("TESTER")));
  }
  Conference* lunch() {
    for (Conference* topic : frame->loadedConfs()) {
      if (topic->name().str() == "Lunch") return topic;
    }
    return nullptr;
  }
  // The menu item bound to the row now, after its menu's state was set.
  VMenuItem* itemOf(const TFrameCommand& row) {
    TFrameMenus& menus = *frame->commandMenus();
    VPopupMenu* menu = menus.menu(row.menu);
    if (!menu) return nullptr;
    menu->aboutToOpen();
    for (int i = 0; i < menu->count(); ++i) {
      if (menus.rowOf(menu->at(i)) == &row) return menu->at(i);
    }
    return nullptr;
  }
};

enum State { kNoWindow, kRootWindow, kTopicWindow, kInPlace };
const char* const kStateNames[] = {"no window", "root window", "topic window", "object in place"};

TEST_F(CommandTable, AGreyedCommandIsRefusedByItsKeyAndByAScript) {
  Conference* topic = lunch();
  ASSERT_NE(topic, nullptr);
  topic->status |= kConfJoined | kConfUnread;
  for (State state : {kNoWindow, kRootWindow, kTopicWindow, kInPlace}) {
    TopicWindow* window = nullptr;
    if (state == kRootWindow) window = new TopicWindow(*frame, frame->loadedConfs()[0], false);
    if (state >= kTopicWindow) window = new TopicWindow(*frame, topic);
    frame->setObjectUIActive(state == kInPlace, false);
    int checked = 0;
    for (const TFrameCommand& row : frameCommands()) {
      if (!row.method || !row.enabled || row.editorFills) continue;
      std::string name = std::string(kStateNames[state]) + ": " + (row.text ? resString(row.text) : "a key");
      VMenuItem* item = itemOf(row);
      // A row without an item of its own (Release) stands in Hold's item
      // only while the topic is held.
      if (!item && row.menu != TFrameMenu::kNone) continue;
      bool offered = item ? item->isEnabled() : commandEnabled(row, frame->menuState());
      if (offered) continue;
      ++checked;
      int saves = window ? window->saves : 0, sends = window ? window->sends : 0;
      boxes.beeps.clear();
      boxes.boxes.clear();
      dialogs.asked.clear();
      if (item) item->choose();
      EXPECT_TRUE(boxes.beeps.empty()) << name << ": a greyed item does nothing";
      int expectedBeeps = 1;
      if (row.key) {
        EXPECT_TRUE(VNotifier::instance().fireAccelerator(row.key)) << name;
        ++expectedBeeps;
      }
      EXPECT_EQ(frame->runCommand(row.method), 0) << name << ": a script's call";
      EXPECT_EQ(boxes.beeps.size(), static_cast<std::size_t>(expectedBeeps)) << name;
      EXPECT_TRUE(boxes.boxes.empty()) << name;
      EXPECT_TRUE(dialogs.asked.empty()) << name;
      if (window) {
        EXPECT_EQ(window->saves, saves) << name;
        EXPECT_EQ(window->sends, sends) << name;
      }
    }
    EXPECT_GT(checked, 0) << kStateNames[state];
    frame->setObjectUIActive(false, false);
    delete window;
  }
}

// What each state offers of the commands whose rules differ between them;
// the supervisor is logged in, the active topic has new comments.
TEST_F(CommandTable, WhatEachStateOffers) {
  Conference* topic = lunch();
  ASSERT_NE(topic, nullptr);
  topic->status |= kConfJoined | kConfUnread;
  struct Row {
    CTopView::Command command;
    bool offered[4];  // by State
  } rows[] = {
      {&CTopView::closeTopic, {false, false, true, true}},    {&CTopView::send, {false, false, true, false}},
      {&CTopView::sendClose, {false, false, true, false}},    {&CTopView::save, {false, false, true, false}},
      {&CTopView::holdTopic, {false, false, true, true}},     {&CTopView::members, {false, true, true, true}},
      {&CTopView::info, {false, true, true, true}},           {&CTopView::moveTopic, {false, false, true, true}},
      {&CTopView::rename, {false, true, true, true}},         {&CTopView::deleteTopic, {false, false, true, true}},
      {&CTopView::deleteAppends, {false, false, true, true}}, {&CTopView::open, {true, true, true, true}},
      {&CTopView::print, {false, false, false, false}},  // no comment editor is current
  };
  for (State state : {kNoWindow, kRootWindow, kTopicWindow, kInPlace}) {
    TopicWindow* window = nullptr;
    if (state == kRootWindow) window = new TopicWindow(*frame, frame->loadedConfs()[0], false);
    if (state >= kTopicWindow) window = new TopicWindow(*frame, topic);
    frame->setObjectUIActive(state == kInPlace, false);
    for (const Row& row : rows) {
      const TFrameCommand* command = findFrameCommand(row.command);
      ASSERT_NE(command, nullptr);
      VMenuItem* item = itemOf(*command);
      ASSERT_NE(item, nullptr) << resString(command->text);
      EXPECT_EQ(item->isEnabled(), row.offered[state]) << kStateNames[state] << ": " << resString(command->text);
    }
    frame->setObjectUIActive(false, false);
    delete window;
  }
}

// The fault the table mends: with an object active in place Save was
// greyed while Ctrl+S still saved.
TEST_F(CommandTable, CtrlSDoesNotSaveWhileSaveIsGreyed) {
  auto* window = new TopicWindow(*frame, lunch());
  window->modified = true;
  frame->setObjectUIActive(true, false);
  boxes.beeps.clear();
  EXPECT_TRUE(VNotifier::instance().fireAccelerator(K_Ctrl | 'S'));
  EXPECT_EQ(window->saves, 0);
  EXPECT_EQ(boxes.beeps.size(), 1u);
  frame->setObjectUIActive(false, false);
  EXPECT_TRUE(VNotifier::instance().fireAccelerator(K_Ctrl | 'S'));
  EXPECT_EQ(window->saves, 1);
  delete window;
}

}  // namespace
