// Verifies a topic over a real database: its creation and removal, comments
// numbered, stamped, stored, logged and announced in one commit (or not at
// all), numbers never given twice, ranges with gaps, replacing, deleting
// (and reporting a failed delete), expiry, counting, waiting for another
// workstation's status lock, the streams of embedded objects, and the
// identity, order and stored form every conference shares.
#include "store/topics/conffuncctree.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <limits>
#include <utility>
#include <vector>

#include "tests/store/support/conferencefixture.h"
#include "foundation/database/tdbstream.h"
#include "foundation/pictures/tlivegraphic.h"
#include "platform/views/core/varchiver.h"
#include "store/topics/cappend.h"
#include "store/topics/cinfo.h"
#include "store/topics/cstatus.h"
#include "tests/store/support/recordimages.h"
#include "tests/platform/isam/storedfiles.h"

namespace {

// Turns the day counts of `expireDays` into the seconds that times are kept in.
constexpr std::int32_t kDay = 86400;

// A picture of an embedded object whose stored form keeps its stream.
class TestLiveGraphic : public TLiveGraphic {
  V_CLASS(TestLiveGraphic);

  // Only the stream handle is archived, and `getFrom` fills the handle the object already has. The
  // two must stay in step, since reading consumes just what writing produced.
  void putTo(VArchiver& archive) const override { archive.putObject(streamHandle(), true); }
  void getFrom(VArchiver& archive) override { archive.getObject(streamHandle()); }
};

// The order of the members matters. `db_` is built with the server inside `ws_`, so `ws_` comes
// first, and `topic_` comes last so that it is destroyed while the store it works on still exists.
class ConferenceStore : public ::testing::Test {
 protected:
  ConferenceStore() { ws_.attach(db_.store()); }
  // The topic is made here and not in the constructor because the ASSERT macros return from the
  // function, which a constructor does not allow.
  void SetUp() override {
    topic_ = ws_.createTopic(42);
    ASSERT_EQ(topic_->creationError(), 0);
  }
  // Adds to the fixture's topic when none is given, and returns what `addAppend` returns: the new
  // number, or -1.
  std::int32_t add(const std::string& text, ConfFuncCtree* topic = nullptr) {
    return (topic ? topic : topic_.get())->addAppend(makeComment("ALICE", text));
  }
  // Accepts null and gives an empty list for it, so a refused range can be compared like any
  // other.
  static std::vector<std::int32_t> numbers(const VOrdCollect* comments) {
    std::vector<std::int32_t> out;
    if (comments) {
      for (VObject* c : *comments) out.push_back(static_cast<CAppend*>(c)->number());
    }
    return out;
  }
  // Lists the numbers that exist, by reading the whole range. That read counts as activity and
  // moves the topic's last change time, so a test that checks this time must do so with care about
  // the order.
  std::vector<std::int32_t> stored(ConfFuncCtree& topic) {
    std::unique_ptr<VOrdCollect> all = topic.getAppends(1, std::numeric_limits<std::int32_t>::max());
    std::vector<std::int32_t> out = numbers(all.get());
    // The collection and the comments in it are the caller's to free; `release` hands both over in
    // one go.
    if (all) freeWithContents(all.release());
    return out;
  }
  std::vector<std::int32_t> stored() { return stored(*topic_); }
  // Another workstation on the same database.
  struct Other {
    // `ws` is declared before `store` because the store is opened with that workstation's server.
    explicit Other(TestDatabase& db) : store(db.another(&ws.server)) { ws.attach(*store, 5000); }
    Workstation ws;
    std::unique_ptr<TDbCtree> store;
  };
  // Another workstation holding topic 42's status.
  struct StatusHolder : Other {
    // `readStatus` takes the lock on the status record. It stays held until `endUpdate` is called
    // on this workstation's store; dropping the `status` object does not let it go.
    explicit StatusHolder(TestDatabase& db) : Other(db), topic(ws.openTopic(42)), status(topic->readStatus()) {}
    std::unique_ptr<ConfFuncCtree> topic;
    std::unique_ptr<CStatus> status;
  };
  std::size_t logged(std::int16_t type) { return ws_.manager.countStored(type, 42); }

  // Time stands still at 1,000,000 until a test assigns `TestClock::now`, so exact times can be
  // expected.
  TestClock clock_{1'000'000};
  Workstation ws_;
  TestDatabase db_{"conference", &ws_.server};
  std::unique_ptr<ConfFuncCtree> topic_;
};

TEST_F(ConferenceStore, ANewTopicHasItsRecordsAndBothFiles) {
  std::unique_ptr<CInfo> info = topic_->getInfo();
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->name.str(), "MOD") << "the moderator";
  EXPECT_EQ(info->created, TestClock::now);
  std::unique_ptr<CStatus> status = topic_->getStatus();
  ASSERT_NE(status, nullptr);
  EXPECT_EQ(status->lastChangeTime, TestClock::now);
  EXPECT_EQ(status->lastAppendChangeTime, TestClock::now);
  EXPECT_EQ(status->lastInfoChangeTime, TestClock::now);
  // The highest number starts at 0 and the next comment gets one more, which is why the first
  // comment is number 1.
  EXPECT_EQ(status->highestNumber, 0);
  EXPECT_EQ(status->lastAppendTime, 0);
  EXPECT_TRUE(storedfiles::exists(db_.dir(), "B42.CTD"));
  EXPECT_TRUE(storedfiles::exists(db_.dir(), "D42.CTD"));
  EXPECT_EQ(topic_->lastAppendNumber(), 0);
  EXPECT_EQ(topic_->firstAppendNumber(), 0);
  EXPECT_EQ(topic_->priority(), CInfo::kPublic);
  EXPECT_EQ(topic_->getPicture(), nullptr) << "a picture is optional";
}

TEST_F(ConferenceStore, CommentsAreNumberedStampedStoredLoggedAndAnnounced) {
  for (int i = 1; i <= 3; ++i) {
    // The clock moves before each add, so the three comments carry 1,000,010, 1,000,020 and
    // 1,000,030.
    TestClock::now += 10;
    EXPECT_EQ(add("comment " + std::to_string(i)), i) << "an empty topic starts at 1";
  }
  for (std::int32_t n = 1; n <= 3; ++n) {
    std::unique_ptr<CAppend> comment = topic_->getAppend(n);
    ASSERT_NE(comment, nullptr);
    EXPECT_EQ(comment->number(), n);
    EXPECT_EQ(comment->time(), 1'000'000 + 10 * n);
    EXPECT_EQ(commentText(*comment), "comment " + std::to_string(n));
    EXPECT_EQ(comment->textPart(CAppend::kAuthor)->str(), "ALICE");
  }
  std::unique_ptr<CStatus> status = topic_->getStatus();
  EXPECT_EQ(status->highestNumber, 3);
  EXPECT_EQ(status->lastAppendTime, 1'000'030);
  // The status keeps the time of the last comment apart from the time of the last activity, and
  // only the former has moved.
  EXPECT_EQ(status->lastChangeTime, 1'000'000) << "adding is no activity";
  EXPECT_EQ(topic_->lastAppendTime(), 1'000'030u);
  EXPECT_EQ(logged(kLogAppend), 3u);
  std::vector<RecordingManager::Event> events = ws_.manager.storedEvents();
  ASSERT_EQ(events.size(), 3u);
  for (std::int32_t n = 1; n <= 3; ++n) {
    EXPECT_EQ(events[static_cast<std::size_t>(n - 1)].topic, 42);
    EXPECT_EQ(events[static_cast<std::size_t>(n - 1)].comment, n);
  }
  std::int32_t file = db_.store().open("B42", 1, 42, 0, 42, 2);
  // The key is the comment's number as four bytes, highest first. The explicit length is needed
  // because the leading bytes are zero and would end a C string at once. Reading the record raw
  // shows the stored bytes instead of a decoded comment.
  std::unique_ptr<VString> raw = db_.store().getRec(file, std::string("\0\0\0\1", 4));
  ASSERT_NE(raw, nullptr);
  EXPECT_EQ(raw->str().find("comment 1"), std::string::npos) << "the strings are enciphered";
  EXPECT_EQ(topic_->addAppend(nullptr), -1);
}

TEST_F(ConferenceStore, NumbersOfDeletedCommentsAreNeverGivenAgain) {
  for (int i = 1; i <= 7; ++i) add("c");
  ASSERT_EQ(topic_->deleteAppends(7, 7), 0);
  // The last number is that of the last comment still stored, so it falls back to 6. The next
  // number comes from the highest ever given, kept in the status, so it is 8 and not 7.
  EXPECT_EQ(topic_->lastAppendNumber(), 6);
  EXPECT_EQ(add("after"), 8);
  ASSERT_EQ(topic_->deleteAppends(1, 8), 0);
  // Even an emptied topic goes on counting instead of starting at 1 again.
  EXPECT_EQ(add("again"), 9);
  EXPECT_EQ(stored(), std::vector<std::int32_t>({9}));
}

TEST_F(ConferenceStore, ACommentsTimeNeverGoesBackAgainstItsNumber) {
  const std::int32_t clocks[] = {5000, 4000, 4000, 9000, 100};
  // Each time is the larger of the clock and the previous comment's time. At 4000 the second
  // comment is raised to 5000, 9000 is taken as it is, and at 100 the last one gets 9000.
  const std::int32_t times[] = {5000, 5000, 5000, 9000, 9000};
  for (int i = 0; i < 5; ++i) {
    TestClock::now = clocks[i];
    std::int32_t n = add("t");
    EXPECT_EQ(topic_->getAppend(n)->time(), times[i]) << "with the workstation's clock at " << clocks[i];
  }
}

TEST_F(ConferenceStore, RangesSkipGapsAndTouchTheStatus) {
  for (int i = 1; i <= 6; ++i) add("c" + std::to_string(i));
  // Deleting 2 and 4 leaves 1, 3, 5 and 6.
  ASSERT_EQ(topic_->deleteAppends(2, 2), 0);
  ASSERT_EQ(topic_->deleteAppends(4, 4), 0);
  TestClock::now = 2'000'000;
  struct Case {
    std::int32_t first, last;
    bool null;
    std::vector<std::int32_t> numbers;
  };
  // A valid range without comments gives an empty collection, even when it starts beyond the last
  // number. A range whose first number is below 1 or above its last gives null. The upper end may
  // exceed the last number, so the largest integer means "to the end".
  const Case cases[] = {
      {1, 6, false, {1, 3, 5, 6}},
      {3, 3, false, {3}},
      {2, 2, false, {}},
      {5, std::numeric_limits<std::int32_t>::max(), false, {5, 6}},
      {7, 100, false, {}},
      {0, 3, true, {}},
      {4, 3, true, {}},
      {-5, -1, true, {}},
  };
  for (const Case& c : cases) {
    std::unique_ptr<VOrdCollect> got = topic_->getAppends(c.first, c.last);
    EXPECT_EQ(got == nullptr, c.null) << c.first << ".." << c.last;
    EXPECT_EQ(numbers(got.get()), c.numbers) << c.first << ".." << c.last;
    if (got) freeWithContents(got.release());
  }
  // The clock was moved after all adds and deletions, so only the reads can have left this time.
  EXPECT_EQ(topic_->lastChangeTime(), 2'000'000u) << "reading a range is activity";
}

// A store that counts the comments it reads by key.
class CountingStore : public TDbCtree {
 public:
  using TDbCtree::TDbCtree;
  VObject* get(std::int32_t file, std::string_view key, int keyLength, VObject* into) override {
    // Reads through lower handles are passed on without being counted.
    if (file >= kFirstLogicalHandle) ++reads;
    return TDbCtree::get(file, key, keyLength, into);
  }
  long reads = 0;
};

TEST_F(ConferenceStore, ANumberFarAboveTheOthersIsReachedWithoutWalkingTheGap) {
  constexpr std::int32_t kFar = std::numeric_limits<std::int32_t>::max();
  const std::int32_t start = TestClock::now;
  Workstation counting;
  // A second store on the same database; topics opened through it have their reads counted, while
  // the fixture's store builds the data uncounted.
  CountingStore store(VString(db_.parameterFile()), &counting.server);
  counting.attach(store, 5000);
  // Each case works on comments 1, 2 and the largest possible number, written at start, start + 10
  // and start + 20. Counting since start + 15 finds comment 2 as the last older one and subtracts
  // numbers, giving kFar - 2 although just one comment qualifies. Expiry is run a day after start
  // + 15 with a limit of one day, so 1 and 2 are past it and the far one is not.
  struct Case {
    const char* name;
    std::function<void(ConfFuncCtree&)> run;
    long reads;  // at most
  } cases[] = {
      {"a range",
       [&](ConfFuncCtree& topic) {
         EXPECT_EQ(stored(topic), (std::vector<std::int32_t>{1, 2, kFar}));
       },
       3},
      {"counting since a time", [&](ConfFuncCtree& topic) { EXPECT_EQ(topic.countAppendsSince(start + 15), kFar - 2); },
       1},
      {"deleting a range", [&](ConfFuncCtree& topic) { EXPECT_EQ(topic.deleteAppends(2, kFar - 1), 0); }, 1},
      {"expiry", [&](ConfFuncCtree& topic) { EXPECT_EQ(topic.deleteExpiredAppends(start + 15 + kDay), 0); }, 3 + 2},
      {"removing the topic", [&](ConfFuncCtree& topic) { EXPECT_EQ(topic.removeStore(), 0); }, 3},
  };
  std::int32_t number = 100;
  for (const Case& c : cases) {
    // Comments 1 and 2, and one whose number the status let jump to the top.
    std::unique_ptr<ConfFuncCtree> made = ws_.createTopic(++number);
    TestClock::now = start;
    add("one", made.get());
    TestClock::now = start + 10;
    add("two", made.get());
    std::unique_ptr<CStatus> status = made->readStatus();
    // The next number is one above the highest in the status, so raising that to kFar - 1 makes
    // the following add land on kFar.
    status->highestNumber = kFar - 1;
    ASSERT_EQ(made->putStatus(std::move(status), false), 0);
    TestClock::now = start + 20;
    ASSERT_EQ(add("far", made.get()), kFar);
    std::unique_ptr<CInfo> info = made->getInfo();
    // Only the expiry case depends on this limit; without it nothing would be deleted there.
    info->expireDays = 1;
    ASSERT_EQ(made->putInfo(std::move(info)), 0);

    std::unique_ptr<ConfFuncCtree> topic = counting.openTopic(number);
    // Reset after the topic is opened, so that only the operation itself is measured.
    store.reads = 0;
    c.run(*topic);
    EXPECT_LE(store.reads, c.reads) << c.name << ": only the comments that exist are read";
  }
}

TEST_F(ConferenceStore, ReplacingRewritesTheCommentOfItsNumber) {
  add("first");
  add("second");
  TestClock::now = 3'000'000;
  std::unique_ptr<CAppend> changed = makeComment("BOB", "second, corrected");
  // The comment to overwrite is found by the number inside the new one, so it has to be set first.
  // Unlike adding, replacing does not stamp the time.
  changed->setNumber(2);
  changed->setTime(1234);
  EXPECT_EQ(topic_->replaceAppend(std::move(changed)), 0);
  std::unique_ptr<CAppend> back = topic_->getAppend(2);
  EXPECT_EQ(commentText(*back), "second, corrected");
  EXPECT_EQ(back->time(), 1234) << "written as it stands";
  EXPECT_EQ(topic_->lastAppendChangeTime(), 3'000'000u);
  EXPECT_EQ(topic_->lastChangeTime(), 3'000'000u);
  EXPECT_EQ(logged(kLogAppendChange), 1u);

  // The clock moves on so that a wrongly recorded change would show as 4,000,000 in the check
  // below.
  TestClock::now = 4'000'000;
  std::unique_ptr<CAppend> missing = makeComment("BOB", "nowhere");
  missing->setNumber(99);
  EXPECT_EQ(topic_->replaceAppend(std::move(missing)), dbErrNotFound);
  EXPECT_EQ(logged(kLogAppendChange), 1u) << "nothing replaced, nothing logged";
  EXPECT_EQ(topic_->lastAppendChangeTime(), 3'000'000u);
  EXPECT_EQ(topic_->getAppend(99), nullptr);
}

TEST_F(ConferenceStore, RangeDeletionsAnswerForWhatTheyDid) {
  for (int i = 1; i <= 5; ++i) add("c");
  ASSERT_EQ(topic_->deleteAppends(3, 3), 0);
  // The deletion that made the gap has already been logged, so later counts are compared with this
  // base.
  std::size_t before = logged(kLogAppendChange);
  struct Case {
    const char* name;
    std::int32_t first, last;
  };
  // A range reaching past the last comment is refused as a whole: with 4..6 the existing 4 and 5
  // both stay.
  const Case refused[] = {
      {"first after last", 4, 2}, {"first below 1", 0, 2}, {"beyond the last", 4, 6}, {"only gaps", 3, 3}};
  for (const Case& c : refused) EXPECT_EQ(topic_->deleteAppends(c.first, c.last), -1) << c.name;
  EXPECT_EQ(logged(kLogAppendChange), before) << "nothing deleted, nothing logged";
  EXPECT_EQ(stored(), std::vector<std::int32_t>({1, 2, 4, 5}));

  TestClock::now = 5'000'000;
  EXPECT_EQ(topic_->deleteAppends(2, 4), 0) << "a gap inside the range is no failure";
  EXPECT_EQ(stored(), std::vector<std::int32_t>({1, 5}));
  // One entry is logged for the range, although two comments, 2 and 4, were deleted.
  EXPECT_EQ(logged(kLogAppendChange), before + 1);
  EXPECT_EQ(topic_->lastAppendChangeTime(), 5'000'000u);
}

TEST_F(ConferenceStore, ADeleteThatFailsIsReportedAndTheRestGo) {
  for (int i = 1; i <= 3; ++i) add("c");
  Other other(db_);
  other.store->setShowErrors(false);
  std::int32_t theirs = other.store->open("B42", 1, 42, 0, 42, 2);
  ASSERT_NE(theirs, 0);
  // Reading for update locks the record until `endUpdate`, so the deletion meets a comment it
  // cannot remove.
  std::unique_ptr<CAppend> held = other.store->getUpdate<CAppend>(theirs, std::string("\0\0\0\2", 4), 4);
  ASSERT_NE(held, nullptr) << "the other workstation holds comment 2";
  db_.store().setShowErrors(false);
  // The locked comment does not end the loop: 1 and 3 are deleted, and the error for 2 is what the
  // call returns.
  EXPECT_EQ(topic_->deleteAppends(1, 3), dbErrLocked);
  EXPECT_EQ(stored(), std::vector<std::int32_t>({2}));
  EXPECT_EQ(logged(kLogAppendChange), 1u) << "what was deleted is logged";
  other.store->endUpdate();
}

TEST_F(ConferenceStore, ExpiryDeletesTheOlderPrefix) {
  struct Case {
    const char* name;
    std::int16_t days;
    std::vector<std::int32_t> ages;  // of comments 1, 2, ..., oldest first
    std::vector<std::int32_t> deleted;
    std::int32_t backdate;  // a comment given an old time afterwards, or 0
    std::vector<std::int32_t> remaining;
  };
  // Expiry walks up from the lowest number and stops at the first comment that is young enough.
  // With a limit of 1 day and ages of 2 days, 1 hour and 1 minute, only comment 1 goes. If comment
  // 3 is then backdated to 5 days it still stays, because the walk ends at comment 2. A limit of 0
  // or -1 turns expiry off.
  const Case cases[] = {
      {"0 days never expires", 0, {3 * kDay, 2 * kDay}, {}, 0, {1, 2}},
      {"off (-1) never expires", -1, {3 * kDay}, {}, 0, {1}},
      {"the older ones go", 1, {3 * kDay, 2 * kDay, 2 * kDay, 3600}, {}, 0, {4}},
      {"the first newer one ends it", 1, {2 * kDay, 3600, 60}, {}, 0, {2, 3}},
      {"gaps are passed over", 1, {3 * kDay, 3 * kDay, 2 * kDay, 60}, {2}, 0, {4}},
      {"all of them", 1, {3 * kDay, 2 * kDay}, {}, 0, {}},
      {"an old one after a newer one stays", 1, {2 * kDay, 3600, 60}, {}, 3, {2, 3}},
      {"an empty topic", 1, {}, {}, 0, {}},
  };
  const std::int32_t now = 50 * kDay;
  std::int32_t number = 100;
  for (const Case& c : cases) {
    std::unique_ptr<ConfFuncCtree> topic = ws_.createTopic(++number);
    std::unique_ptr<CInfo> info = topic->getInfo();
    info->expireDays = c.days;
    ASSERT_EQ(topic->putInfo(std::move(info)), 0) << c.name;
    // The ages must run from oldest to newest, because adding would raise a time that lies before
    // the previous comment's.
    for (std::int32_t age : c.ages) {
      TestClock::now = now - age;
      add("c", topic.get());
    }
    for (std::int32_t n : c.deleted) ASSERT_EQ(topic->deleteAppends(n, n), 0) << c.name;
    if (c.backdate != 0) {
      // Adding could not store an old time behind a newer one, but replacing writes the time as
      // given.
      std::unique_ptr<CAppend> old = topic->getAppend(c.backdate);
      old->setTime(now - 5 * kDay);
      ASSERT_EQ(topic->replaceAppend(std::move(old)), 0);
    }
    TestClock::now = 0;  // the argument gives the time
    EXPECT_EQ(topic->deleteExpiredAppends(static_cast<std::uint32_t>(now)), 0) << c.name;
    EXPECT_EQ(stored(*topic), c.remaining) << c.name;
  }
}

TEST_F(ConferenceStore, CountingCommentsSinceATime) {
  for (std::int32_t t : {100, 200, 300, 400}) {
    TestClock::now = t;
    add("c");
  }
  struct Case {
    std::uint32_t since;
    std::int32_t count;
  };
  // The count includes a comment written exactly at the given time. Since 250, comment 2 is the
  // last older one and 4 the highest number, so the answer is 4 - 2 = 2.
  for (const Case& c :
       {Case{500, 0}, Case{401, 0}, Case{400, 1}, Case{300, 2}, Case{250, 2}, Case{100, 4}, Case{1, 4}}) {
    EXPECT_EQ(topic_->countAppendsSince(c.since), c.count) << "since " << c.since;
  }
  ASSERT_EQ(topic_->deleteAppends(3, 3), 0);
  // The same subtraction explains this result: with comment 3 gone, 2 is still the last older
  // comment and 4 the last number.
  EXPECT_EQ(topic_->countAppendsSince(250), 2) << "a deleted comment inside the range still counts";
}

TEST_F(ConferenceStore, AFailureBetweenTheStepsLeavesNothingOfTheComment) {
  add("one");
  add("two");
  // Taken after two successful adds, so each failed add can be checked for having written nothing.
  std::size_t logBefore = ws_.manager.storedLog().size();
  std::size_t eventsBefore = ws_.manager.storedEvents().size();
  struct Case {
    const char* name;
    int failLog, failEvent;
  };
  Other other(db_);
  std::unique_ptr<ConfFuncCtree> theirs = other.ws.openTopic(42);
  std::uint32_t seconds = 0;
  // The fake clock jumps 20 seconds each time it is asked and the pause does nothing. A lock left
  // behind would therefore use up the waiting time at once and fail the test instead of delaying
  // it.
  TDbCtree::setLockWait([&seconds] { return seconds += 20; }, [] {});
  // The two cases break the add at different steps, each with its own error code; the caller gets
  // -1 for both.
  for (const Case& c : {Case{"the log entry", 1001, 0}, Case{"the update event", 0, 1002}}) {
    ws_.manager.failLog = c.failLog;
    ws_.manager.failEvent = c.failEvent;
    EXPECT_EQ(add("lost"), -1) << c.name;
    EXPECT_EQ(db_.store().lockLevel(), 0) << c.name << ": no lock is left behind";
    EXPECT_NE(theirs->readStatus(), nullptr) << c.name << ": another workstation gets the status at once";
    // The successful `readStatus` above took the lock itself, so it must be released before the
    // next round adds again.
    other.store->endUpdate();
    EXPECT_EQ(topic_->lastAppendNumber(), 2) << c.name;
    EXPECT_EQ(topic_->getStatus()->highestNumber, 2) << c.name;
    EXPECT_EQ(ws_.manager.storedLog().size(), logBefore) << c.name;
    EXPECT_EQ(ws_.manager.storedEvents().size(), eventsBefore) << c.name;
  }
  // The hook is static and refers to the local `seconds`, so it has to be removed before this test
  // returns.
  TDbCtree::setLockWait(nullptr, nullptr);
  ws_.manager.failLog = ws_.manager.failEvent = 0;
  // The failed adds used up no number, in contrast to comments that were stored and then deleted.
  EXPECT_EQ(add("three"), 3);
  EXPECT_EQ(db_.store().lockLevel(), 0);
  EXPECT_EQ(stored(), std::vector<std::int32_t>({1, 2, 3}));
}

// What is written alongside a comment is kept with it or not at all: here
// an update event of another topic, written into the store as the comment
// is; a comment left out of the queue has no event of its own.
TEST_F(ConferenceStore, WhatIsWrittenAlongsideACommentIsOneCommitWithIt) {
  add("one");
  struct Case {
    const char* name;
    bool queued;
    // Any answer but 0 makes the whole add fail, and the caller sees -1 whatever the code was.
    int answer;  // what the work alongside answers after its write
  };
  const Case cases[] = {
      {"kept, queued", true, 0},
      {"kept, not queued", false, 0},
      {"refused, queued", true, -1},
      {"refused with the store's code", false, 1002},
  };
  // Starting from 1, the kept cases become comments 2 and 3. Both refused ones are offered 4, and
  // it stays free.
  std::int32_t last = 1;
  std::vector<std::pair<std::int32_t, std::int32_t>> expected = {{42, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::int32_t> given;
    std::int32_t n = topic_->addAppendWith(makeComment("ALICE", c.name), c.queued, [&](std::int32_t number) {
      given.push_back(number);
      // The event goes to topic 7 to tell it from the comment's own event for topic 42. A real
      // write error takes precedence over the answer the case prescribes.
      int written = ws_.manager.postUpdateEvent(7, number);
      return written != 0 ? written : c.answer;
    });
    // The number is known to the work alongside even when that work then refuses, which is why the
    // refused cases are checked here too.
    ASSERT_EQ(given, std::vector<std::int32_t>{last + 1}) << "run once, with the comment's number";
    if (c.answer == 0) {
      ++last;
      // The comment's own event is expected ahead of the one written alongside, and only for a
      // queued comment.
      if (c.queued) expected.push_back({42, last});
      expected.push_back({7, last});
    }
    EXPECT_EQ(n, c.answer == 0 ? last : -1);
    EXPECT_EQ(stored().size(), static_cast<std::size_t>(last));
    EXPECT_EQ(topic_->getStatus()->highestNumber, last);
    EXPECT_EQ(logged(kLogAppend), static_cast<std::size_t>(last));
    std::vector<std::pair<std::int32_t, std::int32_t>> events;
    for (const RecordingManager::Event& e : ws_.manager.storedEvents()) events.push_back({e.topic, e.comment});
    EXPECT_EQ(events, expected);
    EXPECT_EQ(db_.store().lockLevel(), 0) << "no lock is left behind";
  }
}

TEST_F(ConferenceStore, AUserWhoStopsWaitingForTheStatusLockGetsNoNumber) {
  add("one");
  StatusHolder other(db_);
  ASSERT_NE(other.status, nullptr);
  std::uint32_t seconds = 0;
  // Each look at the clock adds 4 seconds, so the add soon reaches the point where the user is
  // asked whether to go on waiting.
  TDbCtree::setLockWait([&seconds] { return seconds += 4; }, [] {});
  // Set before the add, since the box is answered from inside it.
  db_.boxes().answer(IDNO);
  std::size_t boxes = db_.boxes().boxes.size();
  EXPECT_EQ(add("waiting"), -1);
  TDbCtree::setLockWait(nullptr, nullptr);
  EXPECT_EQ(db_.boxes().boxes.size(), boxes + 1) << "the user was asked";
  EXPECT_EQ(topic_->lastAppendNumber(), 1);
  EXPECT_EQ(ws_.manager.storedEvents().size(), 1u);
  other.store->endUpdate();
  // Number 2 was not lost to the abandoned attempt.
  EXPECT_EQ(add("after"), 2);
}

// A comment whose topic's status another workstation holds waits for it
// with no batch open: meanwhile that workstation can commit a batch of its
// own; once it lets the status go, the comment gets the next number.
TEST_F(ConferenceStore, AnAddWaitsForAHeldStatusWithNoBatchOpen) {
  add("one");
  StatusHolder other(db_);
  ASSERT_NE(other.status, nullptr);
  // Starts at -1 so that a pause hook that never ran cannot pass for a successful batch.
  int pauses = 0, theirBatch = -1;
  // Only the pause is replaced. The hook runs inside the waiting add, on the same thread of
  // control, and plays the other workstation: at the first pause it opens and commits a batch, at
  // the third it gives up the status.
  TDbCtree::setLockWait(nullptr, [&] {
    if (++pauses == 1) {
      theirBatch = other.store->beginBatch();
      if (theirBatch == 0) theirBatch = other.store->endBatch(true);
    }
    if (pauses == 3) other.store->endUpdate();
  });
  EXPECT_EQ(add("waited"), 2);
  TDbCtree::setLockWait(nullptr, nullptr);
  EXPECT_EQ(theirBatch, 0) << "the batch gate was free while the add waited";
  EXPECT_EQ(pauses, 3) << "it waited until the status was let go";
  EXPECT_EQ(db_.store().lockLevel(), 0);
  EXPECT_NE(other.topic->readStatus(), nullptr) << "the status is free after the add";
  // The check above locked the status again for the other workstation.
  other.store->endUpdate();
  EXPECT_EQ(topic_->getStatus()->highestNumber, 2);
}

TEST_F(ConferenceStore, DeletingACommentDisposesOfItsObjectsStreams) {
  // Null asks for a new stream; passing a handle opens the one it names.
  std::unique_ptr<TDBStream> stream = topic_->openObjectStream(nullptr);
  ASSERT_NE(stream, nullptr);
  std::uint32_t written = 0;
  ASSERT_TRUE(stream->writeAt(0, "object", 6, &written));
  // Copied out before the stream object goes, as the comments and the later lookups need it.
  TSHandle handle = stream->handle();
  stream.reset();
  // Both comments refer to the same stream, which sets up the case where the second finds it
  // already removed.
  for (int i = 0; i < 2; ++i) {
    std::unique_ptr<CAppend> comment = makeComment("ALICE", "with an object");
    auto* graphic = new TestLiveGraphic;
    graphic->streamHandle()->copyFrom(&handle);
    static_cast<VOrdCollect*>(comment->part(CAppend::kContent))->add(graphic);
    // A graphic whose handle names no stream must not make the deletion fail.
    static_cast<VOrdCollect*>(comment->part(CAppend::kContent))->add(new TestLiveGraphic);  // no stream yet
    ASSERT_EQ(topic_->addAppend(std::move(comment)), 1 + i);
  }
  std::unique_ptr<TDBStream> reopened = topic_->openObjectStream(&handle);
  ASSERT_NE(reopened, nullptr) << "adding keeps it";
  // Closed again before the deletion, so that this test does not hold the stream open itself.
  reopened.reset();
  // The stream goes with the first comment although comment 2 still refers to it; there is no
  // counting of references.
  ASSERT_EQ(topic_->deleteAppends(1, 1), 0);
  db_.store().setShowErrors(false);
  EXPECT_EQ(topic_->openObjectStream(&handle), nullptr) << "deleting the comment removed it";
  // Removing the topic deletes comment 2 as well, whose stream no longer exists.
  EXPECT_EQ(topic_->removeStore(), 0) << "a stream already gone does not stop the removal";
}

TEST_F(ConferenceStore, APictureChangeIsLoggedInTheSameCommit) {
  ws_.manager.failLog = 1001;
  // The log's error code is returned unchanged here, where a failed `addAppend` would give -1.
  EXPECT_EQ(topic_->putPicture(std::make_unique<TBitMap>()), 1001);
  EXPECT_EQ(topic_->getPicture(), nullptr) << "a change that cannot be logged is not made";
  ws_.manager.failLog = 0;
  ASSERT_EQ(topic_->putPicture(std::make_unique<TBitMap>()), 0);
  EXPECT_EQ(logged(kLogInfoChange), 1u) << "a new picture";
  // The first call created the picture record and this one replaces it; both count as a change of
  // information.
  ASSERT_EQ(topic_->putPicture(std::make_unique<TBitMap>()), 0);
  EXPECT_EQ(logged(kLogInfoChange), 2u) << "a changed picture";
  EXPECT_NE(topic_->getPicture(), nullptr);
}

TEST_F(ConferenceStore, RemovingATopicDeletesEverythingItStored) {
  add("one");
  ASSERT_EQ(topic_->putPicture(std::make_unique<TBitMap>()), 0);
  ASSERT_NE(topic_->getPicture(), nullptr);
  Other other(db_);
  std::unique_ptr<ConfFuncCtree> theirs = other.ws.openTopic(42);
  // The read makes the other store open the comment file and keep it open, so the removal cannot
  // simply delete that file.
  ASSERT_NE(theirs->getAppend(1), nullptr) << "another workstation has the comment file open";

  EXPECT_EQ(topic_->removeStore(), 0);
  db_.store().setShowErrors(false);
  other.store->setShowErrors(false);
  // The other workstation's topic object is still usable and just finds no comment.
  EXPECT_EQ(theirs->getAppend(1), nullptr) << "emptied when it could not be deleted";
  EXPECT_FALSE(storedfiles::exists(db_.dir(), "D42.CTD"));
  EXPECT_EQ(topic_->getInfo(), nullptr);
  EXPECT_EQ(topic_->getStatus(), nullptr);
  EXPECT_EQ(topic_->getPicture(), nullptr);
  EXPECT_EQ(topic_->lastChangeTime(), 0u) << "no status, no times";
  EXPECT_EQ(topic_->addAppend(makeComment("ALICE", "too late")), -1);

  std::unique_ptr<ConfFuncCtree> plain = ws_.createTopic(43);
  EXPECT_EQ(plain->removeStore(), 0) << "a topic that never had a picture";
  // Nobody else has this topic's file open, so it is really deleted and not merely emptied.
  EXPECT_FALSE(storedfiles::exists(db_.dir(), "B43.CTD"));
}

TEST_F(ConferenceStore, ClonesAreIndependentObjectsOfTheSameTopic) {
  add("one");
  // Set by hand so that the clone can be seen to carry these fields over along with the handle and
  // the name.
  topic_->status = kConfJoined;
  topic_->order = 3;
  std::unique_ptr<Conference> copy = topic_->clone();
  ASSERT_TRUE(copy->isKindOf(ConfFuncCtree::classRecord()));
  EXPECT_TRUE(copy->isEqual(topic_.get()));
  EXPECT_EQ(copy->name().str(), "Topic 42");
  EXPECT_EQ(copy->status, kConfJoined);
  EXPECT_EQ(copy->order, 3);
  // The clone reaches the same stored topic, so it continues the numbering and the original sees
  // the new comment.
  EXPECT_EQ(copy->addAppend(makeComment("BOB", "from the copy")), 2);
  EXPECT_EQ(topic_->lastAppendNumber(), 2);
}

TEST_F(ConferenceStore, TheKindIsReadOnceAndAskedAgainWhileThereIsNone) {
  // Opening creates nothing: topic 77 has no records, and its getters must cope with that.
  std::unique_ptr<ConfFuncCtree> bare = ws_.openTopic(77);
  EXPECT_EQ(bare->priority(), Conference::kKindNotRead) << "no information record";
  EXPECT_EQ(bare->lastAppendTime(), 0u);
  CInfo info;
  info.kind = CInfo::kPrivate;
  // The flag is true for writing the first record and false for rewriting it below.
  ASSERT_EQ(bare->putInfoRecord(info, true), 0);
  EXPECT_EQ(bare->priority(), CInfo::kPrivate) << "asked again";
  info.kind = CInfo::kChat;
  ASSERT_EQ(bare->putInfoRecord(info, false), 0);
  // The object remembers the kind after one successful read. A change written later is not noticed
  // by it, even when made through the same object.
  EXPECT_EQ(bare->priority(), CInfo::kPrivate) << "kept once read";
}

TEST(Conference, OrderEqualityAndStoredForm) {
  Workstation ws;
  ConfFuncCtree a(&ws.manager, CHandle(5, 1, 2, 3), VString("Alpha"), false, VString());
  ConfFuncCtree b(&ws.manager, CHandle(5, 1, 2, 3), VString("Beta"), false, VString());
  ConfFuncCtree c(&ws.manager, CHandle(6, 1, 2, 3), VString("Alpha"), false, VString());
  EXPECT_TRUE(a.isEqual(&b)) << "the same handle, whatever the names";
  EXPECT_FALSE(a.isEqual(&c));
  // The names decide here, as the handles are the same. Two topics can thus be equal and still
  // have a sort order between them.
  EXPECT_EQ(a.compare(&b), -1);
  VString text("not a topic");
  // An object that is no topic is answered with 1 instead of being read as one.
  EXPECT_EQ(a.compareOrder(&text), 1);
  EXPECT_EQ(a.compareOrder(&b), 0) << "equal order";
  b.order = 1;
  EXPECT_EQ(a.compareOrder(&b), 1);
  EXPECT_EQ(b.compareOrder(&a), -1);

  ImageBuilder v0;
  // The record ends with the name. Status, unread count, order and kind are absent, so reading has
  // to supply 0, 0, 32000 and 100 for them.
  v0.object("ConfFuncCtree").number(0).object("CHandle").handle(1, 2, 3).number(9).string("Old");
  std::unique_ptr<ConfFuncCtree> old = readImage<ConfFuncCtree>(v0.bytes());
  ASSERT_NE(old, nullptr);
  EXPECT_EQ(old->name().str(), "Old");
  EXPECT_EQ(old->status, 0);
  EXPECT_EQ(old->unreadCount, 0);
  EXPECT_EQ(old->order, 32000);
  EXPECT_EQ(old->kind, 100);

  // Two flags are combined to show that the status is stored as a set of bits and not as a single
  // state.
  a.status = kConfHeld | kConfUnread;
  a.unreadCount = 4;
  a.kind = 2;
  std::unique_ptr<ConfFuncCtree> back = copyThroughArchive(a);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->number(), 5);
  EXPECT_EQ(back->status, kConfHeld | kConfUnread);
  EXPECT_EQ(back->unreadCount, 4);
  EXPECT_EQ(back->kind, 2);
}

// Registration under this name lets the archive create the graphic when a stored comment
// containing one is read back, as deleting such a comment requires.
V_REGISTER(TestLiveGraphic, "TestLiveGraphic", vCreate<TestLiveGraphic>, &TLiveGraphic::classRecord());

}  // namespace
