// Verifies the frame timer's tick on a logged-in frame with an injected
// clock: the poll of an idle user and the input that defers it, the
// PostMaster run the gateway asked for, the status save with the focus,
// the icon's animation, nothing while the error box shows, a tick inside
// the timer's own work, and the job pump.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QTimer>

#include "foundation/terrormgr.h"
#include "frame/jobs/cbktask.h"
#include "store/manager/confmanager.h"
#include "store/records/cuserdata.h"
#include "store/topics/cappend.h"
#include "tests/frame/framedoubles.h"

namespace {

using namespace frame_test;

class TimerTest : public FrameOnDatabase {
 protected:
  void SetUp() override {
    start();
    ConfManager& m = *server->manager();
    std::unique_ptr<Conference> root = m.getRootConf();
    lunch = m.createConf(VString("Lunch"), root.get(), VString("TESTER"));
    ASSERT_TRUE(lunch);
    ASSERT_EQ(lunch->addMember(*frame->user()), 0);
    // The poll takes the new topic in.
    ASSERT_EQ(frame->checkUpdates(), 0);
    frame->frameTimer().stop();
    frame->userRecord()->setPollSeconds(30);
    frame->timerState() = TTimerState();
    clock.now += 10000;
  }
  void TearDown() override {
    FrameOnDatabase::TearDown();
    lunch.reset();
  }
  void addComment() {
    auto comment = std::make_unique<CAppend>();
    comment->insertPart(CAppend::kAuthor, std::make_unique<VString>("OTHER"));
    ASSERT_GT(lunch->addAppend(std::move(comment)), 0);
  }
  int unread() {
    Conference* loaded = frame->findLoadedConf(lunch->handle());
    return loaded ? loaded->unreadCount : -1;
  }
  void ticks(int n) {
    for (int i = 0; i < n; ++i) {
      clock.now += 500;
      frame->timerTick();
    }
  }
  void input() { QTest::mouseClick(frame->childParent(), Qt::LeftButton); }

  NotifierClock clock;
  std::unique_ptr<Conference> lunch;
};

TEST_F(TimerTest, AnIdleUserIsPolledEveryPSecondsAndInputDefersThePoll) {
  addComment();
  ticks(59);
  EXPECT_EQ(unread(), 0) << "not yet";
  ticks(1);
  EXPECT_EQ(unread(), 1) << "the 60th tick polls";
  EXPECT_TRUE(frame->isUpdated());

  addComment();
  ticks(59);
  input();
  ticks(1);
  EXPECT_EQ(unread(), 1) << "input on the due tick";
  EXPECT_TRUE(frame->timerState().flags & TTimerState::kPollOwed);
  ticks(4);
  EXPECT_EQ(unread(), 1) << "two seconds after the input the user is still busy";
  ticks(1);
  EXPECT_EQ(unread(), 2) << "the first idle tick polls";
  EXPECT_FALSE(frame->timerState().flags & TTimerState::kPollOwed);
  EXPECT_EQ(frame->timerState().counter, 125);
}

TEST_F(TimerTest, ThePostMasterRunsEveryMMinutesWhenTheGatewaySaysItIsOn) {
  frame->userRecord()->setPollSeconds(7);
  frame->setPostMaster(true, 2);
  frame->timerState().counter = 239;
  ticks(1);
  EXPECT_EQ(mail.runs, (std::vector<std::pair<int, int>>{{0, 0}}));
  frame->setPostMaster(false, 2);
  frame->timerState().counter = 479;
  ticks(1);
  EXPECT_EQ(mail.runs.size(), 1u) << "off: no run";
}

TEST_F(TimerTest, TheStatusSaveWantsAChangeIdlenessAndTheFocus) {
  frame->userRecord()->setPollSeconds(7);
  frame->setStatusDirty(true);
  frame->timerState().counter = 1199;
  ticks(1);
  EXPECT_TRUE(frame->isStatusDirty()) << "no window has the focus";
  frame->show();
  QApplication::setActiveWindow(frame->widget());
  frame->setFocus();
  ASSERT_TRUE(QTest::qWaitFor([] { return vFocusWindow() != nullptr; }, 2000));
  clock.now += 5000;
  frame->timerState().counter = 2399;
  ticks(1);
  EXPECT_FALSE(frame->isStatusDirty()) << "saved";
}

TEST_F(TimerTest, TheMinimisedIconTurnsWhileUpdatesWait) {
  frame->show();
  frame->showMinimized();
  ASSERT_TRUE(QTest::qWaitFor([&] { return frame->isIconic(); }, 2000));
  ticks(3);
  EXPECT_EQ(frame->iconFrame(), 0) << "no updates";
  frame->announceUpdates();
  ticks(5);
  EXPECT_EQ(frame->iconFrame(), 1) << "0, 1, 2, 3, 0, 1";
  frame->userRecord()->setPicturesOff(true);
  ticks(2);
  EXPECT_EQ(frame->iconFrame(), 1) << "Text Only stops it";
}

// While the error box is on the screen a tick does nothing at all.
TEST_F(TimerTest, NothingHappensWhileTheErrorBoxShows) {
  class TickingBoxes : public ScriptedMessageBoxes {
   public:
    explicit TickingBoxes(std::function<void()> inside) : inside_(std::move(inside)) {}
    int show(VWindow* owner, const std::string& text, const std::string& caption, unsigned style) override {
      inside_();
      return ScriptedMessageBoxes::show(owner, text, caption, style);
    }

   private:
    std::function<void()> inside_;
  };
  frame->startIndexing(lunch.get(), 1);
  std::int32_t before = -1, after = -1;
  {
    TickingBoxes ticking([&] {
      before = frame->timerState().counter;
      ticks(3);
      after = frame->timerState().counter;
    });
    gErrorMgr->error(2556, VString());
  }
  EXPECT_EQ(before, after) << "the counter stands still";
  EXPECT_FALSE(frame->jobs()[0]->flags() & CBkTask::kPosted) << "no job pump either";
  VNotifier::instance().yield();
  ticks(1);
  EXPECT_EQ(frame->timerState().counter, before + 1);
  ASSERT_TRUE(QTest::qWaitFor([&] { return frame->jobs().empty(); }, 5000)) << "the job ran";
}

// While the frame shuts down a tick only posts the jobs it waits for.
TEST_F(TimerTest, ShuttingDownTheTickOnlyPumpsTheJobs) {
  addComment();
  frame->startIndexing(lunch.get(), 1);
  ASSERT_EQ(frame->shutDown(), 1) << "the index job cannot stop";
  ASSERT_TRUE(frame->isShuttingDown());
  frame->timerState().counter = 59;
  ticks(1);
  EXPECT_EQ(frame->timerState().counter, 59);
  EXPECT_EQ(unread(), 0) << "no poll";
  ASSERT_EQ(frame->jobs().size(), 1u);
  EXPECT_TRUE(frame->jobs()[0]->flags() & CBkTask::kPosted);
  ASSERT_TRUE(QTest::qWaitFor([&] { return frame->jobs().empty(); }, 5000));
  // With the last job gone the frame closes and asks the main loop to end;
  // the loop takes that request here, not in the next test's loop.
  QTimer guard;
  guard.setSingleShot(true);
  QObject::connect(&guard, &QTimer::timeout, [] { VNotifier::instance().quit(-1); });
  guard.start(5000);
  EXPECT_NE(VNotifier::instance().run(), -1) << "the frame closed once its jobs ended";
}

// A tick inside the timer's own poll keeps the clock going and starts no
// second poll; the poll it would have run is owed.
TEST_F(TimerTest, ATickInsideThePollStartsNoSecondPoll) {
  auto* window = new TopicWindow(*frame, frame->findLoadedConf(lunch->handle()));
  addComment();
  addComment();
  int nested = 0;
  std::int32_t counterInside = 0;
  window->onUpdate = [&] {
    if (nested++ > 0) return;
    frame->timerState().counter = 119;
    ticks(1);
    counterInside = frame->timerState().counter;
  };
  frame->timerState().counter = 59;
  ticks(1);
  EXPECT_EQ(unread(), 2) << "each comment counted once";
  EXPECT_EQ(counterInside, 120);
  EXPECT_TRUE(frame->timerState().flags & TTimerState::kPollOwed);
  EXPECT_EQ(window->updatedMarks.size(), 2u);
}

TEST_F(TimerTest, AtMostTwoJobsArePostedAndOnlyFromTheMainLoop) {
  auto job = [&] {
    return new CBkOneShot(std::bind_front(&CTopView::animateIcon, frame.get()), frame.get(),
                          std::bind_front(&CTopView::taskProgress, frame.get()), false, 1);
  };
  for (int i = 0; i < 3; ++i) frame->addJob(job());
  std::vector<CBkTask*> jobs = frame->jobs();
  ticks(1);
  EXPECT_TRUE(jobs[0]->flags() & CBkTask::kPosted);
  EXPECT_TRUE(jobs[1]->flags() & CBkTask::kPosted);
  EXPECT_FALSE(jobs[2]->flags() & CBkTask::kPosted);
  ticks(1);
  EXPECT_FALSE(jobs[2]->flags() & CBkTask::kPosted) << "two are posted still";
  VNotifier::instance().yield();
  ASSERT_EQ(frame->jobs().size(), 1u) << "the two ran and are gone";
  ticks(1);
  EXPECT_TRUE(jobs[2]->flags() & CBkTask::kPosted);
  VNotifier::instance().yield();
  EXPECT_TRUE(frame->jobs().empty());

  // From a loop inside the main loop's work nothing is posted.
  CBkTask* late = job();
  frame->addJob(late);
  int depth = 0;
  bool posted = true;
  QTimer::singleShot(0, [&] {
    QTimer::singleShot(0, [&] {
      depth = VNotifier::instance().dispatchDepth();
      ticks(1);
      posted = late->flags() & CBkTask::kPosted;
      VNotifier::instance().quit(0);
    });
    VNotifier::instance().yield();
  });
  VNotifier::instance().run();
  EXPECT_EQ(depth, 2);
  EXPECT_FALSE(posted);
  ticks(1);
  EXPECT_TRUE(late->flags() & CBkTask::kPosted);
  VNotifier::instance().yield();
  EXPECT_TRUE(frame->jobs().empty());
}

}  // namespace
