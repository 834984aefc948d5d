// Verifies the SQLite engine between real processes: locks die with their
// holder, a walk sees what another process committed between two of its
// calls, serial numbers (also those a batch keeps until its commit) and
// fixed-record appends stay unique and complete under concurrent writers,
// and writers killed at random moments (also in
// the middle of batches over several files) leave every file intact, every
// record whole or absent and every batch whole or absent, the commit
// files of killed batches go once nothing needs them, and a file rolled back
// from a killed writer's journal damaged since is reported, never read in
// part; a file made by another process is found with no schema read again.
#include "platform/isam/sqliteengine.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <thread>
#include <vector>

#include "platform/isam/ctifiledef.h"
#include "tests/platform/isam/isamtestdir.h"
#include "tests/support/child.h"

namespace {

// An engine with one instance on the database, for a child process.
struct Workstation {
  explicit Workstation(const IsamTestDir& db) {
    engine.selectInstance(engine.newInstance());
    opened = engine.openDatabase(db.config());
  }
  SqliteEngine engine;
  int opened;
  std::array<char, 200> buffer{};
};

// Each case on every stored form.
class SqliteEngineProcesses : public ::testing::TestWithParam<StoredForm> {
 protected:
  void SetUp() override {
    engine.selectInstance(engine.newInstance());
    makeInForm(engine, GetParam());
    ASSERT_EQ(engine.createDatabase(db.config()), 0);
    ASSERT_EQ(engine.openDatabase(db.config()), 0);
  }
  bool apart() const { return GetParam() == StoredForm::kApart; }
  IsamTestDir db;
  SqliteEngine engine;
  std::array<char, 200> buffer{};
};

TEST_P(SqliteEngineProcesses, LocksAndOpensDieWithTheirHolder) {
  std::string status = vBigEndian(3) + "S";
  ASSERT_EQ(engine.addVRecord(kTopics, status + "body"), 0);
  TCtIFileDef def(std::make_unique<VString>("B3"), 4, 4096, 5, 1024, 1);
  def.addIndex(4, 0, 0, 0)->addSegment(0, 4, 0);
  ASSERT_EQ(engine.createFiles(def, ".ctd", ".cti", 0), 0);

  Child holder([&](int ready) {
    Workstation w(db);
    if (w.opened || w.engine.lockMode(kLockReads) || w.engine.getRecord(kTopicKey, status, w.buffer) ||
        w.engine.openFile(-1, "B3.ctd", kModeShared) < 0)
      return 1;
    Child::tellReady(ready);
    pause();
    return 0;
  });
  ASSERT_TRUE(holder.ready());
  ASSERT_EQ(engine.lockMode(kLockReads), 0);
  EXPECT_EQ(engine.getRecord(kTopicKey, status, buffer), kIsamLocked);
  EXPECT_LT(engine.openFile(-1, "B3.ctd", kModeExclusive), 0);
  EXPECT_EQ(engine.report().error, kIsamFileLocked);

  holder.kill9();
  holder.wait();
  EXPECT_EQ(engine.getRecord(kTopicKey, status, buffer), 0);
  EXPECT_GE(engine.openFile(-1, "B3.ctd", kModeExclusive), 0);
}

TEST_P(SqliteEngineProcesses, AWalkSeesWhatAnotherProcessCommittedBetweenItsCalls) {
  auto topic = [](std::uint32_t n, std::string_view body = "") { return vBigEndian(n) + "S" + std::string(body); };
  struct Case {
    const char* name;
    std::function<bool(Workstation&)> change;
    std::vector<std::string> rest;
  };
  const Case cases[] = {
      {"an add after it",
       [&](Workstation& w) { return w.engine.addVRecord(kTopics, topic(25)) == 0; },
       {topic(25), topic(30), topic(40)}},
      {"a delete of the next",
       [&](Workstation& w) {
         return w.engine.getRecord(kTopicKey, topic(30), w.buffer) == 0 && w.engine.deleteRecord(kTopics) == 0;
       },
       {topic(40)}},
      {"a rewrite of the next",
       [&](Workstation& w) {
         return w.engine.getRecord(kTopicKey, topic(30), w.buffer) == 0 &&
                w.engine.reWriteVRecord(kTopics, topic(30, "new")) == 0;
       },
       {topic(30, "new"), topic(40)}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (std::uint32_t n : {10u, 20u, 30u, 40u}) ASSERT_EQ(engine.addVRecord(kTopics, topic(n)), 0);
    ASSERT_EQ(engine.firstRecord(kTopicKey, buffer), 0);
    ASSERT_EQ(engine.nextRecord(kTopicKey, buffer), 0);
    ASSERT_EQ(std::string(buffer.data(), 5), topic(20));
    Child other([&](int) {
      Workstation w(db);
      return w.opened == 0 && c.change(w) ? 0 : 1;
    });
    ASSERT_EQ(other.wait(), 0);
    std::vector<std::string> rest;
    for (int rc = engine.nextRecord(kTopicKey, buffer); rc == 0; rc = engine.nextRecord(kTopicKey, buffer)) {
      std::string record(engine.varLength(kTopics), '\0');
      engine.reReadVRecord(kTopics, record, static_cast<std::int32_t>(record.size()));
      rest.push_back(record);
    }
    EXPECT_EQ(rest, c.rest);
    for (int rc = engine.firstRecord(kTopicKey, buffer); rc == 0; rc = engine.firstRecord(kTopicKey, buffer))
      ASSERT_EQ(engine.deleteRecord(kTopics), 0);
  }
}

// A batch that waited at the gate passes before one that did not: the
// holder, beginning again the moment it commits, comes after the waiter.
TEST_P(SqliteEngineProcesses, TheBatchGateGoesToWhoWaitedAtIt) {
  ASSERT_EQ(engine.beginBatch(), 0);
  Child waiter([&](int ready) {
    Workstation w(db);
    if (w.opened) return 1;
    Child::tellReady(ready);
    if (w.engine.beginBatch() || w.engine.addVRecord(kTopics, vBigEndian(7) + "S")) return 2;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    return w.engine.commitBatch() ? 3 : 0;
  });
  ASSERT_TRUE(waiter.ready());
  std::this_thread::sleep_for(std::chrono::milliseconds(200));  // it waits at the gate by now
  ASSERT_EQ(engine.commitBatch(), 0);
  ASSERT_EQ(engine.beginBatch(), 0);
  EXPECT_EQ(engine.getRecord(kTopicKey, vBigEndian(7) + "S", buffer), 0);  // its batch came first
  ASSERT_EQ(engine.commitBatch(), 0);
  EXPECT_EQ(waiter.wait(), 0);
}

// Waiters at the gate pass in the order they came: each, once through,
// finds the batches of those that came before it and no other.
TEST_P(SqliteEngineProcesses, WaitersAtTheGatePassInTheOrderTheyCame) {
  constexpr int kWaiters = 4;
  ASSERT_EQ(engine.beginBatch(), 0);
  std::vector<Child> waiters;
  for (int i = 0; i < kWaiters; ++i) {
    waiters.emplace_back([&, i](int ready) {
      Workstation w(db);
      if (w.opened) return 100;
      Child::tellReady(ready);
      if (w.engine.beginBatch()) return 101;
      int before = w.engine.recordCount(kTopics);
      if (w.engine.addVRecord(kTopics, vBigEndian(i + 1) + "S") || w.engine.commitBatch()) return 102;
      return before;
    });
    ASSERT_TRUE(waiters.back().ready());
    std::this_thread::sleep_for(std::chrono::milliseconds(40));  // it waits at the gate by now
  }
  ASSERT_EQ(engine.commitBatch(), 0);
  for (int i = 0; i < kWaiters; ++i) EXPECT_EQ(waiters[i].wait(), i) << "waiter " << i;
}

TEST_P(SqliteEngineProcesses, SerialAddsFromTwoProcessesAreUniqueAndRising) {
  constexpr int kAdds = 1000;
  constexpr int kBatched = 2;  // this writer adds ten at a time in one batch
  auto adder = [&](int id) {
    return [&, id](int ready) {
      Workstation w(db);
      if (w.opened) return 1;
      Child::tellReady(ready);
      std::string serials;
      for (int i = 0; i < kAdds; ++i) {
        if (id == kBatched && i % 10 == 0 && w.engine.beginBatch()) return 3;
        if (w.engine.addVRecord(kQueue, vBigEndian(0) + char('A' + id))) return 2;
        serials += vBigEndian(static_cast<std::uint32_t>(w.engine.serialNumber(kQueue)));
        if (id == kBatched && i % 10 == 9 && w.engine.commitBatch()) return 4;
      }
      std::ofstream(db.file("serials" + std::to_string(id)), std::ios::binary) << serials;
      return 0;
    };
  };
  Child a(adder(0)), b(adder(1)), c(adder(kBatched));
  ASSERT_TRUE(a.ready());
  ASSERT_TRUE(b.ready());
  ASSERT_TRUE(c.ready());
  ASSERT_EQ(a.wait(), 0);
  ASSERT_EQ(b.wait(), 0);
  ASSERT_EQ(c.wait(), 0);

  std::set<std::uint32_t> all;
  for (int id : {0, 1, kBatched}) {
    std::ifstream in(db.file("serials" + std::to_string(id)), std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), {});
    ASSERT_EQ(bytes.size(), 4u * kAdds);
    std::uint32_t previous = 0;
    for (int i = 0; i < kAdds; ++i) {
      auto s = static_cast<std::uint32_t>(vBigEndianAt(bytes.data() + 4 * i));
      EXPECT_GT(s, previous) << "writer " << id << " add " << i;
      previous = s;
      all.insert(s);
      // The record under that serial is this writer's.
      ASSERT_EQ(engine.getRecord(kQueueKey, vBigEndian(s), buffer), 0);
      EXPECT_EQ(buffer[4], 'A' + id);
    }
  }
  EXPECT_EQ(all.size(), 3u * kAdds);
}

TEST_P(SqliteEngineProcesses, ConcurrentFixedAppendsLoseNothing) {
  constexpr int kAppends = 300;
  auto appender = [&](char writer) {
    return [&, writer](int ready) {
      Workstation w(db);
      if (w.opened) return 1;
      Child::tellReady(ready);
      for (int i = 0; i < kAppends; ++i) {
        std::string r(1, writer);
        r += vBigEndian(i);
        if (w.engine.addRecord(kLog, r)) return 2;
      }
      return 0;
    };
  };
  Child a(appender('a')), b(appender('b'));
  ASSERT_TRUE(a.ready());
  ASSERT_TRUE(b.ready());
  ASSERT_EQ(a.wait(), 0);
  ASSERT_EQ(b.wait(), 0);

  ASSERT_EQ(engine.recordCount(kLog), 2 * kAppends);
  ASSERT_EQ(engine.firstRecord(kLog, buffer), 0);
  std::int32_t base = engine.currentPosition(kLog);
  std::map<char, std::uint32_t> next;
  for (int n = 0; n < 2 * kAppends; ++n) {
    ASSERT_EQ(engine.readAtPosition(kLog, base + 10 * n, buffer), 0) << "record " << n;
    auto seq = static_cast<std::uint32_t>(vBigEndianAt(buffer.data() + 1));
    EXPECT_EQ(seq, next[buffer[0]]++) << "record " << n;  // each writer's in order, none lost
  }
  EXPECT_EQ(engine.readAtPosition(kLog, base + 10 * 2 * kAppends, buffer), kIsamBeyondEnd);
}

// One logical operation spread over four files: a status record, a log
// record, an update event and a comment, all tagged with (writer, sequence).
int writeBatches(const IsamTestDir& db, std::uint8_t writer, int ready) {
  Workstation w(db);
  if (w.opened) return 1;
  int b1 = w.engine.openFile(-1, "B1.ctd", kModeShared);
  if (b1 < 0) return 2;
  std::mt19937 random(writer);
  // Ready once a large record is committed, so that every run of the test
  // has one to check however slowly the writers start.
  bool told = false;
  for (std::uint32_t seq = 0;; ++seq) {
    std::string tag = vBigEndian(std::uint32_t{writer} << 24 | seq);
    // Now and then a large record alone, outside any batch.
    if (seq % 7 == 3) {
      std::string big = tag + std::string(40000 + random() % 30000, static_cast<char>(writer));
      if (w.engine.addVRecord(7, big.substr(0, 4) + std::string(9, '\0') + big.substr(4))) return 3;
      if (!told) told = Child::tellReady(ready);
      continue;
    }
    if (w.engine.beginBatch()) return 4;
    bool ok = w.engine.addVRecord(kTopics, tag + "S" + std::string(500, 's')) == 0 &&
              w.engine.addRecord(kLog, tag + "log") == 0 && w.engine.addVRecord(kQueue, vBigEndian(0) + tag) == 0 &&
              w.engine.addVRecord(b1, tag + std::string(3000, 'c')) == 0;
    if (!ok || w.engine.commitBatch()) return 5;
  }
}

TEST_P(SqliteEngineProcesses, WritersKilledAtRandomLeaveWholeRecordsAndBatches) {
  TCtIFileDef def(std::make_unique<VString>("B1"), 4, 4096, 5, 1024, 1);
  def.addIndex(4, 0, 0, 0)->addSegment(0, 4, 0);
  ASSERT_EQ(engine.createFiles(def, ".ctd", ".cti", 0), 0);
  std::mt19937 random(20240611);
  std::uint8_t writer = 1;
  for (int round = 0; round < 8; ++round) {
    Child a([&, id = writer++](int ready) { return writeBatches(db, id, ready); });
    Child b([&, id = writer++](int ready) { return writeBatches(db, id, ready); });
    ASSERT_TRUE(a.ready());
    ASSERT_TRUE(b.ready());
    std::this_thread::sleep_for(std::chrono::milliseconds(30 + random() % 150));
    a.kill9();
    std::this_thread::sleep_for(std::chrono::milliseconds(random() % 20));
    b.kill9();
    EXPECT_EQ(a.wait(), -SIGKILL) << "round " << round;
    EXPECT_EQ(b.wait(), -SIGKILL) << "round " << round;
  }

  SqliteEngine after;
  after.selectInstance(after.newInstance());
  ASSERT_EQ(after.openDatabase(db.config()), 0);
  int b1 = after.openFile(-1, "B1.ctd", kModeShared);
  ASSERT_GE(b1, 0);
  for (int file : {1, 3, 5, 7, 9, 11, 12, 14, 17, b1})
    EXPECT_EQ(after.checkIntegrity(file), 0) << "file " << file << ": " << after.report().detail;

  // Every batch whole or absent: the four files hold the same tags.
  auto tagsOf = [&](int key, int file, std::size_t at, std::size_t length) {
    std::set<std::string> tags;
    for (int rc = after.firstRecord(key, buffer); rc == 0; rc = after.nextRecord(key, buffer)) {
      std::string r(after.varLength(file), '\0');
      after.reReadVRecord(file, r, static_cast<std::int32_t>(r.size()));
      EXPECT_GE(r.size(), at + length);
      tags.insert(r.substr(at, 4));
      if (file == kTopics) {
        EXPECT_EQ(r, r.substr(0, 5) + std::string(500, 's'));
      } else if (file == b1) {
        EXPECT_EQ(r.substr(4), std::string(3000, 'c'));
      }
    }
    return tags;
  };
  std::set<std::string> status = tagsOf(kTopicKey, kTopics, 0, 505);
  std::set<std::string> events = tagsOf(kQueueKey, kQueue, 4, 4);
  std::set<std::string> comments = tagsOf(b1 + 1, b1, 0, 3004);
  std::set<std::string> log;
  for (int rc = after.firstRecord(kLog, buffer); rc == 0; rc = after.nextRecord(kLog, buffer)) {
    EXPECT_EQ(std::string(buffer.data() + 4, 3), "log");
    log.insert(std::string(buffer.data(), 4));
  }
  EXPECT_FALSE(status.empty());
  EXPECT_EQ(status, log);
  EXPECT_EQ(status, events);
  EXPECT_EQ(status, comments);

  // Every large record whole: its bytes all the writer's own.
  int big = 0;
  for (int rc = after.firstRecord(8, buffer); rc == 0; rc = after.nextRecord(8, buffer), ++big) {
    std::string r(after.varLength(7), '\0');
    after.reReadVRecord(7, r, static_cast<std::int32_t>(r.size()));
    ASSERT_GT(r.size(), 13u + 40000);
    EXPECT_EQ(r.find_first_not_of(r[0], 13), std::string::npos) << "a torn record";
  }
  EXPECT_GT(big, 0);
}

// Ends this process at a chosen step of SQLite's commit: over several files,
// right after it made the super-journal, or as it deletes it to commit; over
// one file, as it deletes the file's journal to commit.
namespace killing {

enum class Step { kNone, kSuperJournalMade, kCommitting, kJournalDone };
Step step = Step::kNone;
sqlite3_vfs real;
sqlite3_vfs shim;

int open(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags, int* outFlags) {
  int rc = real.xOpen(&real, name, file, flags, outFlags);
  if (step == Step::kSuperJournalMade && (flags & SQLITE_OPEN_SUPER_JOURNAL)) kill(getpid(), SIGKILL);
  return rc;
}

int remove(sqlite3_vfs*, const char* name, int syncDir) {
  if (step == Step::kCommitting && std::strstr(name, "-mj")) kill(getpid(), SIGKILL);
  // Every page of the file is written and synced, and the journal is still hot.
  if (step == Step::kJournalDone && std::strstr(name, "-journal")) kill(getpid(), SIGKILL);
  return real.xDelete(&real, name, syncDir);
}

void at(Step chosen) {
  real = *sqlite3_vfs_find(nullptr);
  shim = real;
  shim.zName = "killing";
  shim.xOpen = open;
  shim.xDelete = remove;
  sqlite3_vfs_register(&shim, 1);
  step = chosen;
}

}  // namespace killing

std::vector<std::string> superJournals(const IsamTestDir& db) {
  std::vector<std::string> found;
  for (const auto& entry : std::filesystem::directory_iterator(db.path())) {
    std::string name = entry.path().filename().string();
    if (name.find(".DB-mj") != std::string::npos) found.push_back(name);
  }
  return found;
}

// With the records file, only a batch that also writes a file of its own (one
// outside the database directory) spans two SQLite files.
TEST_P(SqliteEngineProcesses, ABatchKilledInItsCommitLeavesNoSuperJournalOnceNothingNeedsIt) {
  TempDir outside("isam-outside");
  const std::string b1Name = apart() ? "B1" : (outside.path() / "B1").string();
  TCtIFileDef def(std::make_unique<VString>(b1Name), 4, 4096, 5, 1024, 1);
  def.addIndex(4, 0, 0, 0)->addSegment(0, 4, 0);
  ASSERT_EQ(engine.createFiles(def, ".ctd", ".cti", 0), 0);
  struct Case {
    const char* what;
    killing::Step step;
    bool overB1;  // the batch's second file is one the database does not list
  } cases[] = {
      {"killed having made its super-journal", killing::Step::kSuperJournalMade, false},
      {"killed as it commits, over a file opened by name", killing::Step::kCommitting, true},
  };
  std::uint32_t tag = 0;
  for (const Case& c : cases) {
    // Over the records file alone a batch needs no super-journal.
    const bool overB1 = c.overB1 || !apart();
    std::string key = vBigEndian(++tag);
    Child writer([&](int) {
      killing::at(c.step);
      Workstation w(db);
      int b1 = w.engine.openFile(-1, b1Name + ".ctd", kModeShared);
      if (w.opened || b1 < 0 || w.engine.beginBatch()) return 1;
      bool ok = w.engine.addVRecord(kTopics, key + "S") == 0 &&
                (overB1 ? w.engine.addVRecord(b1, key + "c") : w.engine.addRecord(kLog, key + "log")) == 0;
      return ok && w.engine.commitBatch() == 0 ? 2 : 3;
    });
    ASSERT_EQ(writer.wait(), -SIGKILL) << c.what;
    ASSERT_EQ(superJournals(db).size(), 1u) << c.what << ": the kill left its super-journal";

    // While another workstation has the database open, nothing is touched.
    SqliteEngine other;
    other.selectInstance(other.newInstance());
    ASSERT_EQ(other.openDatabase(db.config()), 0);
    if (!c.overB1) {
      EXPECT_EQ(superJournals(db).size(), 1u) << c.what;
    }
    other.closeSession();
    engine.closeSession();

    SqliteEngine alone;
    alone.selectInstance(alone.newInstance());
    ASSERT_EQ(alone.openDatabase(db.config()), 0);
    EXPECT_EQ(alone.getRecord(kTopicKey, key + "S", buffer), kIsamNotFound) << c.what << ": the batch is absent";
    if (overB1) {
      if (c.step == killing::Step::kCommitting) {
        EXPECT_EQ(superJournals(db).size(), 1u) << c.what << ": B1's journal still names it";
      }
      int b1 = alone.openFile(-1, b1Name + ".ctd", kModeShared);
      ASSERT_GE(b1, 0);
      EXPECT_EQ(alone.getRecord(b1 + 1, key, buffer), kIsamNotFound) << c.what << ": the batch is absent";
    }
    EXPECT_TRUE(superJournals(db).empty()) << c.what;
    for (int file : {1, 3, 11}) EXPECT_EQ(alone.checkIntegrity(file), 0) << c.what << ", file " << file;
    alone.closeSession();
    ASSERT_EQ(engine.openDatabase(db.config()), 0);
  }
}

// A topic record whose own bytes say how long it is: its number and 'S',
// the length of the rest and the rest all one letter.
std::string sizedTopic(std::uint32_t n, std::uint32_t length, char fill) {
  return vBigEndian(n) + "S" + vBigEndian(length) + std::string(length, fill);
}

std::vector<std::filesystem::path> journals(const IsamTestDir& db) {
  std::vector<std::filesystem::path> found;
  for (const auto& entry : std::filesystem::directory_iterator(db.path())) {
    std::string name = entry.path().filename().string();
    if (name.size() > 8 && name.compare(name.size() - 8, 8, "-journal") == 0) found.push_back(entry.path());
  }
  return found;
}

// A writer killed in its commit leaves its journal hot, and the journal lost
// some bytes since (cut short, or a byte changed): rolled back from it, the
// file may be malformed. Whoever reads it first (a workstation that starts
// now, or one that was running all along) then says the file is damaged,
// naming it, or reads every record whole; never records read short.
TEST_P(SqliteEngineProcesses, ADamagedHotJournalIsReportedNeverReadInPart) {
  engine.closeSession();
  constexpr int kSeeds = 48;
  constexpr std::uint32_t kTopicsMade = 40;
  int reported = 0, whole = 0;
  for (int seed = 1; seed <= kSeeds; ++seed) {
    const bool running = seed % 2 == 0;
    SCOPED_TRACE("seed " + std::to_string(seed) + (running ? ", read by a running workstation" : ", read at a start"));
    std::mt19937 random(static_cast<std::uint32_t>(seed));
    IsamTestDir dir;
    {
      SqliteEngine maker;
      maker.selectInstance(maker.newInstance());
      makeInForm(maker, GetParam());
      ASSERT_EQ(maker.createDatabase(dir.config()), 0);
      ASSERT_EQ(maker.openDatabase(dir.config()), 0);
      for (std::uint32_t n = 1; n <= kTopicsMade; ++n)
        ASSERT_EQ(maker.addVRecord(kTopics, sizedTopic(n, 20 + n * 150, 'a')), 0);
    }
    SqliteEngine reader;
    reader.selectInstance(reader.newInstance());
    std::array<char, 16> head{};
    if (running) {
      ASSERT_EQ(reader.openDatabase(dir.config()), 0);
      ASSERT_EQ(reader.firstRecord(kTopicKey, head), 0);
    }
    Child writer([&](int) {
      killing::at(killing::Step::kJournalDone);
      Workstation w(dir);
      if (w.opened || w.engine.beginBatch()) return 1;
      for (std::uint32_t n = 1; n <= kTopicsMade; ++n) {
        std::string key = vBigEndian(n) + "S";
        if (w.engine.getRecord(kTopicKey, key, w.buffer)) return 2;
        int rc = n % 5 == 0 ? w.engine.deleteRecord(kTopics)
                            : w.engine.reWriteVRecord(kTopics, sizedTopic(n, 7000 - n * 120, 'b'));
        if (rc) return 3;
      }
      for (std::uint32_t n = kTopicsMade + 1; n <= kTopicsMade + 10; ++n)
        if (w.engine.addVRecord(kTopics, sizedTopic(n, 3000, 'c'))) return 4;
      w.engine.commitBatch();
      return 5;
    });
    ASSERT_EQ(writer.wait(), -SIGKILL);
    std::vector<std::filesystem::path> hot = journals(dir);
    ASSERT_EQ(hot.size(), 1u) << "the kill left the journal";
    std::uintmax_t size = std::filesystem::file_size(hot[0]);
    ASSERT_GT(size, 4096u);
    auto at = static_cast<std::uintmax_t>(random() % size);
    if (random() % 2) {
      std::filesystem::resize_file(hot[0], at);
    } else {
      std::fstream file(hot[0], std::ios::in | std::ios::out | std::ios::binary);
      file.seekg(static_cast<std::streamoff>(at));
      char byte = 0;
      file.get(byte);
      file.seekp(static_cast<std::streamoff>(at));
      file.put(static_cast<char>(byte ^ (1 + random() % 255)));
    }
    std::string damaged = hot[0].filename().string();
    damaged.resize(damaged.size() - 8);

    int rc = running ? reader.firstRecord(kTopicKey, head) : reader.openDatabase(dir.config());
    if (rc == 0 && !running) rc = reader.firstRecord(kTopicKey, head);
    if (rc != 0) {
      EXPECT_EQ(rc, kIsamFileOpenFailed);
      EXPECT_EQ(reader.report().name, damaged) << reader.report().detail;
      EXPECT_NE(reader.report().detail.find(damaged), std::string::npos) << reader.report().detail;
      ++reported;
      continue;
    }
    for (; rc == 0; rc = reader.nextRecord(kTopicKey, head)) {
      std::string r(static_cast<std::size_t>(std::max(reader.varLength(kTopics), 0)), '\0');
      ASSERT_EQ(reader.reReadVRecord(kTopics, r, static_cast<std::int32_t>(r.size())), 0);
      ASSERT_GE(r.size(), 9u);
      std::size_t length = vBigEndianAt(r.data() + 5);
      EXPECT_EQ(r.size(), 9 + length) << "topic " << vBigEndianAt(r.data()) << " reads short";
    }
    EXPECT_EQ(rc, kIsamNotFound) << reader.report().detail;
    EXPECT_EQ(reader.checkIntegrity(kTopics), 0) << reader.report().detail;
    ++whole;
  }
  EXPECT_GT(reported, 0) << "no seed damaged the file";
  EXPECT_GT(whole, 0) << "no seed left the file whole";
}

// A file that another workstation makes in the records file is rows, not
// tables: this one finds it, reads what was added to it, and has nothing
// of the records file's schema to read again.
TEST(SqliteEngineSharedTables, AFileMadeInAnotherProcessChangesNoSchema) {
  IsamTestDir db;
  SqliteEngine engine;
  std::array<char, 200> buffer{};
  engine.selectInstance(engine.newInstance());
  ASSERT_EQ(engine.createDatabase(db.config()), 0);
  ASSERT_EQ(engine.openDatabase(db.config()), 0);
  ASSERT_EQ(engine.addVRecord(kTopics, vBigEndian(1) + "S"), 0);
  auto schemaVersion = [&] {
    sqlite3* raw = nullptr;
    long long version = -1;
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_open(db.file("RECORDS.DB").c_str(), &raw) == SQLITE_OK &&
        sqlite3_prepare_v2(raw, "PRAGMA schema_version", -1, &stmt, nullptr) == SQLITE_OK &&
        sqlite3_step(stmt) == SQLITE_ROW)
      version = sqlite3_column_int64(stmt, 0);
    sqlite3_finalize(stmt);
    sqlite3_close(raw);
    return version;
  };
  auto define = [](const char* name) {
    auto def = std::make_unique<TCtIFileDef>(std::make_unique<VString>(name), 4, 4096, 5, 1024, 1);
    def->addIndex(4, 0, 0, 0)->addSegment(0, 4, 0);
    return def;
  };
  // The first file of its shape makes its table; later ones make rows.
  ASSERT_EQ(engine.createFiles(*define("B1"), ".ctd", ".cti", 0x7BDE), 0);
  long long before = schemaVersion();
  Child maker([&](int) {
    Workstation w(db);
    if (w.opened || w.engine.createFiles(*define("B2"), ".ctd", ".cti", 0x7BDE)) return 1;
    int file = w.engine.openFile(-1, "B2.ctd", kModeShared);
    return file >= 0 && w.engine.addVRecord(file, vBigEndian(7) + "made elsewhere") == 0 ? 0 : 1;
  });
  ASSERT_EQ(maker.wait(), 0);
  EXPECT_EQ(schemaVersion(), before);
  int file = engine.openFile(-1, "B2.ctd", kModeShared);
  ASSERT_GE(file, 0) << engine.report().detail;
  ASSERT_EQ(engine.getRecord(file + 1, vBigEndian(7), buffer), 0);
  EXPECT_EQ(std::string(buffer.data() + 4, 14), "made elsewhere");
  EXPECT_EQ(engine.getRecord(kTopicKey, vBigEndian(1) + "S", buffer), 0);
}

INSTANTIATE_TEST_SUITE_P(StoredForms, SqliteEngineProcesses, kStoredForms, storedFormName);

}  // namespace
