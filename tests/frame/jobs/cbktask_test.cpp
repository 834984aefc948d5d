// Verifies the background jobs: one start message in a job's life, the
// percent kept below 100 until the final report, the stop of each kind,
// the yields of a report, a job without a client; the state-refresh job
// skipping a topic a poll took away meanwhile; a comment indexed by its
// job once the timer posted it; the comments of one topic gathered in one
// job until it is posted; the job's reports holding no batch; and a big
// comment's job letting messages run before its words are written.
#include "frame/jobs/cbktask.h"

#include <gtest/gtest.h>

#include <QAbstractEventDispatcher>
#include <QTest>
#include <QTimer>

#include "foundation/database/tdbctree.h"
#include "foundation/tinteger.h"
#include "foundation/tstring.h"
#include "store/directory/tdirectory.h"
#include "store/directory/tuser.h"
#include "store/manager/confmanager.h"
#include "store/topics/cappend.h"
#include "tests/frame/framedoubles.h"

namespace {

using namespace frame_test;

class Client : public VObject {
 public:
  void progress(CBkTask*, std::int32_t percent) { reports.push_back(percent); }
  void act() { ++actions; }
  std::vector<int> reports;
  int actions = 0;
};

// A job of the base kind that counts its steps and its end.
class CountingJob : public CBkTask {
 public:
  CountingJob(Client* client, int* steps, bool* gone)
      : CBkTask(nullptr, client ? Progress(std::bind_front(&Client::progress, client)) : Progress(), false, 1),
        steps_(steps),
        gone_(gone) {}
  ~CountingJob() override { *gone_ = true; }
  void step() override {
    ++*steps_;
    setPercent(100);
    setPercent(250);
  }

 private:
  int* steps_;
  bool* gone_;
};

void runPosted() {
  for (int i = 0; i < 3; ++i) VNotifier::instance().yield();
}

TEST(BackgroundJob, PostedOnceStepsOnceAndKeepsTheFinalHundredForTheEnd) {
  Client client;
  int steps = 0;
  bool gone = false;
  auto* job = new CountingJob(&client, &steps, &gone);
  EXPECT_EQ(job->percent(), 50) << "every kind but the index job starts at 50";
  job->post();
  job->post();
  EXPECT_TRUE(job->flags() & CBkTask::kPosted);
  runPosted();
  EXPECT_EQ(steps, 1) << "one message for two posts";
  EXPECT_TRUE(gone) << "the job deleted itself";
  EXPECT_EQ(client.reports, (std::vector<int>{99, 99, 100})) << "100 and 250 were kept as 99";
}

TEST(BackgroundJob, AJobWithoutAClientStepsAndGoesSilently) {
  int steps = 0;
  bool gone = false;
  auto* job = new CountingJob(nullptr, &steps, &gone);
  job->post();
  runPosted();
  EXPECT_EQ(steps, 1);
  EXPECT_TRUE(gone);
}

TEST(BackgroundJob, AStoppedOneShotReportsTwiceAndDoesNothing) {
  struct Case {
    const char* name;
    bool stopped;
    int stopAnswer;
    std::vector<int> reports;
    int actions;
  } cases[] = {
      {"running", false, 0, {50, 100}, 1},
      {"stopped", true, 1, {100, 100}, 0},
  };
  for (const Case& c : cases) {
    Client client;
    auto* job = new CBkOneShot(std::bind_front(&Client::act, &client), nullptr,
                               std::bind_front(&Client::progress, &client), false, 1);
    if (c.stopped) {
      EXPECT_EQ(job->stop(), c.stopAnswer) << c.name;
      EXPECT_TRUE(job->flags() & CBkTask::kDone) << c.name;
    }
    job->post();
    runPosted();
    EXPECT_EQ(client.reports, c.reports) << c.name;
    EXPECT_EQ(client.actions, c.actions) << c.name;
  }
}

class JobsOnFrame : public FrameOnDatabase {
 protected:
  void SetUp() override {
    start();
    frame->frameTimer().stop();
  }
  void beforeFrame() override {
    ConfManager& m = *server->manager();
    std::unique_ptr<Conference> root = m.getRootConf();
    lunch = m.createConf(VString("Lunch"), root.get(), VString("TESTER"));
    news = m.createConf(VString("News"), root.get(), VString("TESTER"));
    ASSERT_TRUE(lunch && news);
  }
  void TearDown() override {
    FrameOnDatabase::TearDown();
    lunch.reset();
    news.reset();
  }
  std::int32_t addComment(Conference& topic, const char* text) {
    auto comment = std::make_unique<CAppend>();
    comment->insertPart(CAppend::kAuthor, std::make_unique<VString>("TESTER"));
    auto items = std::make_unique<VOrdCollect>();
    items->add(new VString(text));
    comment->insertPart(CAppend::kContent, std::move(items));
    return topic.addAppend(std::move(comment));
  }
  Conference* loaded(const Conference& topic) { return frame->findLoadedConf(topic.handle()); }

  NotifierClock clock;
  std::unique_ptr<Conference> lunch, news;
};

// A yielding report in mode 2 passes the loop once however busy the user
// is; in any other mode it holds the job back until the user has left the
// mouse alone for two seconds.
TEST_F(JobsOnFrame, AYieldingReportWaitsForAnIdleUserExceptInModeTwo) {
  Client client;
  auto oneShot = [&](int mode) {
    return new CBkOneShot(std::bind_front(&Client::act, &client), frame.get(),
                          std::bind_front(&Client::progress, &client), true, mode);
  };
  QTest::mouseClick(frame->childParent(), Qt::LeftButton);
  oneShot(CBkTask::kYieldOnce)->post();
  runPosted();
  EXPECT_EQ(client.actions, 1) << "the busy user did not hold it back";

  int actionsWhileBusy = -1;
  QTimer::singleShot(300, [&] {
    actionsWhileBusy = client.actions;
    clock.now += 3000;
  });
  oneShot(1)->post();
  ASSERT_TRUE(QTest::qWaitFor([&] { return client.actions == 2; }, 5000));
  EXPECT_EQ(actionsWhileBusy, 1) << "held back while the user worked";
}

// An idle user's job lets waiting messages run at each report but never
// waits for more: the job goes on at once.
TEST_F(JobsOnFrame, AnIdleUsersJobNeverWaitsAtItsReports) {
  Client client;
  clock.now += 3000;
  int waits = 0;
  QObject watching;
  QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, &watching,
                   [&] { ++waits; });
  for (int i = 0; i < 3; ++i) {
    (new CBkOneShot(std::bind_front(&Client::act, &client), frame.get(), std::bind_front(&Client::progress, &client),
                    true, 1))
        ->post();
  }
  runPosted();
  EXPECT_EQ(client.actions, 3);
  EXPECT_EQ(waits, 0) << "a report waited for messages that never came";
}

// The index job cannot stop; once the timer has posted it, its comment is
// found by a search.
TEST_F(JobsOnFrame, ACommentAddedHereIsSearchableOnceItsIndexJobRan) {
  std::int32_t number = addComment(*lunch, "the soup of the day is lentil");
  ASSERT_GT(number, 0);
  std::unique_ptr<TString> query = server->manager()->makeQuery(TString("T=~lentil~ K=I"));
  EXPECT_NE(lunch->searchFirst(*query), number) << "not indexed yet";
  frame->startIndexing(loaded(*lunch), number);
  ASSERT_EQ(frame->jobs().size(), 1u);
  CBkTask* job = frame->jobs()[0];
  EXPECT_EQ(job->percent(), 0) << "an index job starts at 0";
  EXPECT_EQ(job->stop(), 0);
  EXPECT_FALSE(job->flags() & CBkTask::kDone) << "it goes on";
  runPosted();
  EXPECT_FALSE(job->flags() & CBkTask::kPosted) << "only the timer posts it";
  frame->timerTick();
  ASSERT_TRUE(QTest::qWaitFor([&] { return frame->jobs().empty(); }, 5000));
  // The query is compiled again: the word is in the dictionary now.
  query = server->manager()->makeQuery(TString("T=~lentil~ K=I"));
  EXPECT_EQ(lunch->searchFirst(*query), number);
}

// Comments of one topic gather in its index job until the job is posted;
// another topic's, and those that come once it is posted, get a job of
// their own. Every comment is found by a search once the jobs ran.
TEST_F(JobsOnFrame, CommentsOfATopicGatherInItsIndexJobUntilItIsPosted) {
  struct Case {
    Conference* topic;
    const char* word;
    bool postFirst;    // the jobs so far are posted before this one comes
    std::size_t jobs;  // jobs afterwards
  } cases[] = {
      {lunch.get(), "lentil", false, 1}, {lunch.get(), "barley", false, 1}, {news.get(), "drizzle", false, 2},
      {lunch.get(), "sorrel", false, 2}, {lunch.get(), "quinoa", true, 3},
  };
  std::vector<std::int32_t> numbers;
  for (const Case& c : cases) {
    numbers.push_back(addComment(*c.topic, (std::string("today: ") + c.word).c_str()));
    ASSERT_GT(numbers.back(), 0) << c.word;
    if (c.postFirst) {
      for (CBkTask* job : frame->jobs()) job->post();
    }
    frame->startIndexing(loaded(*c.topic), numbers.back());
    EXPECT_EQ(frame->jobs().size(), c.jobs) << c.word;
  }
  ASSERT_EQ(frame->jobs().size(), 3u);
  EXPECT_EQ(static_cast<CBkIndexApp*>(frame->jobs()[0])->comments(),
            (std::vector<std::int32_t>{numbers[0], numbers[1], numbers[3]}));
  // The timer posts as many jobs at a time as its budget lets it.
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        frame->timerTick();
        return frame->jobs().empty();
      },
      5000));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    std::unique_ptr<TString> query =
        server->manager()->makeQuery(TString(std::string("T=~") + cases[i].word + "~ K=I"));
    EXPECT_EQ(loaded(*cases[i].topic)->searchFirst(*query), numbers[i]) << cases[i].word;
  }
}

// The index job yields at its reports, for as long as the user works; no
// other workstation may wait for its batch meanwhile. Enough comments for
// several commits, each report finding the batch gate free.
TEST_F(JobsOnFrame, AnIndexJobsReportsLeaveTheStoreFreeForOthers) {
  std::vector<std::int32_t> numbers;
  for (int i = 0; i < 300; ++i) numbers.push_back(addComment(*lunch, ("comment number " + std::to_string(i)).c_str()));
  TDbCtree other(VString((dir / "QORVCT.CFG").string()), nullptr);
  ASSERT_EQ(other.getError(), 0);
  struct Reports : public VObject {
    void progress(CBkTask*, std::int32_t percent) {
      percents.push_back(percent);
      if (percent == 100) return;
      // Another workstation's batch begins at once, or fails after waiting.
      int code = store->beginBatch();
      if (code == 0) store->endBatch(false);
      codes.push_back(code);
    }
    TDbCtree* store = nullptr;
    std::vector<int> percents;
    std::vector<int> codes;
  } reports;
  reports.store = &other;
  auto* job = new CBkIndexApp(*loaded(*lunch), numbers[0], frame.get(), std::bind_front(&Reports::progress, &reports),
                              true, CBkTask::kYieldOnce);
  for (std::size_t i = 1; i < numbers.size(); ++i) ASSERT_TRUE(job->join(*lunch, numbers[i]));
  job->post();
  runPosted();
  ASSERT_GE(reports.percents.size(), 3u) << "a report between commits, and the last";
  EXPECT_EQ(reports.percents.back(), 100);
  EXPECT_EQ(reports.codes, std::vector<int>(reports.codes.size(), 0)) << "the other workstation's batch began";
  std::unique_ptr<TString> query = server->manager()->makeQuery(TString("T=~number~ K=I"));
  std::unique_ptr<TSortedIntegerArray> found = lunch->search(*query);
  ASSERT_TRUE(found);
  EXPECT_EQ(found->count(), static_cast<std::int32_t>(numbers.size())) << "every comment indexed";
}

// A comment of many thousand distinct words, as a paste into a comment
// gives: the frame's messages run inside the job's step before any of its
// words is written, and once the job ran every word finds it.
TEST_F(JobsOnFrame, ABigCommentsIndexJobLetsMessagesRunBeforeItsWordsAreWritten) {
  std::string text;
  std::vector<std::string> words;
  for (int n = 0; n < 3 * 16384 + 10; ++n) {
    std::string word = "q";
    for (int rest = n, i = 0; i < 4; ++i, rest /= 26) word += static_cast<char>('a' + rest % 26);
    words.push_back(word);
    text += word + " ";
  }
  std::int32_t number = addComment(*lunch, text.c_str());
  ASSERT_GT(number, 0);
  auto finds = [&](const std::string& word) {
    std::unique_ptr<TString> query = server->manager()->makeQuery(TString("T=~" + word + "~ K=I"));
    return lunch->searchFirst(*query) == number;
  };
  frame->startIndexing(loaded(*lunch), number);
  ASSERT_EQ(frame->jobs().size(), 1u);
  clock.now += 3000;  // the user has left the keyboard alone
  frame->timerTick();
  int messages = 0, afterWrite = 0;
  std::function<void()> message = [&] {
    if (frame->jobs().empty()) return;
    ++messages;
    if (finds(words.front()) || finds(words.back())) ++afterWrite;
    QTimer::singleShot(0, message);
  };
  QTimer::singleShot(0, message);
  ASSERT_TRUE(QTest::qWaitFor([&] { return frame->jobs().empty(); }, 60000));
  // The last message queued runs here, sees the list empty and stops,
  // instead of running in the next test after this frame is gone.
  QTest::qWait(20);
  EXPECT_GT(messages - afterWrite, 1) << "messages ran while the words were being numbered";
  for (const std::string& word : {words.front(), words[words.size() / 2], words.back()})
    EXPECT_TRUE(finds(word)) << word;
}

// The state-refresh job holds its topics by handle: one that a poll inside
// its step deletes is skipped, the others get their state.
TEST_F(JobsOnFrame, TheStateRefreshSkipsATopicThatAPollTookAway) {
  ASSERT_EQ(lunch->addMember(*frame->user()), 0);
  addComment(*lunch, "one");
  addComment(*lunch, "two");
  ASSERT_EQ(frame->checkUpdates(), 1);
  loaded(*lunch)->unreadCount = 0;
  Client client;
  std::vector<Conference*> topics = {loaded(*lunch), loaded(*news)};
  auto* job =
      new CBkSetConfTemp(topics, frame.get(), std::bind_front(&Client::progress, &client), true, CBkTask::kYieldOnce);
  bool deleted = false;
  QTimer::singleShot(0, [&] {
    ASSERT_EQ(server->manager()->deleteConf(*news), 0);
    frame->checkUpdates();
    deleted = loaded(*news) == nullptr;
  });
  job->post();
  runPosted();
  EXPECT_TRUE(deleted) << "the poll ran inside the job's step";
  ASSERT_NE(loaded(*lunch), nullptr);
  EXPECT_EQ(loaded(*lunch)->unreadCount, 2);
  ASSERT_FALSE(client.reports.empty());
  EXPECT_EQ(client.reports.back(), 100);

  topics = {loaded(*lunch)};
  auto* stopped =
      new CBkSetConfTemp(topics, frame.get(), std::bind_front(&Client::progress, &client), true, CBkTask::kYieldOnce);
  EXPECT_EQ(stopped->stop(), 1);
  EXPECT_EQ(stopped->percent(), 100);
  stopped->post();
  runPosted();
}

}  // namespace
