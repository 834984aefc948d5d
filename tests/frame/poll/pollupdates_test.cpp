// Verifies the update poll against a real database that a second process,
// the other workstation, changes: new topics and comments reach the user's
// tree, the topic states, the windows and the announcement once; renames,
// moves, deletions, lost access and group changes; the first poll; the
// progress box of a long poll and no poll inside it; servers that are lost
// or unusable; the polling caption.
#include <gtest/gtest.h>

#include <QTest>
#include <QTimer>

#include "foundation/tree.h"
#include "foundation/tstring.h"
#include "frame/tstatusbar.h"
#include "platform/views/kernel/vkeys.h"
#include "platform/views/kernel/vnotifier.h"
#include "store/directory/tdirectory.h"
#include "store/directory/tuser.h"
#include "store/manager/confmanager.h"
#include "store/records/cuserdata.h"
#include "store/records/conflog.h"
#include "store/records/cuserquick.h"
#include "store/topics/cappend.h"
#include "store/topics/cinfo.h"
#include "tests/frame/framedoubles.h"
#include "tests/support/child.h"

namespace {

using namespace frame_test;

// Captions and messages are compared through their resource ids, so the expectations follow the
// resource text and hold no copies of it.
std::string text(std::uint16_t id) { return resString(id); }

// The samples of one chime: two double-dotted eighths and a dotted
// thirty-second at 180 quarters a minute.
constexpr std::size_t kChimeSamples = 6431 + 6431 + 1378;

// What the other workstation does, in a process of its own on the same
// directory.
class Other {
 public:
  // Keeps references to the server and its manager, so the server has to outlive this object.
  explicit Other(Server& server) : server_(server), m_(*server.manager()) {}
  std::unique_ptr<Conference> topic(const char* name) { return m_.openConfByName(VString(name)); }
  // Without a parent the topic goes under the root; with one that cannot be opened the result is
  // false and nothing is created. The topic is made in the name of OTHER, so the user under test
  // is no member until join is called.
  bool create(const char* name, const char* parent = nullptr) {
    std::unique_ptr<Conference> under = parent ? topic(parent) : m_.getRootConf();
    return under && m_.createConf(VString(name), under.get(), VString("OTHER"));
  }
  // Makes TESTER, the user logged in at the frame, a member; addMember reports success as 0.
  bool join(const char* name) {
    std::unique_ptr<TUser> user = server_.directory()->findEntry(VString("TESTER"));
    std::unique_ptr<Conference> t = topic(name);
    return user && t && t->addMember(*user) == 0;
  }
  // Adds n comments one after the other and gives up at the first that addAppend does not answer
  // with a positive number, so a false result may still leave some comments stored. A topic that
  // cannot be opened skips the loop and gives false.
  bool comment(const char* name, int n = 1) {
    std::unique_ptr<Conference> t = topic(name);
    for (int i = 0; t && i < n; ++i) {
      auto comment = std::make_unique<CAppend>();
      comment->insertPart(CAppend::kAuthor, std::make_unique<VString>("OTHER"));
      if (t->addAppend(std::move(comment)) <= 0) return false;
    }
    return t != nullptr;
  }
  // Reads the topic's information, changes its kind and writes it back; the topic stays where it
  // is and keeps its members. Whoever is not a member loses access by this.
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

// The tests alternate between other(), which changes the database, and checkUpdates(), which must
// bring the frame up to date. Between the two the frame still shows the old state, which some
// tests use on purpose.
class PollTest : public FrameOnDatabase {
 protected:
  // The frame is started and its timer stopped at once, so that a poll runs when a test asks for
  // it and not in between. Boxes shown during the start are dropped, which lets the tests compare
  // the whole list.
  void SetUp() override {
    start();
    frame->frameTimer().stop();
    boxes.boxes.clear();
  }
  // Runs the work as the other workstation; true when it all went well.
  bool other(const std::function<bool(Other&)>& work) {
    // The path is taken before the child starts; the child opens a server of its own on it instead
    // of sharing the frame's. Nothing but the exit code comes back: 0 for success, 1 when the work
    // returned false, 3 when the server could not be opened. Variables that the work changes in
    // the child keep their old values here.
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
  // Finds a topic in the frame by its present name, null when it is not loaded. The tests look it
  // up again after a poll instead of keeping the pointer, because a poll can remove topics or
  // rebuild the whole tree.
  Conference* loaded(const char* name) {
    for (Conference* topic : frame->loadedConfs()) {
      if (topic->name().str() == name) return topic;
    }
    return nullptr;
  }
  // Meant for a topic that is loaded, since the lookup's result goes to the tree as it is; an
  // empty string means that the topic has no parent there.
  std::string parentOf(const char* name) {
    auto* parent = static_cast<Conference*>(frame->topicTree()->parentItem(loaded(name)));
    return parent ? parent->name().str() : "";
  }
  // HOME comes first among the loaded topics and is there before another topic is made.
  Conference* home() { return frame->loadedConfs().front(); }

  NotifierClock clock;
};

// Lunch is joined and News is not, and both get comments, so every effect can be compared between
// the two: Lunch is counted, marked and announced, while for News just the open window reloads.
TEST_F(PollTest, NewTopicsAndCommentsReachTheUserOnce) {
  auto* homeWindow = new TopicWindow(*frame, home(), false);
  ASSERT_TRUE(other([](Other& o) { return o.create("Lunch") && o.create("News") && o.join("Lunch"); }));
  // New topics alone are no news to announce: the result is 0 and the frame is not marked as
  // updated.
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
  // The result is 1 although four comments came in, so it does not count comments.
  EXPECT_EQ(frame->checkUpdates(), 1);
  EXPECT_EQ(loaded("Lunch")->unreadCount, 3);
  EXPECT_TRUE(loaded("Lunch")->status & kConfUnread);
  EXPECT_EQ(loaded("News")->unreadCount, 0) << "not joined";
  EXPECT_TRUE(frame->isUpdated());
  // Text 328 is added behind the plain caption, text 322, while there is something new.
  EXPECT_EQ(frame->title().str(), text(322) + text(328));
  // The status bar counts the topic, not its three comments.
  EXPECT_EQ(frame->statusBar()->countBox()->text().str(), "1 " + text(475));
  // The samples add up over the whole test, 6431 + 6431 + 1378 = 14240 for a chime. The total
  // therefore also shows that the first poll, which brought the new topics, made no sound.
  EXPECT_EQ(sound.samples.size(), kChimeSamples) << "one chime for three comments";
  EXPECT_EQ(lunchWindow->updatedMarks, (std::vector<bool>{true, true, true}));
  EXPECT_EQ(lunchWindow->flashedWhenMarked, (std::vector<bool>{true, true, true}));
  EXPECT_FALSE(lunchWindow->isFlashed()) << "flashed back";
  // One reload for each of the three comments, none of them forced; compare the deletion at the
  // end of this test, which does force it.
  EXPECT_EQ(lunchWindow->conversationUpdates, (std::vector<bool>{false, false, false}));
  EXPECT_TRUE(newsWindow->updatedMarks.empty());
  EXPECT_EQ(newsWindow->conversationUpdates, std::vector<bool>{false}) << "its window reloads all the same";

  EXPECT_EQ(frame->checkUpdates(), 0);
  EXPECT_EQ(loaded("Lunch")->unreadCount, 3) << "nothing counted twice";
  // Still the length of a single chime, so the poll without news stayed silent.
  EXPECT_EQ(sound.samples.size(), kChimeSamples);

  // A deletion is logged as a change of comments and not as a new one. The window must reload, yet
  // the unread count stays at 3 because such a record does not touch it.
  ASSERT_TRUE(other([](Other& o) { return o.topic("Lunch")->deleteAppends(1, 1) == 0; }));
  EXPECT_EQ(frame->checkUpdates(), 0);
  EXPECT_EQ(lunchWindow->conversationUpdates.back(), true) << "a changed comment forces the reload";
  EXPECT_EQ(loaded("Lunch")->unreadCount, 3);
}

// One window is opened on News and followed through the rename, the move and the loss of access,
// to show that it keeps pointing to the right topic until there is none left to show.
TEST_F(PollTest, RenamesMovesDeletionsAndLostAccess) {
  ASSERT_TRUE(other([](Other& o) { return o.create("Lunch") && o.create("News") && o.create("Soup", "Lunch"); }));
  frame->checkUpdates();
  ASSERT_TRUE(loaded("Soup"));
  auto* newsWindow = new TopicWindow(*frame, loaded("News"));

  ASSERT_TRUE(other([](Other& o) { return o.manager().renameConf(*o.topic("News"), VString("Headlines")) == 0; }));
  frame->checkUpdates();
  ASSERT_TRUE(loaded("Headlines"));
  EXPECT_EQ(newsWindow->changes, std::vector<std::string>{"Headlines"});
  // The window has to follow the topic itself, not the name it was opened with.
  EXPECT_EQ(newsWindow->getConference(), loaded("Headlines"));

  ASSERT_TRUE(other([](Other& o) { return o.manager().moveConf(*o.topic("Headlines"), *o.topic("Lunch")) == 0; }));
  frame->checkUpdates();
  EXPECT_EQ(parentOf("Headlines"), "Lunch");

  ASSERT_TRUE(other([](Other& o) { return o.manager().deleteConf(*o.topic("Soup")) == 0; }));
  frame->checkUpdates();
  EXPECT_EQ(loaded("Soup"), nullptr);
  EXPECT_EQ(frame->topicTree()->allItems()->count(), 4u) << "the root, HOME, Lunch, Headlines";

  // The move and the deletion above have refreshed the windows too, so the list is emptied to let
  // the check below speak for the lost access alone.
  newsWindow->refreshes.clear();
  // TESTER never joined this topic and could open it just because it was public; once private it
  // has to leave the tree.
  ASSERT_TRUE(other([](Other& o) { return o.makePrivate("Headlines"); }));
  frame->checkUpdates();
  EXPECT_EQ(loaded("Headlines"), nullptr) << "no longer open to the user";
  // The window outlives its topic and must let go of it, or it would point to a conference that is
  // no longer loaded.
  EXPECT_EQ(newsWindow->getConference(), nullptr);
  EXPECT_FALSE(newsWindow->refreshes.empty()) << "the windows were refreshed";

  // A private topic made elsewhere stays out until the user joins it.
  ASSERT_TRUE(other([](Other& o) { return o.create("Secret") && o.makePrivate("Secret"); }));
  // The topic is already private when the poll reads the record of its creation, so access is
  // decided by the present state of the store.
  frame->checkUpdates();
  EXPECT_EQ(loaded("Secret"), nullptr);
  // The record of the creation has been read by now; it is the change of members that has to load
  // the topic.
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
  // Held and the order are set on the loaded topic by hand, so they are lost unless the rebuild
  // carries them over.
  loaded("Lunch")->status |= kConfHeld;
  loaded("Lunch")->order = 7;
  auto* window = new TopicWindow(*frame, loaded("Lunch"));
  THandle tester = frame->user()->id();

  // A group record carries the first half of the user's handle. A number 1000 higher belongs to
  // someone else and must leave the windows alone.
  ASSERT_TRUE(other([&](Other& o) { return o.manager().logChange(tester.first + 1000, kLogGroupChange) == 0; }));
  frame->checkUpdates();
  EXPECT_TRUE(window->refreshes.empty()) << "someone else's group change";

  ASSERT_TRUE(
      other([&](Other& o) { return o.create("Cakes") && o.manager().logChange(tester.first, kLogGroupChange) == 0; }));
  frame->checkUpdates();
  // One poll reads both the new topic and the group change, yet the windows are refreshed a single
  // time.
  EXPECT_EQ(window->refreshes, std::vector<bool>{true}) << "the conversations reload";
  // The rebuild may put another object in the place of the old one, so the topic is looked up
  // again and the window must hold the same object as the tree.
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

// Each kind of record and the follow-up it asks for: 1 refresh the
// windows, 2 re-synchronise, 4 new comments.
TEST_F(PollTest, WhatEachRecordAsksFor) {
  // The changes are made through the frame's own manager, and the records are built by hand and
  // passed straight to databaseMessage. This shows the answer to one record at a time, which a
  // whole poll would hide.
  ConfManager& m = *server->manager();
  std::unique_ptr<Conference> root = m.getRootConf();
  auto make = [&](const char* name, bool priv = false) {
    std::unique_ptr<Conference> t = m.createConf(VString(name), root.get(), VString("OTHER"));
    if (priv) {
      std::unique_ptr<CInfo> info = t->getInfo();
      info->kind = CInfo::kPrivate;
      t->putInfo(std::move(info));
    }
    return t;
  };
  // Lunch is joined, News is open but not joined, Secret is closed to the user, Cakes will be
  // closed later and Gone will be dropped.
  std::unique_ptr<Conference> lunch = make("Lunch"), news = make("News"), secret = make("Secret", true),
                              cakes = make("Cakes"), gone = make("Gone");
  ASSERT_EQ(lunch->addMember(*frame->user()), 0);
  // Loads the four open topics and uses up the records that making them has written.
  frame->checkUpdates();
  ASSERT_TRUE(loaded("Lunch") && loaded("News") && loaded("Cakes") && loaded("Gone") && !loaded("Secret"));
  const THandle self = frame->user()->id();
  // The cases build on each other and must stay in this order: News is joined, left, moved below
  // Lunch and then renamed, and Cakes, once closed, serves as the topic that is not loaded. The
  // result adds up the follow-ups, so 3 asks for a refresh and a re-synchronisation.
  struct Case {
    const char* name;
    std::function<void()> before;
    std::int16_t type;
    // The number of a topic, or for a group change the first half of a user's handle; 0 with an
    // Add stands for a topic made just before the call.
    std::int32_t id;
    int result;
    std::function<bool()> after;
  } cases[] = {
      {"Add of a topic the user may open", [] {}, kLogAdd, 0, 0, [] { return true; }},
      {"Add of a private topic", [] {}, kLogAdd, secret->number(), 0, [&] { return !loaded("Secret"); }},
      {"MbrChange joining the private topic", [&] { secret->addMember(*frame->user()); }, kLogMemberChange,
       secret->number(), 0, [&] { return loaded("Secret") && (loaded("Secret")->status & kConfJoined); }},
      {"MbrChange joining a loaded topic", [&] { news->addMember(*frame->user()); }, kLogMemberChange, news->number(),
       0, [&] { return loaded("News")->status & kConfJoined; }},
      {"MbrChange with Joined Only",
       [&] {
         // With Joined Only on, leaving a topic changes what the windows show, hence the result 1
         // where joining before gave 0. The option stays on for the cases that follow.
         frame->userRecord()->setFrameOption(true);
         news->removeMember(self);
       },
       kLogMemberChange, news->number(), 1, [&] { return !(loaded("News")->status & kConfJoined); }},
      {"MbrChange that changes nothing", [] {}, kLogMemberChange, news->number(), 0, [] { return true; }},
      {"InfoChange of an open topic",
       [&] {
         cakes->addMember(*frame->user());
         std::unique_ptr<CInfo> info = cakes->getInfo();
         info->kind = CInfo::kChat;
         cakes->putInfo(std::move(info));
       },
       kLogInfoChange, cakes->number(), 0, [&] { return loaded("Cakes")->kind == CInfo::kChat; }},
      {"InfoChange that closes a topic",
       [&] {
         // The membership has to go as well, because a member may still open a private topic, as
         // the case of Secret shows.
         cakes->removeMember(self);
         std::unique_ptr<CInfo> info = cakes->getInfo();
         info->kind = CInfo::kPrivate;
         cakes->putInfo(std::move(info));
       },
       kLogInfoChange, cakes->number(), 1, [&] { return !loaded("Cakes"); }},
      {"Delete of a topic not loaded", [] {}, kLogDelete, cakes->number(), 3, [] { return true; }},
      {"Delete of a loaded topic", [] {}, kLogDelete, gone->number(), 1, [&] { return !loaded("Gone"); }},
      {"Move of a loaded topic", [&] { m.moveConf(*news, *lunch); }, kLogMove, news->number(), 1,
       [&] { return parentOf("News") == "Lunch"; }},
      {"Move of a topic not loaded", [] {}, kLogMove, cakes->number(), 0, [] { return true; }},
      {"Rename", [&] { m.renameConf(*news, VString("Headlines")); }, kLogRename, news->number(), 0,
       [&] { return loaded("Headlines") != nullptr; }},
      {"Append to a joined topic", [] {}, kLogAppend, lunch->number(), 4,
       [&] { return loaded("Lunch")->unreadCount == 1; }},
      {"Append to a topic not joined", [] {}, kLogAppend, news->number(), 0,
       [&] { return loaded("Headlines")->unreadCount == 0; }},
      {"AppendChange", [] {}, kLogAppendChange, lunch->number(), 0, [&] { return loaded("Lunch")->unreadCount == 1; }},
      {"GroupChange of the user", [] {}, kLogGroupChange, self.first, 3, [] { return true; }},
      {"GroupChange of someone else", [] {}, kLogGroupChange, self.first + 1, 0, [] { return true; }},
      {"a record of a topic that is no more", [] {}, kLogAppend, 99999, 0, [] { return true; }},
      {"Initial", [] {}, kLogInitial, lunch->number(), 0, [] { return true; }},
      {"StartSeqno", [] {}, kLogStartSeqno, lunch->number(), 0, [] { return true; }},
      {"an unknown type", [] {}, 11, lunch->number(), 0, [] { return true; }},
  };
  for (const Case& c : cases) {
    c.before();
    std::int32_t id = c.id;
    std::unique_ptr<Conference> fresh;
    // Made here and not with the others, since the poll above would have loaded it already and the
    // Add would have nothing to do.
    if (c.type == kLogAdd && id == 0) {
      fresh = make("Fresh");
      id = fresh->number();
    }
    // The changes made by the cases write records of their own, but no poll runs in this loop, so
    // they do not disturb the result.
    EXPECT_EQ(frame->databaseMessage(ConfLog(c.type, id, 0), *server), c.result) << c.name;
    EXPECT_TRUE(c.after()) << c.name;
    if (fresh) {
      EXPECT_NE(loaded("Fresh"), nullptr) << c.name;
    }
  }
}

// The login polls from where the user's last session left off, announces
// what came meanwhile once, and starts the timer.
TEST_F(PollTest, TheLoginPollsOnceAndStartsTheTimer) {
  ASSERT_TRUE(other([](Other& o) { return o.create("Lunch") && o.join("Lunch"); }));
  // Loads Lunch and moves the user's place in the log past its creation; the three comments made
  // next are what the login has to find.
  frame->checkUpdates();
  ASSERT_TRUE(other([](Other& o) { return o.comment("Lunch", 3); }));
  dialogs.logins = {Dialogs::Login{"TESTER", ""}};
  NetworkUser nobody{""};
  sound.samples.clear();
  ASSERT_EQ(frame->relogin(), 1);
  // The login loads the topics again, so the pointer is fetched anew.
  ASSERT_NE(loaded("Lunch"), nullptr);
  EXPECT_EQ(loaded("Lunch")->unreadCount, 3);
  EXPECT_TRUE(frame->isUpdated());
  EXPECT_EQ(sound.samples.size(), kChimeSamples) << "announced once";
  // SetUp stopped this timer, so it runs now because the login started it.
  EXPECT_TRUE(frame->frameTimer().isRunning());
  EXPECT_EQ(frame->frameTimer().period(), 500);
  EXPECT_FALSE(frame->isInLogin());
  frame->frameTimer().stop();
}

// A user's first poll of a server notes where its log ends; what comes
// after is reported by the next poll.
TEST_F(PollTest, TheFirstPollOnlyNotesWhereTheLogEnds) {
  ASSERT_TRUE(other([](Other& o) { return o.create("Lunch") && o.join("Lunch"); }));
  frame->checkUpdates();
  // A fresh quick part holds no place in the log for this server, which makes the user look like
  // one who has never polled it.
  frame->userRecord()->setQuickPart(std::make_unique<CUserQuick>(*frame->user()));
  ASSERT_TRUE(other([](Other& o) { return o.comment("Lunch", 2); }));
  EXPECT_EQ(frame->checkUpdates(), 0);
  EXPECT_EQ(loaded("Lunch")->unreadCount, 0);
  // The place noted is the end of the log, so the two comments before it are passed over for good:
  // the next comment gives a count of 1, not 3.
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
  // Starts at -1 so that the 0 expected below proves that the callback ran and that the inner poll
  // returned without work.
  int inside = -1;
  // Called while the poll is at work; it asks for another poll in both ways, directly and through
  // the timer's tick.
  dialogs.log.onPercent = [&](int) {
    inside = frame->checkUpdates();
    frame->timerTick();
  };
  clock.step = 2000;  // each look at the clock is two seconds later
  EXPECT_EQ(frame->checkUpdates(), 1);
  // The clock stands still again, so the poll at the end of the test is a short one.
  clock.step = 0;
  EXPECT_EQ(inside, 0);
  EXPECT_EQ(loaded("Lunch")->unreadCount, 4);
  ASSERT_FALSE(dialogs.log.progressTexts.empty());
  EXPECT_EQ(dialogs.log.progressTexts.front(), text(522));
  EXPECT_EQ(dialogs.log.percents.back(), 100);
  // Every progress box that was opened has been closed again.
  EXPECT_EQ(dialogs.log.progressOpen, 0);
  EXPECT_TRUE(frame->timerState().flags & TTimerState::kPollOwed) << "the poll asked for inside is owed";
  // The callback refers to a local variable and would ask for polls again, so it is removed before
  // the next one.
  dialogs.log.onPercent = nullptr;
  EXPECT_EQ(frame->checkUpdates(), 0);
  EXPECT_EQ(loaded("Lunch")->unreadCount, 4);
}

// A state update lets messages through; a poll there may delete the very
// topic it works on, which is then left alone rather than used.
TEST_F(PollTest, ATopicThatAPollDeletesIsNotUsedAfterwards) {
  ASSERT_TRUE(other([](Other& o) { return o.create("Lunch") && o.join("Lunch") && o.create("News"); }));
  frame->checkUpdates();
  // The topics are gone from the store but still loaded, as no poll has run since.
  ASSERT_TRUE(other([](Other& o) {
    return o.manager().deleteConf(*o.topic("Lunch")) == 0 && o.manager().deleteConf(*o.topic("News")) == 0;
  }));
  // A timer of zero length fires when messages are next let through, which here happens inside the
  // frame's call that follows. Without that the topic would still be loaded at the check.
  auto pollSoon = [&] { QTimer::singleShot(0, [&] { frame->checkUpdates(); }); };
  pollSoon();
  // The topic handed over is the one that the poll removes while this call is under way.
  frame->updateConfState(loaded("Lunch"), true);
  EXPECT_EQ(loaded("Lunch"), nullptr);
  ASSERT_TRUE(other([](Other& o) { return o.create("Cakes") && o.join("Cakes"); }));
  frame->checkUpdates();
  ASSERT_TRUE(other([](Other& o) { return o.manager().deleteConf(*o.topic("Cakes")) == 0; }));
  pollSoon();
  // The same for the walk over all topics, where Cakes disappears during the walk.
  frame->refreshConfStates(nullptr, nullptr, false);
  EXPECT_EQ(loaded("Cakes"), nullptr);
  // The root is not among the loaded topics, unlike in the count of the tree's items.
  EXPECT_EQ(frame->loadedConfs().size(), 1u) << "HOME alone";
}

TEST_F(PollTest, AnUnusableServerIsSkippedAndALostOneReportedOnce) {
  ASSERT_TRUE(other([](Other& o) { return o.create("Lunch") && o.join("Lunch"); }));
  frame->checkUpdates();
  // Taking the configuration file away makes the server look lost, while the database itself stays
  // whole. Two polls follow, because the second must not repeat the message.
  fs::rename(dir / "QORVCT.CFG", dir / "QORVCT.OFF");
  EXPECT_EQ(frame->checkUpdates(), 0);
  EXPECT_EQ(frame->checkUpdates(), 0);
  // Put back before the other workstation works again, since it opens the server by this very
  // file.
  fs::rename(dir / "QORVCT.OFF", dir / "QORVCT.CFG");
  ASSERT_EQ(boxTexts(), std::vector<std::string>{text(2556)}) << "one message";
  EXPECT_TRUE(frame->isSuspended());
  ASSERT_TRUE(other([](Other& o) { return o.comment("Lunch"); }));
  // The file is back and the comment is stored, but the server stays marked as unusable, so the
  // poll neither counts the comment nor reports the loss again.
  EXPECT_EQ(frame->checkUpdates(), 0) << "an unusable database is skipped";
  EXPECT_EQ(loaded("Lunch")->unreadCount, 0);
  EXPECT_EQ(boxTexts().size(), 1u);
}

TEST_F(PollTest, ThePollingCaption) {
  ASSERT_TRUE(other([](Other& o) { return o.create("Lunch") && o.join("Lunch"); }));
  frame->checkUpdates();
  auto* window = new TopicWindow(*frame, loaded("Lunch"));
  std::vector<std::string> during;
  // The title is noted at the moment the window reloads, that is, in the middle of a poll;
  // afterwards it is already restored.
  window->onUpdate = [&] { during.push_back(frame->title().str()); };
  ASSERT_TRUE(other([](Other& o) { return o.comment("Lunch"); }));
  frame->checkUpdates();
  // The key switches the polling caption on between the two polls, so the first entry shows the
  // plain caption and the second text 8040.
  EXPECT_TRUE(VNotifier::instance().fireAccelerator(K_Ctrl | K_Alt | 'P'));
  EXPECT_TRUE(frame->pollCaption());
  ASSERT_TRUE(other([](Other& o) { return o.comment("Lunch"); }));
  frame->checkUpdates();
  EXPECT_EQ(during, (std::vector<std::string>{text(322), text(8040)}));
  EXPECT_EQ(frame->title().str(), text(322) + text(328)) << "restored afterwards";
  frame->togglePollCaption();
  EXPECT_FALSE(frame->pollCaption());
}

}  // namespace
