// Verifies Next Update on a logged-in frame over a real database, with
// doubles of the topic windows: which topic opens (held topics last,
// wrapping round), that the window the user was reading closes behind it
// only while its topic still shows new comments and no unsent comment is
// in it, that the next window opens first, the beep when nothing is left,
// and the timer paused around it all.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "foundation/tstring.h"
#include "store/directory/tdirectory.h"
#include "store/directory/tuser.h"
#include "store/manager/confmanager.h"
#include "store/server/server.h"
#include "tests/frame/framedoubles.h"

namespace {

using namespace frame_test;

// Makes the doubles' windows and notes, for each, what the frame was like
// when it was asked.
class WindowMaker : public TTopicWindowMaker {
 public:
  struct Made {
    std::string topic;
    int pauseCount;
    std::vector<std::string> openBefore;  // the topic windows already open
  };
  TTopicWindow* makeTopicWindow(CTopView& frame, Conference& topic, const VString&, bool, bool, std::int32_t) override {
    Made seen{topic.name().str(), frame.pauseCount(), {}};
    for (TTopicWindow* window : frame.topicWindows()) {
      if (Conference* shown = window->getConference()) seen.openBefore.push_back(shown->name().str());
    }
    made.push_back(seen);
    Conference* shown = &topic;
    if (pollWhileOpening) {
      // The poll may replace the topic's object: it is found again.
      CHandle handle = topic.handle();
      frame.checkUpdates();
      shown = frame.findLoadedConf(handle);
      if (!shown) return nullptr;
    }
    auto* window = new TopicWindow(frame, shown, shown->priority() != 0);
    // As the real window's editor does, its item takes the focus and
    // becomes the current editor while the window opens.
    if (withEditor) {
      editor = std::make_unique<VView>(window, 0, 0, 50, 20);
      frame.setCurrentEditor(static_cast<VObject*>(editor.get()));
    }
    return window;
  }
  std::vector<Made> made;
  bool withEditor = false;
  bool pollWhileOpening = false;
  std::unique_ptr<VView> editor;  // of the last window made, when asked
};

class NextUpdateTest : public FrameOnDatabase {
 protected:
  CTopView::Neighbours neighbours() override {
    CTopView::Neighbours n = FrameOnDatabase::neighbours();
    n.topicWindows = &maker;
    return n;
  }
  void beforeFrame() override {
    ConfManager& m = *server->manager();
    std::unique_ptr<Conference> root = m.getRootConf();
    std::unique_ptr<TUser> tester = server->directory()->findEntry(VString("TESTER"));
    ASSERT_TRUE(tester);
    for (const char* name : {"Lunch", "News", "Sports"}) {
      std::unique_ptr<Conference> topic = m.createConf(VString(name), root.get(), VString("TESTER"));
      ASSERT_TRUE(topic);
      ASSERT_EQ(topic->addMember(*tester), 0);
    }
  }
  Conference* loaded(const std::string& name) {
    for (Conference* topic : frame->loadedConfs()) {
      if (topic->name().str() == name) return topic;
    }
    ADD_FAILURE() << "not loaded: " << name;
    return nullptr;
  }
  std::set<std::string> openTopics() {
    std::set<std::string> names;
    for (TTopicWindow* window : frame->topicWindows()) {
      if (Conference* topic = window->getConference()) names.insert(topic->name().str());
    }
    return names;
  }
  TopicWindow* windowOf(const std::string& name) {
    for (TTopicWindow* window : frame->topicWindows()) {
      Conference* topic = window->getConference();
      if (topic && topic->name().str() == name) return dynamic_cast<TopicWindow*>(window);
    }
    return nullptr;
  }
  // No topic window stays open; every topic is read and released.
  void reset() {
    maker.editor.reset();
    for (TTopicWindow* window : frame->topicWindows()) {
      if (window->getConference()) delete window;
    }
    for (Conference* topic : frame->loadedConfs()) topic->status &= ~(kConfUnread | kConfHeld);
    maker.made.clear();
    boxes.beeps.clear();
  }

  WindowMaker maker;
};

TEST_F(NextUpdateTest, OpensTheNextUpdatedTopicAndClosesTheOneRead) {
  struct Case {
    const char* what;
    std::set<std::string> updated, held;
    std::string active;  // empty: no topic window is open
    bool unsent = false, refusesClose = false;
    std::string opened;  // empty: none
    bool activeCloses = false;
    bool beeps = false;
  };
  const Case cases[] = {
      {"nothing updated", {}, {}, "Lunch", false, false, "", false, true},
      {"without a window the first updated", {"News", "Sports"}, {}, "", false, false, "News", false, false},
      {"a held topic comes last", {"Lunch", "News"}, {"Lunch"}, "", false, false, "News", false, false},
      {"only held topics", {"Lunch"}, {"Lunch"}, "", false, false, "Lunch", false, false},
      {"the updated topic read closes behind", {"Lunch", "Sports"}, {}, "Lunch", false, false, "Sports", true, false},
      {"wraps round to the start", {"Lunch", "Sports"}, {}, "Sports", false, false, "Lunch", true, false},
      {"an unsent comment keeps it open", {"Lunch", "Sports"}, {}, "Lunch", true, false, "Sports", false, false},
      {"a topic not updated stays open", {"Sports"}, {}, "Lunch", false, false, "Sports", false, false},
      {"a window that refuses stays", {"Lunch", "Sports"}, {}, "Lunch", false, true, "Sports", false, false},
      {"the only updated topic is the one read", {"Lunch"}, {}, "Lunch", false, false, "", true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    reset();
    for (const std::string& name : c.updated) loaded(name)->status |= kConfUnread;
    for (const std::string& name : c.held) loaded(name)->status |= kConfHeld;
    if (!c.active.empty()) {
      ASSERT_EQ(frame->openTopic(loaded(c.active), -1, false), 1);
      TopicWindow* active = windowOf(c.active);
      ASSERT_NE(active, nullptr);
      active->modified = c.unsent;
      active->refuseClose = c.refusesClose;
      frame->client()->activate(active);
      maker.made.clear();
    }

    EXPECT_EQ(frame->nextUpdate(), 1);

    if (c.opened.empty()) {
      EXPECT_TRUE(maker.made.empty());
    } else {
      ASSERT_EQ(maker.made.size(), 1u);
      EXPECT_EQ(maker.made[0].topic, c.opened);
      EXPECT_EQ(maker.made[0].pauseCount, 1) << "the timer is paused while it opens";
      if (!c.active.empty()) {
        const std::vector<std::string>& before = maker.made[0].openBefore;
        EXPECT_NE(std::find(before.begin(), before.end(), c.active), before.end()) << "opened before closing";
      }
    }
    std::set<std::string> open = openTopics();
    if (!c.active.empty()) {
      EXPECT_EQ(open.count(c.active) == 0, c.activeCloses) << c.active;
    }
    if (!c.opened.empty()) {
      EXPECT_EQ(open.count(c.opened), 1u) << c.opened;
    }
    EXPECT_EQ(boxes.beeps.size(), c.beeps ? 1u : 0u);
    EXPECT_EQ(frame->pauseCount(), 0);
  }
}

// The current editor takes the focus again after the window behind closed,
// but only where it lies in the window now in front: an item of another
// window would bring that one forward over the topic just opened.
TEST_F(NextUpdateTest, TheFocusGoesBackOnlyInsideTheWindowInFront) {
  frame->showNormal();
  QApplication::setActiveWindow(frame->widget());
  ASSERT_TRUE(QTest::qWaitForWindowActive(frame->widget()));
  for (bool inOpened : {true, false}) {
    SCOPED_TRACE(inOpened ? "the editor of the window opened" : "an item of another window");
    reset();
    ASSERT_EQ(frame->openTopic(loaded("News"), -1, false), 1);
    VView newsItem(windowOf("News"), 0, 0, 50, 20);
    for (const char* name : {"Lunch", "Sports"}) loaded(name)->status |= kConfUnread;
    ASSERT_EQ(frame->openTopic(loaded("Lunch"), -1, false), 1);
    frame->client()->activate(windowOf("Lunch"));
    maker.withEditor = inOpened;
    if (!inOpened) frame->setCurrentEditor(static_cast<VObject*>(&newsItem));

    EXPECT_EQ(frame->nextUpdate(), 1);
    QApplication::processEvents();

    EXPECT_EQ(openTopics(), (std::set<std::string>{"News", "Sports"}));
    EXPECT_EQ(frame->activeTopicWindow(), windowOf("Sports")) << "the topic opened stays in front";
    if (inOpened) {
      EXPECT_EQ(vFocusWindow(), maker.editor.get());
    }
    maker.withEditor = false;
    frame->setCurrentEditor(nullptr);
  }
}

// Opening the next topic may poll, and the poll may take the topic being
// read away (another workstation deleted it) or read every topic afresh (a
// change of the user's groups): Next Update finds the topic again by its
// handle and closes its window only while it is there and still new.
TEST_F(NextUpdateTest, TheTopicReadIsLookedUpAgainAfterThePoll) {
  struct Case {
    const char* what;
    std::function<void()> change;
    bool lunchCloses;
  };
  const Case cases[] = {
      {"every topic read afresh",
       [&] { ASSERT_EQ(server->manager()->logChange(frame->user()->id().first, kLogGroupChange), 0); }, true},
      {"deleted elsewhere",
       [&] {
         std::unique_ptr<Conference> gone = server->manager()->openConfByName(VString("Lunch"));
         ASSERT_TRUE(gone);
         ASSERT_EQ(server->manager()->deleteConf(*gone), 0);
       },
       false},  // last: the topic is gone for good
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    reset();
    maker.pollWhileOpening = true;
    for (const char* name : {"Lunch", "Sports"}) {
      loaded(name)->status |= kConfUnread;
      loaded(name)->unreadCount = 1;  // what a topic read afresh keeps
    }
    ASSERT_EQ(frame->openTopic(loaded("Lunch"), -1, false), 1);
    TopicWindow* lunch = windowOf("Lunch");
    ASSERT_NE(lunch, nullptr);
    frame->client()->activate(lunch);
    c.change();

    EXPECT_EQ(frame->nextUpdate(), 1);

    ASSERT_EQ(maker.made.size(), 2u);
    EXPECT_EQ(maker.made[1].topic, "Sports");
    EXPECT_EQ(openTopics().count("Sports"), 1u);
    EXPECT_EQ(frame->topicWindows().size(), c.lunchCloses ? 1u : 2u);
    EXPECT_TRUE(boxes.beeps.empty());
    maker.pollWhileOpening = false;
  }
}

}  // namespace
