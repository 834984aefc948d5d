// Verifies the frame's services against a real database: the accessors of
// the user, servers and loaded topics, the topics' new-items state (a hold
// going with the membership) and the update counts, the per-topic records,
// the jobs' bookkeeping, saving and validating the status, the progress
// box, the lost connection, the timer's pause and the mail gateway's stream
// provider.
#include <gtest/gtest.h>

#include <QTest>

#include <algorithm>
#include <functional>

#include "foundation/database/tdbstream.h"
#include "foundation/pictures/tlivegraphic.h"
#include "foundation/terrormgr.h"
#include "foundation/tree.h"
#include "foundation/tstring.h"
#include "frame/jobs/cbktask.h"
#include "frame/tstatusbar.h"
#include "store/directory/tdirectory.h"
#include "store/directory/tuser.h"
#include "store/manager/confmanager.h"
#include "store/records/cuserconfs.h"
#include "store/records/cuserdata.h"
#include "platform/views/core/vowned.h"
#include "store/topics/cappend.h"
#include "store/topics/cinfo.h"
#include "store/topics/confdata.h"
#include "tests/frame/framedoubles.h"

namespace {

using namespace frame_test;

// Expected texts are taken from the resources by number, so the tests do not depend on their
// wording.
std::string text(std::uint16_t id) { return resString(id); }

class ServicesTest : public FrameOnDatabase {
 protected:
  void SetUp() override {
    // start() has to come first, since both the topics and the frame's user exist only after it.
    // The memberships go in through the fixture's own topic objects, so a loaded topic may learn
    // of them later, when its state is read.
    start();
    // The user joins the three topics.
    for (Conference* topic : {lunch.get(), news.get(), soup.get()}) ASSERT_EQ(topic->addMember(*frame->user()), 0);
    // Tests count the message boxes from zero, so whatever the login showed is dropped.
    boxes.boxes.clear();
  }
  // Two topics under the root, one with a subtopic, made before the login
  // so that the first login's status takes them in.
  void beforeFrame() override {
    ConfManager& m = *server->manager();
    std::unique_ptr<Conference> root = m.getRootConf();
    lunch = m.createConf(VString("Lunch"), root.get(), VString("TESTER"));
    news = m.createConf(VString("News"), root.get(), VString("TESTER"));
    soup = m.createConf(VString("Soup"), lunch.get(), VString("TESTER"));
    ASSERT_TRUE(lunch && news && soup);
  }
  void TearDown() override {
    FrameOnDatabase::TearDown();
    lunch.reset();
    news.reset();
    soup.reset();
  }
  // Gives the frame's own object for a topic. It reports a miss with ADD_FAILURE, because the
  // ASSERT macros cannot be used in a function that returns a value.
  Conference* loaded(const char* name) {
    for (Conference* topic : frame->loadedConfs()) {
      if (topic->name().str() == name) return topic;
    }
    ADD_FAILURE() << "not loaded: " << name;
    return nullptr;
  }
  // The comments have an author and no content; the tests using this care about how many there
  // are, not what they say.
  void addComments(Conference& topic, int n) {
    for (int i = 0; i < n; ++i) {
      auto comment = std::make_unique<CAppend>();
      comment->insertPart(CAppend::kAuthor, std::make_unique<VString>("TESTER"));
      ASSERT_GT(topic.addAppend(std::move(comment)), 0);
    }
  }
  ConfManager& manager() { return *server->manager(); }

  // These are separate objects from the ones the frame loaded for the same topics. Changes made
  // here reach the store; status bits and unread counts must be read from loaded().
  std::unique_ptr<Conference> lunch, news, soup;
};

TEST_F(ServicesTest, AccessorsOfTheUserTheServersAndTheLoadedTopics) {
  EXPECT_EQ(frame->userName().str(), "TESTER");
  EXPECT_EQ(frame->penName().str(), "Tess");
  ASSERT_NE(frame->commentFont(), nullptr);
  // Compares addresses: the frame hands out the record's own font and not a copy.
  EXPECT_EQ(frame->commentFont(), &frame->userRecord()->commentFont());
  EXPECT_EQ(frame->server(), server);
  EXPECT_EQ(frame->findServer(server->getServerId()), server);
  EXPECT_EQ(frame->findServer(VString("elsewhere")), nullptr);
  frame->selectServer(VString("elsewhere"));
  EXPECT_EQ(frame->currentServer(), server) << "unchanged when none matches";
  // A null server is ignored, so the list keeps its one entry.
  frame->addServer(nullptr);
  EXPECT_EQ(frame->servers().size(), 1u);

  // Called for the effect on the directory: together with the supervisor these two entries make
  // the three counted below.
  server->directory()->getUser(VString("ANNA"));
  server->directory()->getGroup(VString("COOKS"));
  std::unique_ptr<VOrdCollect> entries = frame->allUserEntries();
  EXPECT_EQ(entries->count(), 3u) << "the supervisor, a user and a group";
  // The collection is released first because freeWithContents takes over both it and its entries;
  // otherwise the unique_ptr would free it a second time.
  freeWithContents(entries.release());

  ASSERT_EQ(frame->loadedConfs().size(), 4u) << "HOME and the three topics";
  EXPECT_EQ(frame->findLoadedConf(soup->handle()), loaded("Soup"));
  EXPECT_EQ(frame->findLoadedConf(CHandle(999, 1, 1, 1)), nullptr);
  // The depth counts the ancestors: the root, HOME and Lunch make 3.
  EXPECT_EQ(frame->topicTree()->depth(loaded("Soup")), 3) << "under the root, HOME and Lunch";
}

// With Joined Only a child the user has not joined gives way to its own
// visible children.
TEST_F(ServicesTest, VisibleChildrenByTheJoinedOnlyOption) {
  Conference* home = frame->loadedConfs()[0];
  auto names = [&](std::unique_ptr<VOrdCollect> children) {
    std::vector<std::string> list;
    // visibleChildren answers null when there are no children; the helper turns that into an empty
    // list.
    if (!children) return list;
    for (std::size_t i = 0; i < children->count(); ++i)
      list.push_back(static_cast<Conference*>(children->at(i))->name().str());
    return list;
  };
  EXPECT_EQ(names(frame->visibleChildren(home)), (std::vector<std::string>{"Lunch", "News"}));
  frame->userRecord()->setFrameOption(true);
  // The bits are set straight on the loaded topics, without the store, so each topic's joined
  // state is known here whatever SetUp did. Lunch is not joined, so Soup takes its place in the
  // order, ahead of News.
  loaded("Lunch")->status &= ~kConfJoined;
  loaded("Soup")->status |= kConfJoined;
  loaded("News")->status |= kConfJoined;
  EXPECT_EQ(names(frame->visibleChildren(home)), (std::vector<std::string>{"Soup", "News"}));
  EXPECT_EQ(frame->visibleChildren(loaded("Soup")), nullptr) << "no children: null";
}

TEST_F(ServicesTest, TrimmingAnAddressByTheLoginName) {
  struct Case {
    const char* login;
    const char* address;
    const char* trimmed;  // null: no answer
  } cases[] = {
      {"MARY@SALES.ACME", "JOHN@SALES.ACME", "JOHN"},
      {"MARY@SALES.ACME", "JOHN@OTHER.ORG", "JOHN@OTHER.ORG"},
      {"MARY@SALES.ACME", "JOHN@MAIL.ACME", "JOHN@MAIL.ACME"},
      {"MARY", "JOHN@SALES", "JOHN@SALES"},
      {"MARY", "", nullptr},
  };
  for (const Case& c : cases) {
    // The login name is the logged-in user's: log that user in.
    std::unique_ptr<TUser> entry = server->directory()->getUser(VString(c.login));
    // The same login name appears in several rows, so on later rows the entry is already there and
    // is looked up instead. The user record two lines on is handled the same way.
    if (!entry) entry = server->directory()->findEntry(VString(c.login));
    ASSERT_TRUE(entry) << c.login;
    std::unique_ptr<CUserData> record = manager().getUser(entry->id(), 0, nullptr);
    if (!record) record = manager().addUser(*entry);
    record->setAskPenName(false);
    // The record must be stored before relogin(), so that the login finds the pen name question
    // already switched off.
    manager().putUser(record.get(), 0);
    dialogs.logins = {Dialogs::Login{c.login, ""}};
    NetworkUser nobody{""};
    ASSERT_EQ(frame->relogin(), 1) << c.login;
    std::unique_ptr<VString> trimmed = frame->trimAddress(VString(c.address));
    if (!c.trimmed) {
      EXPECT_EQ(trimmed, nullptr) << c.address;
    } else {
      ASSERT_NE(trimmed, nullptr) << c.address;
      EXPECT_EQ(trimmed->str(), c.trimmed) << c.login << " / " << c.address;
    }
  }
}

TEST_F(ServicesTest, TheNewItemsStateOfATopic) {
  Conference* topic = loaded("Lunch");
  // The comments are added through the fixture's object; the loaded topic shows them after
  // updateConfState has read its state anew.
  addComments(*lunch, 3);
  frame->updateConfState(topic, false);
  EXPECT_TRUE(topic->status & kConfJoined);
  EXPECT_EQ(topic->unreadCount, 3);
  EXPECT_TRUE(topic->status & kConfUnread);
  EXPECT_FALSE(frame->isUpdated()) << "without notify nobody is told";

  std::unique_ptr<ConfData> record = frame->getConfUserRec(topic->handle(), true);
  // A topic may have no record for this user yet; a fresh one with the topic's handle then stands
  // in.
  if (!record) record = std::make_unique<ConfData>(topic->handle());
  // Three comments with the second as last read leave one unread.
  record->lastRead = 2;
  record->holdFlags = ConfData::kHeld;
  record->order = 7;
  ASSERT_EQ(frame->putConfUserRec(*record), 0);
  // Opened after the silent update above, so the one change it records comes from the call with
  // notify.
  auto* window = new TopicWindow(*frame, topic);
  frame->updateConfState(topic, true);
  EXPECT_EQ(topic->unreadCount, 1);
  EXPECT_TRUE(topic->status & kConfHeld);
  EXPECT_EQ(topic->order, 7);
  EXPECT_EQ(window->changes, std::vector<std::string>{"Lunch"}) << "the windows are told";
  EXPECT_TRUE(frame->isUpdated()) << "and the updates announced";
  EXPECT_EQ(frame->title().str(), text(322) + text(328));

  // Now the last read number equals the number of comments, so the count falls to 0 and the unread
  // bit goes with it.
  record->lastRead = 3;
  frame->putConfUserRec(*record);
  frame->updateConfState(topic, true);
  EXPECT_EQ(topic->unreadCount, 0);
  EXPECT_FALSE(topic->status & kConfUnread);
  EXPECT_FALSE(frame->isUpdated()) << "nothing left to read";
}

// The hold is the member's: once the membership goes, by whichever road,
// the topic is no longer held, and joining again brings no old hold back.
TEST_F(ServicesTest, AHoldGoesWithTheMembership) {
  struct Case {
    const char* how;
    const char* topic;
    // Receives the loaded topic and the user's id. Every row uses a different topic, so no hold or
    // membership is left over from the row before.
    std::function<void(Conference&, const THandle&)> remove;
  } cases[] = {
      {"removed from the topic", "Lunch", [](Conference& topic, const THandle& user) { topic.removeMember(user); }},
      // As the status is built again, from the store, without the log.
      {"state read again", "Soup",
       [&](Conference& topic, const THandle& user) {
         // The state is read again at once, before checkUpdates() gets to see the removal.
         topic.removeMember(user);
         frame->updateConfState(&topic, true);
       }},
      {"removed from every topic", "News",
       [&](Conference&, const THandle& user) { manager().removeMemberEverywhere(user); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    addComments(*loaded(c.topic), 2);
    auto record = std::make_unique<ConfData>(loaded(c.topic)->handle());
    record->holdFlags = ConfData::kHeld;
    ASSERT_EQ(frame->putConfUserRec(*record), 0);
    // Brings the stored hold into the loaded topic without telling anyone; the ASSERT after it
    // makes sure there is a hold to lose.
    frame->updateConfState(loaded(c.topic), false);
    ASSERT_TRUE(loaded(c.topic)->status & kConfHeld);
    // Opened once the hold is in place, so the changes it records come from the removal and the
    // updates after it.
    auto* window = new TopicWindow(*frame, loaded(c.topic));

    c.remove(*loaded(c.topic), frame->user()->id());
    frame->checkUpdates();
    EXPECT_FALSE(loaded(c.topic)->status & (kConfJoined | kConfHeld));
    // Looks for the name instead of comparing the whole list, since a road may report a topic more
    // than once or report others as well.
    EXPECT_NE(std::find(window->changes.begin(), window->changes.end(), c.topic), window->changes.end())
        << "the windows are told";

    // Joining again shows whether the hold itself is gone: one merely masked while the user was no
    // member would come back with the membership.
    ASSERT_EQ(loaded(c.topic)->addMember(*frame->user()), 0);
    frame->checkUpdates();
    EXPECT_TRUE(loaded(c.topic)->status & kConfJoined);
    EXPECT_FALSE(loaded(c.topic)->status & kConfHeld) << "joining again";
    // The window goes before the next row, which opens one on another topic.
    delete window;
  }
}

// A count beyond 16 bits is kept as 32767, and the same count at the next
// poll is no change.
TEST_F(ServicesTest, ALargeCountIsClampedAndSeenAsUnchanged) {
  Conference* topic = loaded("News");
  addComments(*news, 1);
  auto record = std::make_unique<ConfData>(topic->handle());
  // One comment less a last read number of -70000 gives 70001 unread, far more than 16 bits hold.
  record->lastRead = -70000;
  ASSERT_EQ(frame->putConfUserRec(*record), 0);
  auto* window = new TopicWindow(*frame, topic);
  frame->updateConfState(topic, true);
  EXPECT_EQ(topic->unreadCount, 32767);
  EXPECT_EQ(window->changes.size(), 1u);
  // The new count must be clamped before it is compared. Comparing 70001 with the kept 32767 would
  // find a change at every poll and tell the windows each time.
  frame->updateConfState(topic, true);
  EXPECT_EQ(window->changes.size(), 1u) << "no change the second time";
}

TEST_F(ServicesTest, TheUpdateCountsInTheStatusBar) {
  struct Case {
    // The bits to set on each named topic. A topic that is both unread and held counts in both
    // numbers, as Soup does in the second row; one that is held without being unread counts in
    // neither, as the last row shows.
    std::vector<std::pair<const char*, std::uint16_t>> states;
    std::string counts;
  } cases[] = {
      {{}, ""},
      {{{"Lunch", kConfUnread}, {"News", kConfUnread}, {"Soup", kConfUnread | kConfHeld}},
       "3 " + text(475) + ", 1 " + text(347)},
      {{{"News", kConfUnread}}, "1 " + text(475)},
      {{{"News", kConfHeld}}, ""},
  };
  for (const Case& c : cases) {
    // Clears what the previous row set, on all loaded topics, before this row's bits go on.
    for (Conference* topic : frame->loadedConfs()) topic->status &= ~(kConfUnread | kConfHeld);
    for (auto [name, bits] : c.states) loaded(name)->status |= bits;
    frame->showUpdateCounts();
    EXPECT_EQ(frame->statusBar()->countBox()->text().str(), c.counts);
  }
}

TEST_F(ServicesTest, JobsAreCountedAndForgottenAtTheirLastReport) {
  frame->startIndexing(lunch.get(), 1);
  frame->startIndexing(news.get(), 1);
  ASSERT_EQ(frame->jobCount(), 2);
  EXPECT_EQ(frame->jobs()[0]->percent(), 0) << "an index job starts at 0";
  EXPECT_EQ(frame->statusBar()->activityBox()->text().str(), text(329));
  // The pointer is taken before the last report, because a report of 100 removes the job from the
  // list.
  CBkTask* first = frame->jobs()[0];
  frame->taskProgress(first, 40);
  EXPECT_EQ(frame->jobCount(), 2);
  frame->taskProgress(first, 100);
  // The frame forgets a finished job but does not delete it, so the test does, and only after the
  // report that still uses it.
  delete first;
  EXPECT_EQ(frame->jobCount(), 1);
  CBkTask* second = frame->jobs()[0];
  frame->taskProgress(second, 100);
  delete second;
  EXPECT_EQ(frame->jobCount(), 0);
  // The activity text goes with the last job, not with the first one to finish.
  EXPECT_EQ(frame->statusBar()->activityBox()->text().str(), "");
}

TEST_F(ServicesTest, SavingTheStatus) {
  ConfManager& m = manager();
  THandle id = frame->user()->id();
  // Not dirty: nothing to write.
  std::unique_ptr<VObject> gone(frame->topicTree()->remove(loaded("Soup")));
  // With nothing to write the answer is still 1, for success; that nothing was written shows in
  // the stored tree, which keeps its 5 items: the root, HOME and the three topics.
  EXPECT_EQ(frame->saveStatus(false), 1);
  EXPECT_EQ(m.getUConfs(id)->tree()->allItems()->count(), 5u) << "the stored tree still holds Soup";
  frame->setStatusDirty(true);
  EXPECT_EQ(frame->saveStatus(false), 1);
  EXPECT_FALSE(frame->isStatusDirty());
  // Read back from the store, so the count of 4 is what was really written.
  std::unique_ptr<CUserConfs> stored = m.getUConfs(id);
  EXPECT_EQ(stored->tree()->allItems()->count(), 4u);
  EXPECT_NE(frame->topicTree(), nullptr) << "the frame keeps its tree";

  // Without its topic status the record has nothing to save, and a dirty status then gives 0 and
  // one message naming the failed call.
  frame->userRecord()->setConfs(nullptr);
  frame->setStatusDirty(true);
  EXPECT_EQ(frame->saveStatus(false), 0);
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_NE(boxes.boxes[0].text.find("saveStatus failed getUConfs call"), std::string::npos);
  frame->connectionLost();
  // The status is still dirty from the failed save, so the 0 comes from the lost connection and
  // not from there being nothing to write.
  EXPECT_EQ(frame->saveStatus(true), 0) << "nothing goes to a lost server";
}

TEST_F(ServicesTest, ValidatingTheStatus) {
  auto* window = new TopicWindow(*frame, loaded("Lunch"));
  // Answers are queued ahead of the call that shows the box, as it waits for one.
  boxes.answer(IDNO);
  EXPECT_EQ(frame->validateStatus(true), 0);
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].caption, text(515));
  EXPECT_EQ(boxes.boxes[0].text, text(513));
  EXPECT_EQ(frame->loadedConfs().size(), 4u) << "No changes nothing";

  // A topic made meanwhile comes in; the timer stays paused throughout.
  manager().createConf(VString("Cakes"), lunch.get(), VString("TESTER"));
  // Emptied so that the first text and the last percentage below belong to the rebuild.
  dialogs.log.percents.clear();
  dialogs.log.progressTexts.clear();
  boxes.answer(IDYES);
  window->refreshes.clear();
  frame->frameTimer().start(500);
  bool paused = true;
  // Checked at each progress step, in the middle of the rebuild; a single step with the timer
  // running makes paused false for good.
  dialogs.log.onPercent = [&](int) { paused = paused && !frame->frameTimer().isRunning(); };
  EXPECT_EQ(frame->validateStatus(true), 1);
  // The handler refers to the local variable paused, so it is taken off before that goes out of
  // scope.
  dialogs.log.onPercent = nullptr;
  EXPECT_TRUE(paused) << "the timer is paused while the tree is rebuilt";
  EXPECT_TRUE(frame->frameTimer().isRunning());
  frame->frameTimer().stop();
  // Cakes joins the four loaded topics.
  EXPECT_EQ(frame->loadedConfs().size(), 5u);
  ASSERT_FALSE(dialogs.log.progressTexts.empty());
  EXPECT_EQ(dialogs.log.progressTexts.front(), text(519));
  EXPECT_EQ(dialogs.log.percents.back(), 100);
  EXPECT_EQ(dialogs.log.progressOpen, 0);
  // Each pause taken during the rebuild has been matched by a resume.
  EXPECT_EQ(frame->pauseCount(), 0);
  ASSERT_FALSE(window->refreshes.empty());
  EXPECT_FALSE(window->refreshes.front()) << "the window re-reads its topic";
  // Lunch is looked up again after the rebuild instead of comparing with a pointer taken before
  // it.
  EXPECT_EQ(window->getConference(), loaded("Lunch")) << "and finds its topic again";
  // Five loaded topics and the root make 6 in the stored tree.
  EXPECT_EQ(manager().getUConfs(frame->user()->id())->tree()->allItems()->count(), 6u) << "stored";
  frame->connectionLost();
  EXPECT_EQ(frame->validateStatus(false), 0);
}

TEST_F(ServicesTest, TheProgressBoxAndTheLostConnection) {
  // The answer 0 means carry on, 1 that the user pressed stop. With no box there is nobody to
  // press it.
  EXPECT_EQ(frame->setProgress(10, nullptr), 0) << "no box";
  dialogs.log.progressTexts.clear();
  bool stop = false;
  // The box is given the address of stop, so the variable has to live until the box is closed.
  frame->openProgress(VString("Working"), &stop, true);
  VString more("More");
  EXPECT_EQ(frame->setProgress(30, &more), 0);
  dialogs.log.stopPressed = true;
  EXPECT_EQ(frame->setProgress(40, nullptr), 1);
  // Opened while the first box is still up: the text changes, but the count of open boxes stays at
  // 1.
  frame->openProgress(VString("Again"), nullptr, false);
  EXPECT_EQ(dialogs.log.progressOpen, 1) << "one box at a time";
  frame->closeProgress();
  EXPECT_EQ(dialogs.log.progressOpen, 0);
  // The calls that passed a null text add no entry: they move the percentage and leave the text
  // alone.
  EXPECT_EQ(dialogs.log.progressTexts, (std::vector<std::string>{"Working", "More", "Again"}));

  EXPECT_EQ(frame->connectionLost(), 1);
  // A second report answers 1 like the first but shows no further box and does not freeze the
  // objects again.
  EXPECT_EQ(frame->connectionLost(), 1);
  ASSERT_EQ(boxes.boxes.size(), 1u) << "one message";
  EXPECT_EQ(boxes.boxes[0].text, text(2556));
  EXPECT_TRUE(frame->isSuspended());
  EXPECT_EQ(ole.freezes, 1);
  EXPECT_EQ(frame->title().str(), text(322) + text(504));
}

// The pauses are counted: two pauses need two resumes, and the timer starts again when the count
// is back to 0.
TEST_F(ServicesTest, PausesOfTheTimerNest) {
  frame->frameTimer().start(500);
  frame->pauseTimer();
  frame->pauseTimer();
  EXPECT_FALSE(frame->frameTimer().isRunning());
  frame->resumeTimer();
  EXPECT_FALSE(frame->frameTimer().isRunning());
  frame->resumeTimer();
  EXPECT_TRUE(frame->frameTimer().isRunning());
  // One resume too many. If the count went to -1, the next pause would only bring it to 0 and the
  // timer would keep running.
  frame->resumeTimer();
  EXPECT_EQ(frame->pauseCount(), 0) << "never below 0";
  EXPECT_TRUE(frame->frameTimer().isRunning());
  frame->frameTimer().stop();
}

TEST_F(ServicesTest, TheConferenceManagerBoundToATopic) {
  Conference* topic = loaded("News");
  EXPECT_EQ(frame->setConferenceManager(topic, nullptr), 0);
  EXPECT_EQ(topic->manager(), nullptr);
  // Binding and unbinding both answer 0; the topic ends the test bound to the manager again.
  EXPECT_EQ(frame->setConferenceManager(topic, &manager()), 0);
  EXPECT_EQ(topic->manager(), &manager());
}

}  // namespace

// Names are found among the loaded topics ignoring case, then in the store;
// a private topic of which the user is no member is never found.
TEST_F(ServicesTest, FindingATopicByName) {
  CTopView::FoundConference found = frame->findConferenceByName(VString("lUNCH"));
  ASSERT_TRUE(found);
  EXPECT_EQ(found.topic, loaded("Lunch"));
  // owned is filled only for a topic fetched from the store; a loaded one stays the frame's, and
  // topic merely points to it.
  EXPECT_EQ(found.owned, nullptr);

  std::unique_ptr<Conference> root = manager().getRootConf();
  // Made after the login and by another user, so neither topic is among the loaded ones and TESTER
  // is a member of neither.
  std::unique_ptr<Conference> later = manager().createConf(VString("Later"), root.get(), VString("OTHER"));
  std::unique_ptr<Conference> secret = manager().createConf(VString("Secret"), root.get(), VString("OTHER"));
  ASSERT_TRUE(later && secret);
  std::unique_ptr<CInfo> info = secret->getInfo();
  ASSERT_TRUE(info);
  info->kind = CInfo::kPrivate;
  // putInfo takes the info over, so info is empty after this line.
  ASSERT_EQ(secret->putInfo(std::move(info)), 0);

  found = frame->findConferenceByName(VString("later"));
  ASSERT_TRUE(found);
  // The topic pointer leads into owned, so it is good only as long as the result is kept.
  EXPECT_EQ(found.topic, found.owned.get());
  // The found object is a second one for the same topic, so the handles are compared and not the
  // addresses.
  EXPECT_TRUE(found.topic->handle().isEqual(&later->handle()));

  EXPECT_FALSE(frame->findConferenceByName(VString("Secret")));
  EXPECT_FALSE(frame->findConferenceByName(VString("Nowhere")));
  // A name that is not found, or may not be, gives an empty result without a message box.
  EXPECT_TRUE(boxes.boxes.empty());
}

// A topic made since the last poll is not loaded: found by name, it still
// carries the user's state, as a loaded one would.
TEST_F(ServicesTest, ATopicFoundInTheStoreCarriesTheUsersState) {
  std::unique_ptr<Conference> later = manager().createConf(VString("Later"), lunch.get(), VString("OTHER"));
  ASSERT_TRUE(later);
  // The membership and the three comments are in the store before the search, which has to work
  // out joined, unread and the count of 3 from there.
  ASSERT_EQ(later->addMember(*frame->user()), 0);
  addComments(*later, 3);
  CTopView::FoundConference found = frame->findConferenceByName(VString("Later"));
  ASSERT_TRUE(found.owned);
  EXPECT_EQ(found.topic->status & (kConfJoined | kConfUnread), kConfJoined | kConfUnread);
  EXPECT_EQ(found.topic->unreadCount, 3);
  EXPECT_EQ(found.topic->kind, CInfo::kPublic);
  // The topic found is not added to the loaded ones: HOME and the three topics remain.
  EXPECT_EQ(frame->loadedConfs().size(), 4u) << "the loaded topics are left alone";
}

// The mail gateway's provider opens objects' streams only in the topic it
// is converting into or from, and makes new ones there.
TEST_F(ServicesTest, TheMailStreamProviderOpensStreamsOnlyInTheMailTopic) {
  // Bound to the frame's bare pointer in the form a live graphic calls, so the frame must outlive
  // the provider.
  TLiveGraphic::Provider provider = std::bind_front(&CTopViewSub::mailStreamProvider, frame.get());
  std::unique_ptr<TLiveObject> live;
  // A null handle asks for a new stream. With no mail topic set the answer is 0 and live stays
  // null.
  EXPECT_EQ(frame->mailStreamProvider(0, nullptr, live), 0);
  EXPECT_EQ(live, nullptr) << "no stream is made outside a conversion";

  frame->setMailTopic(loaded("Lunch"));
  EXPECT_EQ(frame->mailStreamProvider(0, nullptr, live), 1);
  auto* made = dynamic_cast<TDBStream*>(live.get());
  ASSERT_NE(made, nullptr) << "a new stream in the mail topic";
  std::uint32_t written = 0;
  ASSERT_TRUE(made->writeAt(0, "object", 6, &written));
  // Copied while the stream is still there, because the stream object is freed before the handle
  // is used to open it again.
  const TSHandle handle = made->handle();
  made->close();
  live.reset();

  provider(7, &handle, live);
  auto* opened = dynamic_cast<TDBStream*>(live.get());
  ASSERT_NE(opened, nullptr) << "bound as a live graphic's provider, it opens the stream it made";
  char bytes[6] = {};
  std::uint32_t read = 0;
  EXPECT_TRUE(opened->readAt(0, bytes, 6, &read));
  // Builds the string from the number of bytes read, so a short read shows up as a different text.
  EXPECT_EQ(std::string(bytes, read), "object");
  live.reset();

  frame->setMailTopic(nullptr);
  // The same handle that opened the stream a moment ago is refused now, which shows that the mail
  // topic decides and not the handle.
  EXPECT_EQ(frame->mailStreamProvider(0, &handle, live), 0);
  EXPECT_EQ(live, nullptr) << "nothing opened once the conversion is over";
}
