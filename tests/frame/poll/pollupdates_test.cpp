// Verifies the update poll against a real database that a second process,
// the other workstation, changes: new topics and comments reach the user's
// tree, the topic states, the windows and the announcement once; renames,
// moves, deletions, lost access and group changes; the first poll; the
// progress box of a long poll and no poll inside it; servers that are lost
// or unusable; the polling caption.
#include <gtest/gtest.h>

#include <QTest>

#include "foundation/tree.h"
#include "foundation/tstring.h"
#include "frame/tstatusbar.h"
#include "store/directory/tdirectory.h"
#include "store/directory/tuser.h"
#include "store/manager/confmanager.h"
#include "store/records/cuserdata.h"
#include "store/records/cuserquick.h"
#include "store/topics/cappend.h"
#include "store/topics/cinfo.h"
#include "tests/frame/framedoubles.h"
#include "tests/support/child.h"

namespace {

using namespace frame_test;

std::string text(std::uint16_t id) { return resString(id); }

// The samples of one chime: two double-dotted eighths and a dotted
// thirty-second at 180 quarters a minute.
constexpr std::size_t kChimeSamples = 6431 + 6431 + 1378;

// What the other workstation does, in a process of its own on the same
// directory.
class Other {
 public:
  explicit Other(Server& server) : server_(server), m_(*server.manager()) {}
  std::unique_ptr<Conference> topic(const char* name) { return m_.openConfByName(VString(name)); }
  bool create(const char* name, const char* parent = nullptr) {
    std::unique_ptr<Conference> under = parent ? topic(parent) : m_.getRootConf();
    return under && m_.createConf(VString(name), under.get(), VString("OTHER"));
  }
  bool join(const char* name) {
    std::unique_ptr<TUser> user = server_.directory()->findEntry(VString("TESTER"));
    std::unique_ptr<Conference> t = topic(name);
    return user && t && t->addMember(*user) == 0;
  }
  bool comment(const char* name, int n = 1) {
    std::unique_ptr<Conference> t = topic(name);
    for (int i = 0; t && i < n; ++i) {
      auto comment = std::make_unique<CAppend>();
      comment->insertPart(CAppend::kAuthor, std::make_unique<VString>("OTHER"));
      if (t->addAppend(std::move(comment)) <= 0) return false;
    }
    return t != nullptr;
  }
  bool makePrivate(const char* name) {
    std::unique_ptr<Conference> t = topic(name);
    std::unique_ptr<CInfo> info = t ? t->getInfo() : nullptr;
    if (!info) return false;
    info->kind = CInfo::kPrivate;
    return t->putInfo(std::move(info)) == 0;
  }
  ConfManager& manager() { return m_; }
  Server& server() { return server_; }

 private:
  Server& server_;
  ConfManager& m_;
};

class PollTest : public FrameOnDatabase {
 protected:
  void SetUp() override {
    start();
    frame->frameTimer().stop();
    boxes.boxes.clear();
  }
  // Runs the work as the other workstation; true when it all went well.
  bool other(const std::function<bool(Other&)>& work) {
    fs::path config = dir / "QORVCT.CFG";
    Child child([&](int) {
      ScriptedMessageBoxes quiet;
      ServerFunc server(config.string());
      if (server.status() != 0) return 3;
      Other o(server);
      return work(o) ? 0 : 1;
    });
    return child.wait() == 0;
  }
  Conference* loaded(const char* name) {
    for (Conference* topic : frame->loadedConfs()) {
      if (topic->name().str() == name) return topic;
    }
    return nullptr;
  }
  std::string parentOf(const char* name) {
    auto* parent = static_cast<Conference*>(frame->topicTree()->parentItem(loaded(name)));
    return parent ? parent->name().str() : "";
  }
  Conference* home() { return frame->loadedConfs().front(); }

  NotifierClock clock;
};

TEST_F(PollTest, NewTopicsAndCommentsReachTheUserOnce) {
  auto* homeWindow = new TopicWindow(*frame, home(), false);
  ASSERT_TRUE(other([](Other& o) { return o.create("Lunch") && o.create("News") && o.join("Lunch"); }));
  EXPECT_EQ(frame->checkUpdates(), 0);
  ASSERT_TRUE(loaded("Lunch") && loaded("News"));
  EXPECT_TRUE(loaded("Lunch")->status & kConfJoined);
  EXPECT_FALSE(loaded("News")->status & kConfJoined);
  EXPECT_EQ(loaded("News")->order, 32000) << "added while the user is logged in";
  EXPECT_EQ(homeWindow->pictures, (std::vector<std::string>{"Lunch", "News"})) << "the parent's window shows them";
  EXPECT_FALSE(frame->isUpdated());

  auto* lunchWindow = new TopicWindow(*frame, loaded("Lunch"));
  auto* newsWindow = new TopicWindow(*frame, loaded("News"));
  ASSERT_TRUE(other([](Other& o) { return o.comment("Lunch", 3) && o.comment("News"); }));
  EXPECT_EQ(frame->checkUpdates(), 1);
  EXPECT_EQ(loaded("Lunch")->unreadCount, 3);
  EXPECT_TRUE(loaded("Lunch")->status & kConfUnread);
  EXPECT_EQ(loaded("News")->unreadCount, 0) << "not joined";
  EXPECT_TRUE(frame->isUpdated());
  EXPECT_EQ(frame->title().str(), text(322) + text(328));
  EXPECT_EQ(frame->statusBar()->countBox()->text().str(), "1 " + text(475));
  EXPECT_EQ(sound.samples.size(), kChimeSamples) << "one chime for three comments";
  EXPECT_EQ(lunchWindow->updatedMarks, (std::vector<bool>{true, true, true}));
  EXPECT_EQ(lunchWindow->flashedWhenMarked, (std::vector<bool>{true, true, true}));
  EXPECT_FALSE(lunchWindow->isFlashed()) << "flashed back";
  EXPECT_EQ(lunchWindow->conversationUpdates, (std::vector<bool>{false, false, false}));
  EXPECT_TRUE(newsWindow->updatedMarks.empty());
  EXPECT_EQ(newsWindow->conversationUpdates, std::vector<bool>{false}) << "its window reloads all the same";

  EXPECT_EQ(frame->checkUpdates(), 0);
  EXPECT_EQ(loaded("Lunch")->unreadCount, 3) << "nothing counted twice";
  EXPECT_EQ(sound.samples.size(), kChimeSamples);

  ASSERT_TRUE(other([](Other& o) { return o.topic("Lunch")->deleteAppends(1, 1) == 0; }));
  EXPECT_EQ(frame->checkUpdates(), 0);
  EXPECT_EQ(lunchWindow->conversationUpdates.back(), true) << "a changed comment forces the reload";
  EXPECT_EQ(loaded("Lunch")->unreadCount, 3);
}

TEST_F(PollTest, RenamesMovesDeletionsAndLostAccess) {
  ASSERT_TRUE(other([](Other& o) { return o.create("Lunch") && o.create("News") && o.create("Soup", "Lunch"); }));
  frame->checkUpdates();
  ASSERT_TRUE(loaded("Soup"));
  auto* newsWindow = new TopicWindow(*frame, loaded("News"));

  ASSERT_TRUE(other([](Other& o) { return o.manager().renameConf(*o.topic("News"), VString("Headlines")) == 0; }));
  frame->checkUpdates();
  ASSERT_TRUE(loaded("Headlines"));
  EXPECT_EQ(newsWindow->changes, std::vector<std::string>{"Headlines"});
  EXPECT_EQ(newsWindow->getConference(), loaded("Headlines"));

  ASSERT_TRUE(other([](Other& o) { return o.manager().moveConf(*o.topic("Headlines"), *o.topic("Lunch")) == 0; }));
  frame->checkUpdates();
  EXPECT_EQ(parentOf("Headlines"), "Lunch");

  ASSERT_TRUE(other([](Other& o) { return o.manager().deleteConf(*o.topic("Soup")) == 0; }));
  frame->checkUpdates();
  EXPECT_EQ(loaded("Soup"), nullptr);
  EXPECT_EQ(frame->topicTree()->allItems()->count(), 4u) << "the root, HOME, Lunch, Headlines";

  newsWindow->refreshes.clear();
  ASSERT_TRUE(other([](Other& o) { return o.makePrivate("Headlines"); }));
  frame->checkUpdates();
  EXPECT_EQ(loaded("Headlines"), nullptr) << "no longer open to the user";
  EXPECT_EQ(newsWindow->getConference(), nullptr);
  EXPECT_FALSE(newsWindow->refreshes.empty()) << "the windows were refreshed";

  // A private topic made elsewhere stays out until the user joins it.
  ASSERT_TRUE(other([](Other& o) { return o.create("Secret") && o.makePrivate("Secret"); }));
  frame->checkUpdates();
  EXPECT_EQ(loaded("Secret"), nullptr);
  ASSERT_TRUE(other([](Other& o) { return o.join("Secret"); }));
  frame->checkUpdates();
  ASSERT_NE(loaded("Secret"), nullptr);
  EXPECT_TRUE(loaded("Secret")->status & kConfJoined);
  EXPECT_TRUE(boxes.boxes.empty());
}

// A group change of the user rebuilds the tree from the store; the topics
// keep what the user's state said of them.
TEST_F(PollTest, AGroupChangeOfTheUserResynchronisesAndKeepsTheStates) {
  ASSERT_TRUE(other([](Other& o) { return o.create("Lunch") && o.join("Lunch") && o.comment("Lunch", 2); }));
  frame->checkUpdates();
  ASSERT_EQ(loaded("Lunch")->unreadCount, 2);
  loaded("Lunch")->status |= kConfHeld;
  loaded("Lunch")->order = 7;
  auto* window = new TopicWindow(*frame, loaded("Lunch"));
  THandle tester = frame->user()->id();

  ASSERT_TRUE(other([&](Other& o) { return o.manager().logChange(tester.first + 1000, kLogGroupChange) == 0; }));
  frame->checkUpdates();
  EXPECT_TRUE(window->refreshes.empty()) << "someone else's group change";

  ASSERT_TRUE(other([&](Other& o) {
    return o.create("Cakes") && o.manager().logChange(tester.first, kLogGroupChange) == 0;
  }));
  frame->checkUpdates();
  EXPECT_EQ(window->refreshes, std::vector<bool>{true}) << "the conversations reload";
  Conference* lunch = loaded("Lunch");
  ASSERT_NE(lunch, nullptr);
  EXPECT_EQ(window->getConference(), lunch);
  EXPECT_EQ(lunch->unreadCount, 2);
  EXPECT_TRUE(lunch->status & kConfUnread);
  EXPECT_TRUE(lunch->status & kConfHeld);
  EXPECT_TRUE(lunch->status & kConfJoined);
  EXPECT_EQ(lunch->order, 7);
  EXPECT_NE(loaded("Cakes"), nullptr);
  EXPECT_EQ(frame->title().str(), text(322) + text(328)) << "the caption after the wait";
}

// A user's first poll of a server notes where its log ends; what comes
// after is reported by the next poll.
TEST_F(PollTest, TheFirstPollOnlyNotesWhereTheLogEnds) {
  ASSERT_TRUE(other([](Other& o) { return o.create("Lunch") && o.join("Lunch"); }));
  frame->checkUpdates();
  frame->userRecord()->setQuickPart(std::make_unique<CUserQuick>(*frame->user()));
  ASSERT_TRUE(other([](Other& o) { return o.comment("Lunch", 2); }));
  EXPECT_EQ(frame->checkUpdates(), 0);
  EXPECT_EQ(loaded("Lunch")->unreadCount, 0);
  EXPECT_EQ(frame->userRecord()->getLastRead(server->getServerId().view()), server->manager()->lastLogSeqno());
  ASSERT_TRUE(other([](Other& o) { return o.comment("Lunch"); }));
  EXPECT_EQ(frame->checkUpdates(), 1);
  EXPECT_EQ(loaded("Lunch")->unreadCount, 1);
}

// A poll longer than five seconds shows its progress; a poll asked for
// inside it does not run, and nothing is counted twice.
TEST_F(PollTest, ALongPollShowsItsProgressAndNoPollRunsInsideIt) {
  ASSERT_TRUE(other([](Other& o) { return o.create("Lunch") && o.join("Lunch"); }));
  frame->checkUpdates();
  ASSERT_TRUE(other([](Other& o) { return o.comment("Lunch", 4); }));
  dialogs.log.percents.clear();
  dialogs.log.progressTexts.clear();
  int inside = -1;
  dialogs.log.onPercent = [&](int) {
    inside = frame->checkUpdates();
    frame->timerTick();
  };
  clock.step = 2000;  // each look at the clock is two seconds later
  EXPECT_EQ(frame->checkUpdates(), 1);
  clock.step = 0;
  EXPECT_EQ(inside, 0);
  EXPECT_EQ(loaded("Lunch")->unreadCount, 4);
  ASSERT_FALSE(dialogs.log.progressTexts.empty());
  EXPECT_EQ(dialogs.log.progressTexts.front(), text(522));
  EXPECT_EQ(dialogs.log.percents.back(), 100);
  EXPECT_EQ(dialogs.log.progressOpen, 0);
  EXPECT_TRUE(frame->timerState().flags & TTimerState::kPollOwed) << "the poll asked for inside is owed";
  dialogs.log.onPercent = nullptr;
  EXPECT_EQ(frame->checkUpdates(), 0);
  EXPECT_EQ(loaded("Lunch")->unreadCount, 4);
}

TEST_F(PollTest, AnUnusableServerIsSkippedAndALostOneReportedOnce) {
  ASSERT_TRUE(other([](Other& o) { return o.create("Lunch") && o.join("Lunch"); }));
  frame->checkUpdates();
  fs::rename(dir / "QORVCT.CFG", dir / "QORVCT.OFF");
  EXPECT_EQ(frame->checkUpdates(), 0);
  EXPECT_EQ(frame->checkUpdates(), 0);
  fs::rename(dir / "QORVCT.OFF", dir / "QORVCT.CFG");
  ASSERT_EQ(boxTexts(), std::vector<std::string>{text(2556)}) << "one message";
  EXPECT_TRUE(frame->isSuspended());
  ASSERT_TRUE(other([](Other& o) { return o.comment("Lunch"); }));
  EXPECT_EQ(frame->checkUpdates(), 0) << "an unusable database is skipped";
  EXPECT_EQ(loaded("Lunch")->unreadCount, 0);
  EXPECT_EQ(boxTexts().size(), 1u);
}

TEST_F(PollTest, ThePollingCaption) {
  ASSERT_TRUE(other([](Other& o) { return o.create("Lunch") && o.join("Lunch"); }));
  frame->checkUpdates();
  auto* window = new TopicWindow(*frame, loaded("Lunch"));
  std::vector<std::string> during;
  window->onUpdate = [&] { during.push_back(frame->title().str()); };
  ASSERT_TRUE(other([](Other& o) { return o.comment("Lunch"); }));
  frame->checkUpdates();
  EXPECT_TRUE(frame->isAvailable(static_cast<CTopView::Command>(&CTopViewSub::togglePollCaption)));
  EXPECT_EQ(frame->togglePollCaption(), 1);
  ASSERT_TRUE(other([](Other& o) { return o.comment("Lunch"); }));
  frame->checkUpdates();
  EXPECT_EQ(during, (std::vector<std::string>{text(322), text(8040)}));
  EXPECT_EQ(frame->title().str(), text(322) + text(328)) << "restored afterwards";
  frame->togglePollCaption();
  EXPECT_FALSE(frame->pollCaption());
}

}  // namespace
