// Verifies adding comments under load with real processes: writers adding
// to one topic at once get unique, consecutive numbers and every comment is
// stored as its writer was told, with its log entry and update event; a
// writer killed at any point leaves each comment whole or absent.
#include "store/topics/conffuncctree.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <thread>

#include "tests/store/support/conferencefixture.h"
#include "tests/support/child.h"
#include "store/topics/cappend.h"
#include "store/topics/cstatus.h"

namespace {

// The topic that all writers add to, in both tests.
constexpr std::int32_t kShared = 1;

// What one topic holds, checked against itself: numbers 1..N with nothing
// missing, the status, the log entries and the events.
struct TopicCheck {
  // `numbers` and `texts` run in parallel: entry k of each describes the same comment.
  std::vector<std::int32_t> numbers;
  std::vector<std::string> texts;
  // Stays -1 when the topic has no status record, which no count of comments can equal.
  std::int32_t highest = -1;
  std::size_t logEntries = 0;
  // A multiset keeps duplicates, so an event stored twice for one comment is not hidden.
  std::multiset<std::int32_t> events;
  bool timesGrow = true;
};

// Reads through a workstation and store of its own, so the result comes from the database and not
// from anything the callers' objects remember.
TopicCheck check(TestDatabase& db, std::int32_t topicNumber) {
  Workstation ws;
  std::unique_ptr<TDbCtree> store = db.another(&ws.server);
  ws.attach(*store, 90000);
  std::unique_ptr<ConfFuncCtree> topic = ws.openTopic(topicNumber);
  TopicCheck out;
  std::int32_t last = topic->lastAppendNumber();
  std::int32_t previousTime = 0;
  for (std::int32_t n = 1; n <= last; ++n) {
    std::unique_ptr<CAppend> comment = topic->getAppend(n);
    // A missing number is left out, so a gap shows up as a difference from `upTo`.
    if (!comment) continue;
    out.numbers.push_back(n);
    out.texts.push_back(commentText(*comment));
    // Equal times are accepted; only a time earlier than that of the preceding comment clears the
    // flag.
    if (comment->time() < previousTime) out.timesGrow = false;
    previousTime = comment->time();
  }
  if (std::unique_ptr<CStatus> status = topic->getStatus()) out.highest = status->highestNumber;
  out.logEntries = ws.manager.countStored(kLogAppend, topicNumber);
  for (auto& event : ws.manager.storedEvents()) {
    if (event.topic == topicNumber) out.events.insert(event.comment);
  }
  return out;
}

// Gives an empty list for 0, which is the right expectation when a writer is killed before its
// first commit.
std::vector<std::int32_t> upTo(std::int32_t n) {
  std::vector<std::int32_t> all;
  for (std::int32_t i = 1; i <= n; ++i) all.push_back(i);
  return all;
}

// Writer and check both build the text from the same two numbers, so a stored comment can be
// traced to the exact call that added it.
std::string text(int writer, int i) { return "writer " + std::to_string(writer) + " comment " + std::to_string(i); }

TEST(ConferenceLoad, WritersAddingToOneTopicAtOnceGetEveryNumberOnce) {
  constexpr int kWriters = 4;
  constexpr int kEach = 40;
  Workstation ws;
  TestDatabase db("conference-load", &ws.server);
  ws.attach(db.store());
  ASSERT_EQ(ws.createTopic(kShared)->creationError(), 0);
  // Topics 11 to 14 have one writer each and show that work on the shared topic does not disturb
  // their numbering.
  for (int p = 0; p < kWriters; ++p) ASSERT_EQ(ws.createTopic(11 + p)->creationError(), 0);

  std::vector<Child> children;
  for (int p = 0; p < kWriters; ++p) {
    children.emplace_back([&](int) {
      ScriptedMessageBoxes quiet;
      // Each process opens its own store and topics and uses nothing of the parent's but the
      // database directory.
      Workstation mine;
      std::unique_ptr<TDbCtree> store = db.another(&mine.server);
      mine.attach(*store, 10000 * (p + 1));
      std::unique_ptr<ConfFuncCtree> shared = mine.openTopic(kShared);
      std::unique_ptr<ConfFuncCtree> own = mine.openTopic(11 + p);
      // The numbers are handed to the parent in a file, because the processes share no memory.
      std::ofstream told(db.dir() / ("told-" + std::to_string(p)));
      bool all = true;
      for (int i = 0; i < kEach; ++i) {
        std::int32_t n = shared->addAppend(makeComment("W" + std::to_string(p), text(p, i)));
        told << n << "\n";
        // Nobody else writes to the own topic, so its numbers must follow the loop exactly. After
        // a first failure `&&` skips the adds to it, but the shared topic is still written.
        all = all && n > 0 && own->addAppend(makeComment("W", text(p, i))) == i + 1;
      }
      // Closed before the process ends, so that the parent finds every line once `wait` has
      // returned.
      told.close();
      return all ? 0 : 1;
    });
  }
  for (Child& child : children) EXPECT_EQ(child.wait(), 0) << "every add succeeded";

  TopicCheck shared = check(db, kShared);
  const std::int32_t total = kWriters * kEach;
  EXPECT_EQ(shared.numbers, upTo(total)) << "consecutive, none missing";
  EXPECT_EQ(shared.highest, total);
  EXPECT_EQ(shared.logEntries, static_cast<std::size_t>(total));
  // The multiset iterates in ascending order, so comparing with 1..160 catches missing and doubled
  // events alike.
  std::vector<std::int32_t> events(shared.events.begin(), shared.events.end());
  EXPECT_EQ(events, upTo(total)) << "one event per comment";
  EXPECT_TRUE(shared.timesGrow);
  std::map<std::int32_t, std::string> byNumber;
  for (std::size_t k = 0; k < shared.numbers.size(); ++k) byNumber[shared.numbers[k]] = shared.texts[k];
  std::set<std::int32_t> told;
  for (int p = 0; p < kWriters; ++p) {
    std::ifstream in(db.dir() / ("told-" + std::to_string(p)));
    std::int32_t n = 0;
    // A writer wrote one line per add, so line i belongs to its comment i.
    for (int i = 0; in >> n; ++i) {
      EXPECT_TRUE(told.insert(n).second) << "number " << n << " told twice";
      EXPECT_EQ(byNumber[n], text(p, i)) << "the comment stored under the number its writer was told";
    }
  }
  // Together with the uniqueness check above, this proves that the files name all 160 numbers.
  EXPECT_EQ(told.size(), static_cast<std::size_t>(total));
  for (int p = 0; p < kWriters; ++p) {
    TopicCheck own = check(db, 11 + p);
    EXPECT_EQ(own.numbers, upTo(kEach)) << "topic " << 11 + p;
    EXPECT_EQ(own.highest, kEach);
    EXPECT_EQ(own.events.size(), static_cast<std::size_t>(kEach));
  }
}

TEST(ConferenceLoad, AWriterKilledAnywhereLeavesEachCommentWholeOrAbsent) {
  Workstation ws;
  TestDatabase db("conference-kill", &ws.server);
  ws.attach(db.store());
  std::unique_ptr<ConfFuncCtree> topic = ws.createTopic(kShared);
  ASSERT_EQ(topic->creationError(), 0);
  // A fixed seed repeats the sequence of random values, though where a writer is actually hit
  // still depends on scheduling.
  std::mt19937 random(20261222);
  std::int32_t expected = 0;
  for (int round = 0; round < 8; ++round) {
    Child child([&](int) {
      ScriptedMessageBoxes quiet;
      Workstation mine;
      std::unique_ptr<TDbCtree> store = db.another(&mine.server);
      mine.attach(*store, 10000 * (round + 1));
      std::unique_ptr<ConfFuncCtree> writer = mine.openTopic(kShared);
      // Far more comments than fit into the few milliseconds allowed, so that the kill interrupts
      // the work.
      for (int i = 0; i < 100000; ++i) writer->addAppend(makeComment("K", text(round, i)));
      return 0;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(std::uniform_int_distribution<int>(5, 120)(random)));
    child.kill9();
    // The process must be gone before the database is examined, or the comments could still be
    // growing.
    child.wait();

    TopicCheck after = check(db, kShared);
    std::int32_t n = static_cast<std::int32_t>(after.numbers.size());
    EXPECT_EQ(after.numbers, upTo(n)) << "round " << round;
    // `expected` includes the parent's own comment of the round before. If a writer left 12, the
    // parent added number 13, and the next round may not find fewer than 13.
    EXPECT_GE(n, expected) << "round " << round << ": what was committed stays";
    EXPECT_EQ(after.highest, n) << "round " << round << ": the status agrees with the comments";
    EXPECT_EQ(after.logEntries, static_cast<std::size_t>(n)) << "round " << round;
    EXPECT_EQ(after.events.size(), static_cast<std::size_t>(n)) << "round " << round;
    // The killed writer's lock went with it.
    EXPECT_EQ(topic->addAppend(makeComment("P", "after round " + std::to_string(round))), n + 1) << "round " << round;
    expected = n + 1;
  }
}

}  // namespace
