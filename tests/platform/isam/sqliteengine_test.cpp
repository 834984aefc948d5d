// Verifies the SQLite engine within one process: opening and creating a
// database, keys and their orders, cursors that survive deletion, walks that
// see every change made between two of their calls, fixed records, serial
// numbers, batches, files by name, the directory syncs of commits, and the
// error numbers of each failure; two instances stand for two workstations.
#include "platform/isam/sqliteengine.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "platform/isam/ctifiledef.h"
#include "platform/isam/detail/sqlitefile.h"
#include "platform/isam/detail/sqlitevfs.h"
#include "tests/platform/isam/isamtestdir.h"

namespace {

// Each case on every stored form.
class SqliteEngineTest : public ::testing::TestWithParam<StoredForm> {
 protected:
  void SetUp() override {
    first = engine.newInstance();
    ASSERT_EQ(engine.selectInstance(first), 0);
    makeInForm(engine, GetParam());
    ASSERT_EQ(engine.createDatabase(db.config()), 0) << engine.report().detail;
    ASSERT_EQ(engine.openDatabase(db.config()), 0) << engine.report().detail;
  }

  // A second workstation on the same database.
  IsamEngine::Instance openSecond() {
    IsamEngine::Instance other = engine.newInstance();
    EXPECT_EQ(engine.selectInstance(other), 0);
    EXPECT_EQ(engine.openDatabase(db.config()), 0) << engine.report().detail;
    return other;
  }

  bool apart() const { return GetParam() == StoredForm::kApart; }
  // The SQLite file that holds a data file, and its record table there.
  std::string sqliteFile(const std::string& name) const { return db.file(apart() ? name : "RECORDS.DB"); }
  // SQL that gives the fixed-length file a record of that id, in a table
  // of its own or among the rows of its shape under its number.
  std::string rawRecord(const std::string& name, const std::string& id) const {
    if (GetParam() != StoredForm::kShared) {
      std::string table = apart() ? "rec" : "\"" + name + "/rec\"";
      return "INSERT INTO " + table + "(id, body) VALUES(" + id + ", zeroblob(10))";
    }
    std::string number = "(SELECT number FROM \"shared/files\" WHERE name = '" + name + "')";
    return "INSERT INTO \"shared/rec0\"(id, file, body) VALUES((" + number + " << 32) + " + id + ", " + number +
           ", zeroblob(10))";
  }

  std::string current(int file) {
    std::string out(engine.varLength(file), '\0');
    EXPECT_EQ(engine.reReadVRecord(file, out, static_cast<std::int32_t>(out.size())), 0);
    return out;
  }

  IsamTestDir db;
  SqliteEngine engine;
  IsamEngine::Instance first = 0;
  std::array<char, 200> buffer{};
};

TEST(SqliteEngineOpen, AnswersWhatIsMissing) {
  struct Case {
    const char* name;
    bool apart;          // a database with a file for each data file
    const char* remove;  // file removed after creation, or none
    const char* damage;  // file overwritten after creation, or none
    bool create;
    int error;
    int file;
    const char* named;  // the file the report names, or none
  };
  const Case cases[] = {
      {"no parameter file", false, "QORVCT.CFG", nullptr, false, kIsamNoParameterFile, -1, nullptr},
      {"no database", false, nullptr, nullptr, false, kIsamFileOpenFailed, 0, "KFENGINE.DB"},
      {"no directory file", false, "KFDIR.DB", nullptr, true, kIsamFileOpenFailed, 14, "KFDIR.DB"},
      {"damaged records file", false, nullptr, "RECORDS.DB", true, kIsamFileOpenFailed, 1, "KFCONTRL.DB"},
      {"complete", false, nullptr, nullptr, true, 0, -1, nullptr},
      {"no directory file of its own", true, "KFDIR.DB", nullptr, true, kIsamFileOpenFailed, 14, "KFDIR.DB"},
      {"no update queue of its own", true, "KFQUEUE.DB", nullptr, true, kIsamFileOpenFailed, 17, "KFQUEUE.DB"},
      {"damaged directory file of its own", true, nullptr, "KFDIR.DB", true, kIsamFileOpenFailed, 14, "KFDIR.DB"},
      {"damaged update queue of its own", true, nullptr, "KFQUEUE.DB", true, kIsamFileOpenFailed, 17, "KFQUEUE.DB"},
      {"complete with a file for each", true, nullptr, nullptr, true, 0, -1, nullptr},
  };
  for (const auto& c : cases) {
    IsamTestDir db;
    SqliteEngine engine;
    engine.selectInstance(engine.newInstance());
    engine.setFilesApart(c.apart);
    if (c.create) {
      ASSERT_EQ(engine.createDatabase(db.config()), 0) << c.name;
      ASSERT_EQ(std::filesystem::exists(db.file("RECORDS.DB")), !c.apart) << c.name;
    }
    if (c.remove) removeDataFile(db, c.remove);
    if (c.damage) std::ofstream(db.file(c.damage), std::ios::trunc) << std::string(2048, 'x');
    EXPECT_EQ(engine.openDatabase(db.config()), c.error) << c.name;
    EXPECT_EQ(engine.report().error, c.error) << c.name;
    if (c.error) {
      EXPECT_EQ(engine.report().file, c.file) << c.name;
    }
    EXPECT_EQ(engine.report().name, c.named ? c.named : "") << c.name;
    // A missing file and one that is there but unusable differ in the
    // system's code: the layer above tells an older database by it.
    if (c.error == kIsamFileOpenFailed) {
      EXPECT_EQ(engine.report().sysIo == ENOENT, c.remove != nullptr || !c.create) << c.name;
    }
    if (c.damage) {
      EXPECT_NE(engine.report().detail.find(c.damage), std::string::npos) << engine.report().detail;
    }
  }
}

// A creation cut short is completed in the form it began with; one that
// never began gets the records file.
TEST(SqliteEngineOpen, CreationKeepsTheFormItBegan) {
  struct Case {
    const char* what;
    const char* before;  // a file made before the creation, or none
    bool records;        // whether the database then has the records file
  } cases[] = {
      {"a new database", nullptr, true},
      {"begun with a file of its own", "KFDIR.DB", false},
      {"begun with the records file", "RECORDS.DB", true},
  };
  for (const Case& c : cases) {
    IsamTestDir db;
    if (c.before) {
      SqliteEngine early;
      early.selectInstance(early.newInstance());
      early.setFilesApart(!c.records);
      ASSERT_EQ(early.createDatabase(db.config()), 0) << c.what;
      for (const char* name : {"KFENGINE.DB", "KFCONTRL.DB", "KFDIR.DB", "RECORDS.DB"})
        if (std::string(name) != c.before) std::filesystem::remove(db.file(name));
    }
    SqliteEngine engine;
    engine.selectInstance(engine.newInstance());
    ASSERT_EQ(engine.createDatabase(db.config()), 0) << c.what;
    ASSERT_EQ(engine.openDatabase(db.config()), 0) << c.what << ": " << engine.report().detail;
    EXPECT_EQ(std::filesystem::exists(db.file("RECORDS.DB")), c.records) << c.what;
    EXPECT_EQ(std::filesystem::exists(db.file("KFCONTRL.DB")), !c.records) << c.what;
  }
}

TEST(SqliteEngineOpen, MalformedParameterFileNamesItsLine) {
  IsamTestDir db;
  std::ofstream(db.config()) << "files 50\nfile 0 M.DB marker\nfile 1 A.DB variable\nkey 3 4 unique 0 4 bytes\n";
  SqliteEngine engine;
  engine.selectInstance(engine.newInstance());
  EXPECT_EQ(engine.openDatabase(db.config()), kIsamBadParameterFile);
  EXPECT_NE(engine.report().detail.find("line 4"), std::string::npos) << engine.report().detail;
}

// Every call's answer while no instance is selected: the report says none is.
TEST(SqliteEngineInstances, WithNoneSelectedEachCallAnswersThatNoneIs) {
  SqliteEngine engine;
  IsamEngine::Instance gone = engine.newInstance();
  ASSERT_EQ(engine.freeInstance(gone), 0);
  EXPECT_EQ(engine.selectInstance(gone), kIsamNoInstance);
  std::array<char, 64> buffer{};
  TCtIFileDef def(std::make_unique<VString>("B5"), 4, 4096, 5, 1024, 1);
  struct Case {
    const char* name;
    std::function<int()> call;
    int answer;
  };
  const Case cases[] = {
      {"initDefault", [&] { return engine.initDefault(0, 10, 0); }, kIsamNoInstance},
      {"openDatabase", [&] { return engine.openDatabase("none.cfg"); }, kIsamNoInstance},
      {"createDatabase", [&] { return engine.createDatabase("none.cfg"); }, kIsamNoInstance},
      {"closeSession", [&] { return engine.closeSession(); }, kIsamNoInstance},
      {"getRecord", [&] { return engine.getRecord(1, "k", buffer); }, kIsamNoInstance},
      {"varLength", [&] { return engine.varLength(1); }, 0},
      {"reReadVRecord", [&] { return engine.reReadVRecord(1, buffer, 4); }, kIsamNoInstance},
      {"addVRecord", [&] { return engine.addVRecord(1, "r"); }, kIsamNoInstance},
      {"reWriteVRecord", [&] { return engine.reWriteVRecord(1, "r"); }, kIsamNoInstance},
      {"deleteRecord", [&] { return engine.deleteRecord(1); }, kIsamNoInstance},
      {"serialNumber", [&] { return engine.serialNumber(1); }, 0},
      {"firstRecord", [&] { return engine.firstRecord(1, buffer); }, kIsamNoInstance},
      {"nextRecord", [&] { return engine.nextRecord(1, buffer); }, kIsamNoInstance},
      {"firstInSet", [&] { return engine.firstInSet(2, "k", buffer, 1); }, kIsamNoInstance},
      {"nextInSet", [&] { return engine.nextInSet(2, buffer); }, kIsamNoInstance},
      {"addRecord", [&] { return engine.addRecord(1, "r"); }, kIsamNoInstance},
      {"currentPosition", [&] { return engine.currentPosition(1); }, 0},
      {"readAtPosition", [&] { return engine.readAtPosition(1, 0, buffer); }, kIsamNoInstance},
      {"writeAtPosition", [&] { return engine.writeAtPosition(1, 0, "r"); }, kIsamNoInstance},
      {"lockRecord", [&] { return engine.lockRecord(1, kLockRecord, 0); }, kIsamNoInstance},
      {"lockMode", [&] { return engine.lockMode(kLockFree); }, kIsamNoInstance},
      {"recordCount", [&] { return engine.recordCount(1); }, 0},
      {"keyCount", [&] { return engine.keyCount(2); }, 0},
      {"firstKey", [&] { return engine.firstKey(2, "k", buffer); }, 0},
      {"lastKey", [&] { return engine.lastKey(2, "k", buffer); }, 0},
      {"openFile", [&] { return engine.openFile(-1, "B5.ctd", 0); }, -1},
      {"closeDataFile", [&] { return engine.closeDataFile(1); }, kIsamNoInstance},
      {"closeFile", [&] { return engine.closeFile(1, 0); }, kIsamNoInstance},
      {"checkFreeFiles", [&] { return engine.checkFreeFiles(1); }, -1},
      {"createFiles", [&] { return engine.createFiles(def, ".ctd", ".cti", 0); }, kIsamNoInstance},
      {"closeFileDef", [&] { return engine.closeFileDef(def); }, kIsamNoInstance},
      {"rebuildFiles", [&] { return engine.rebuildFiles(def, ".ctd", ".cti", 0); }, kIsamNoInstance},
      {"deleteFile", [&] { return engine.deleteFile(1); }, kIsamNoInstance},
      {"deleteDataFile", [&] { return engine.deleteDataFile(1); }, kIsamNoInstance},
      {"fileName", [&] { return engine.fileName(1, buffer, 0); }, kIsamNoInstance},
      {"beginBatch", [&] { return engine.beginBatch(); }, kIsamNoInstance},
      {"commitBatch", [&] { return engine.commitBatch(); }, kIsamNoInstance},
      {"rollbackBatch", [&] { return engine.rollbackBatch(); }, kIsamNoInstance},
      {"checkIntegrity", [&] { return engine.checkIntegrity(1); }, kIsamNoInstance},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.call(), c.answer) << c.name;
    EXPECT_EQ(engine.report().error, kIsamNoInstance) << c.name;
  }
}

TEST_P(SqliteEngineTest, CreatingAgainReplacesNothing) {
  std::string record = "TDATABASE.VERSION";
  record.resize(40, ' ');
  record += "body";
  ASSERT_EQ(engine.addVRecord(kControl, record), 0);
  struct stat before {};
  ASSERT_EQ(stat(sqliteFile("KFCONTRL.DB").c_str(), &before), 0);

  SqliteEngine other;
  other.selectInstance(other.newInstance());
  EXPECT_EQ(other.createDatabase(db.config()), 0);
  ASSERT_EQ(other.openDatabase(db.config()), 0);
  std::array<char, 200> buf{};
  EXPECT_EQ(other.getRecord(kControlKey, record.substr(0, 40), buf), 0);
  struct stat after {};
  ASSERT_EQ(stat(sqliteFile("KFCONTRL.DB").c_str(), &after), 0);
  EXPECT_EQ(before.st_ino, after.st_ino);

  // A file by name is not created over an existing one either.
  TCtIFileDef def(std::make_unique<VString>("B5"), 4, 4096, 5, 1024, 1);
  def.addIndex(4, 0, 0, 0)->addSegment(0, 4, 0);
  ASSERT_EQ(engine.createFiles(def, ".ctd", ".cti", 0x7BDE), 0);
  EXPECT_EQ(std::filesystem::exists(db.file("B5.CTD")), apart()) << "a new file takes the database's form";
  int b5 = engine.openFile(-1, "B5.ctd", kModeShared);
  ASSERT_GE(b5, 0);
  ASSERT_EQ(engine.addVRecord(b5, vBigEndian(1) + "first comment"), 0);
  EXPECT_EQ(engine.createFiles(def, ".ctd", ".cti", 0x7BDE), kIsamFileExists);
  EXPECT_EQ(engine.recordCount(b5), 1);
}

TEST_P(SqliteEngineTest, FilesOpenedByNameOutnumberTheParameterFilesCount) {
  // The parameter file names 50 numbers; the files of 40 topics take 80 and
  // more, and every one keeps its own until it is closed.
  std::vector<int> numbers;
  for (int topic = 1; topic <= 40; ++topic) {
    for (const char* letter : {"B", "D"}) {
      std::string name = letter + std::to_string(topic);
      TCtIFileDef def(std::make_unique<VString>(name), 4, 4096, 5, 1024, 1);
      def.addIndex(4, 0, 0, 0)->addSegment(0, 4, 0);
      ASSERT_EQ(engine.createFiles(def, ".ctd", ".cti", 0x7BDE), 0) << name;
      ASSERT_EQ(engine.closeFileDef(def), 0);
      int number = engine.openFile(-1, name + ".ctd", kModeShared);
      ASSERT_GE(number, 0) << name << ": " << engine.report().error;
      ASSERT_EQ(engine.addVRecord(number, vBigEndian(static_cast<std::uint32_t>(topic)) + name), 0) << name;
      numbers.push_back(number);
    }
  }
  EXPECT_GE(engine.checkFreeFiles(2), 2);
  std::set<int> distinct(numbers.begin(), numbers.end());
  EXPECT_EQ(distinct.size(), numbers.size());
  // Each still reads its own records under its number.
  for (std::size_t i = 0; i < numbers.size(); ++i) {
    std::string name = (i % 2 == 0 ? "B" : "D") + std::to_string(i / 2 + 1);
    ASSERT_EQ(engine.getRecord(numbers[i] + 1, vBigEndian(static_cast<std::uint32_t>(i / 2 + 1)), buffer), 0) << name;
    EXPECT_EQ(current(numbers[i]).substr(4), name);
  }
  // A number freed by a close is given again before the tables grow.
  ASSERT_EQ(engine.closeDataFile(numbers[3]), 0);
  EXPECT_EQ(engine.openFile(-1, "D2.ctd", kModeShared), numbers[3]);
}

TEST(SqliteEngineOpen, RaisesTheDescriptorLimitForTheFilesKeptOpen) {
  rlimit before{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &before), 0);
  rlimit low = before;
  low.rlim_cur = std::min<rlim_t>(1024, before.rlim_max);
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &low), 0);
  IsamTestDir db;
  SqliteEngine engine;
  engine.selectInstance(engine.newInstance());
  ASSERT_EQ(engine.createDatabase(db.config()), 0);
  ASSERT_EQ(engine.openDatabase(db.config()), 0);
  rlimit after{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &after), 0);
  EXPECT_EQ(after.rlim_cur, before.rlim_max == RLIM_INFINITY ? 8192 : std::min<rlim_t>(8192, before.rlim_max));
  setrlimit(RLIMIT_NOFILE, &before);
}

TEST_P(SqliteEngineTest, NameKeyStartsAtTheLetterAndComparesBlankPadded) {
  ASSERT_EQ(engine.addVRecord(kDirectory, directoryRecord(7, 'U', "ALICE")), 0);
  ASSERT_EQ(engine.addVRecord(kDirectory, directoryRecord(8, 'G', "STAFF")), 0);
  ASSERT_EQ(engine.addVRecord(kDirectory, directoryRecord(9, 'U', "BOB")), 0);

  EXPECT_EQ(engine.getRecord(kNameKey, nameKey('U', "BOB"), buffer), 0);
  EXPECT_EQ(current(kDirectory), directoryRecord(9, 'U', "BOB"));
  EXPECT_EQ(engine.getRecord(kIdKey, vBigEndian(0) + vBigEndian(0) + vBigEndian(8), buffer), 0);
  EXPECT_EQ(current(kDirectory), directoryRecord(8, 'G', "STAFF"));
  EXPECT_EQ(engine.getRecord(kNameKey, nameKey('G', "ALICE"), buffer), kIsamNotFound);

  // A second entry of the same type and name is refused by the unique key.
  EXPECT_EQ(engine.addVRecord(kDirectory, directoryRecord(10, 'U', "ALICE", "other")), kIsamDuplicateKey);
  EXPECT_EQ(engine.keyCount(kNameKey), 3);

  // Users in name order: the set of 'U'.
  std::vector<std::string> users;
  for (int rc = engine.firstInSet(kNameKey, "U", buffer, 1); rc == 0; rc = engine.nextInSet(kNameKey, buffer))
    users.push_back(current(kDirectory).substr(13, current(kDirectory).find('\0', 13) - 13));
  EXPECT_EQ(users, (std::vector<std::string>{"ALICE", "BOB"}));
  EXPECT_EQ(engine.report().error, kIsamNotFound);
}

TEST_P(SqliteEngineTest, KeysOrderAsUnsignedBytes) {
  for (std::uint32_t topic : {0x80u, 0x7Fu, 0xFF000000u, 1u})
    ASSERT_EQ(engine.addVRecord(kTopics, vBigEndian(topic) + "S"), 0);
  std::vector<std::string> order;
  for (int rc = engine.firstRecord(kTopicKey, buffer); rc == 0; rc = engine.nextRecord(kTopicKey, buffer))
    order.push_back(current(kTopics).substr(0, 4));
  EXPECT_EQ(order,
            (std::vector<std::string>{vBigEndian(1), vBigEndian(0x7F), vBigEndian(0x80), vBigEndian(0xFF000000u)}));

  std::array<char, 5> key{};
  EXPECT_NE(engine.firstKey(kTopicKey, std::string(200, '\0'), key), 0);
  EXPECT_EQ(std::string(key.data(), 5), vBigEndian(1) + "S");
  EXPECT_NE(engine.lastKey(kTopicKey, std::string(200, '\xFF'), key), 0);
  EXPECT_EQ(std::string(key.data(), 5), vBigEndian(0xFF000000u) + "S");
  EXPECT_EQ(engine.firstKey(kControlKey, std::string(200, '\0'), key), 0);
  EXPECT_EQ(engine.report().countError, kIsamNotFound);
}

TEST_P(SqliteEngineTest, DeletingInASetLoopRemovesExactlyTheSet) {
  // Members of topics 4, 5 and 6; the loop deletes topic 5's.
  for (std::uint32_t topic : {4u, 5u, 6u})
    for (std::uint32_t member = 1; member <= 4; ++member)
      ASSERT_EQ(engine.addVRecord(9, vBigEndian(topic) + vBigEndian(0) + vBigEndian(0) + vBigEndian(member) + "m"), 0);
  int deleted = 0;
  for (int rc = engine.firstInSet(10, vBigEndian(5), buffer, 4); rc == 0; rc = engine.nextInSet(10, buffer)) {
    ASSERT_EQ(engine.deleteRecord(9), 0);
    ++deleted;
  }
  EXPECT_EQ(engine.report().error, kIsamNotFound);
  EXPECT_EQ(deleted, 4);
  EXPECT_EQ(engine.recordCount(9), 8);
  EXPECT_EQ(engine.firstInSet(10, vBigEndian(5), buffer, 4), kIsamNotFound);
  EXPECT_EQ(engine.firstInSet(10, vBigEndian(6), buffer, 4), 0);
  // The same in key order without a set: delete every other record.
  int seen = 0;
  for (int rc = engine.firstRecord(10, buffer); rc == 0; rc = engine.nextRecord(10, buffer))
    if (++seen % 2) {
      ASSERT_EQ(engine.deleteRecord(9), 0);
    }
  EXPECT_EQ(seen, 8);
  EXPECT_EQ(engine.recordCount(9), 4);
}

// A set deleted in one call: a part of the key's order as by the loop
// above, the whole file at once under a lock over all its records, which
// is refused while another workstation holds or waits for any of them,
// and which, like the records' own locks, keeps theirs off until the
// batch has committed.
TEST_P(SqliteEngineTest, DeletingASetInOneCallHonoursTheOthersLocks) {
  auto member = [](std::uint32_t topic, std::uint32_t n) {
    return vBigEndian(topic) + vBigEndian(0) + vBigEndian(0) + vBigEndian(n) + "m";
  };
  for (std::uint32_t topic : {4u, 5u, 6u})
    for (std::uint32_t n = 1; n <= 2; ++n) ASSERT_EQ(engine.addVRecord(9, member(topic, n)), 0);
  EXPECT_EQ(engine.deleteSet(10, 9, vBigEndian(5), 4), kIsamNotFound);
  EXPECT_EQ(engine.recordCount(9), 4);
  EXPECT_EQ(engine.firstInSet(10, vBigEndian(6), buffer, 4), 0);

  IsamEngine::Instance second = openSecond();
  ASSERT_EQ(engine.lockMode(kLockReads), 0);
  ASSERT_EQ(engine.getRecord(10, member(6, 2), buffer), 0);
  engine.selectInstance(first);
  ASSERT_EQ(engine.lockMode(kLockReads), 0);
  EXPECT_EQ(engine.deleteSet(10, 9, "", 0), kIsamLocked) << "the second holds one";
  EXPECT_EQ(engine.recordCount(9), 4) << "nothing is deleted";

  // The first takes one the second then waits for; let go, it stays the
  // second's turn.
  engine.selectInstance(second);
  ASSERT_EQ(engine.lockMode(kLockFree), 0);
  engine.selectInstance(first);
  ASSERT_EQ(engine.getRecord(10, member(4, 1), buffer), 0);
  engine.selectInstance(second);
  ASSERT_EQ(engine.lockMode(kLockReads), 0);
  EXPECT_EQ(engine.getRecord(10, member(4, 1), buffer), kIsamLocked);
  engine.selectInstance(first);
  ASSERT_EQ(engine.lockMode(kLockFree), 0);
  ASSERT_EQ(engine.lockMode(kLockReads), 0);
  EXPECT_EQ(engine.deleteSet(10, 9, "", 0), kIsamLocked) << "the second waits for one";
  engine.selectInstance(second);
  ASSERT_EQ(engine.getRecord(10, member(4, 1), buffer), 0);
  ASSERT_EQ(engine.lockMode(kLockFree), 0);

  engine.selectInstance(first);
  ASSERT_EQ(engine.beginBatch(), 0);
  EXPECT_EQ(engine.deleteSet(10, 9, "", 0), kIsamNotFound);
  EXPECT_EQ(engine.recordCount(9), 0);
  engine.selectInstance(second);
  ASSERT_EQ(engine.lockMode(kLockReads), 0);
  EXPECT_EQ(engine.getRecord(10, member(6, 1), buffer), kIsamLocked) << "deleted, not committed yet";
  engine.selectInstance(first);
  ASSERT_EQ(engine.commitBatch(), 0);
  engine.selectInstance(second);
  EXPECT_EQ(engine.getRecord(10, member(6, 1), buffer), kIsamNotFound);
  EXPECT_EQ(engine.recordCount(9), 0);
}

// A walk reads ahead; whatever changes the file between two of its calls,
// here or at another workstation, committed or undone, the next call sees.
TEST_P(SqliteEngineTest, AWalkSeesEveryChangeMadeBetweenItsCalls) {
  enum Walk { kOrder, kSet, kPhysical };
  struct Case {
    const char* name;
    Walk walk;
    std::function<void(SqliteEngine&, IsamEngine::Instance here, IsamEngine::Instance other)> change;
    std::vector<std::string> rest;  // what the walk reads after the change
  };
  auto topic = [](std::uint32_t n, std::string_view body = "") { return vBigEndian(n) + "S" + std::string(body); };
  auto member = [](std::uint32_t t, std::uint32_t m) {
    return vBigEndian(t) + vBigEndian(0) + vBigEndian(0) + vBigEndian(m);
  };
  std::array<char, 200> scratch{};
  auto removeTopic = [&](SqliteEngine& e, std::uint32_t n) {
    ASSERT_EQ(e.getRecord(kTopicKey, topic(n), scratch), 0);
    ASSERT_EQ(e.deleteRecord(kTopics), 0);
  };
  const Case cases[] = {
      {"an add of its own",
       kOrder,
       [&](SqliteEngine& e, auto, auto) { ASSERT_EQ(e.addVRecord(kTopics, topic(25)), 0); },
       {topic(25), topic(30), topic(40)}},
      {"another's add",
       kOrder,
       [&](SqliteEngine& e, auto, auto other) {
         e.selectInstance(other);
         ASSERT_EQ(e.addVRecord(kTopics, topic(35)), 0);
       },
       {topic(30), topic(35), topic(40)}},
      {"another's delete of the next",
       kOrder,
       [&](SqliteEngine& e, auto, auto other) {
         e.selectInstance(other);
         removeTopic(e, 30);
       },
       {topic(40)}},
      {"another's delete of where it stands",
       kOrder,
       [&](SqliteEngine& e, auto, auto other) {
         e.selectInstance(other);
         removeTopic(e, 20);
       },
       {topic(30), topic(40)}},
      {"another's rewrite of the next",
       kOrder,
       [&](SqliteEngine& e, auto, auto other) {
         e.selectInstance(other);
         ASSERT_EQ(e.getRecord(kTopicKey, topic(30), scratch), 0);
         ASSERT_EQ(e.reWriteVRecord(kTopics, topic(30, "new")), 0);
       },
       {topic(30, "new"), topic(40)}},
      {"an add of its own batch, seen inside it",
       kOrder,
       [&](SqliteEngine& e, auto, auto) {
         ASSERT_EQ(e.beginBatch(), 0);
         ASSERT_EQ(e.addVRecord(kTopics, topic(25)), 0);
       },
       {topic(25), topic(30), topic(40)}},
      {"an add of a batch undone",
       kOrder,
       [&](SqliteEngine& e, auto, auto) {
         ASSERT_EQ(e.beginBatch(), 0);
         ASSERT_EQ(e.addVRecord(kTopics, topic(25)), 0);
         std::array<char, 200> inside{};
         ASSERT_EQ(e.nextRecord(kTopicKey, inside), 0);  // reads 25 ahead, inside the batch
         ASSERT_EQ(e.rollbackBatch(), 0);
       },
       {topic(30), topic(40)}},
      {"another's add inside the set",
       kSet,
       [&](SqliteEngine& e, auto, auto other) {
         e.selectInstance(other);
         ASSERT_EQ(e.addVRecord(9, member(5, 25)), 0);
       },
       {member(5, 25), member(5, 30), member(5, 40)}},
      {"another's append",
       kPhysical,
       [&](SqliteEngine& e, auto, auto other) {
         e.selectInstance(other);
         ASSERT_EQ(e.addRecord(kLog, std::string(10, 'e')), 0);
       },
       {std::string(10, 'c'), std::string(10, 'd'), std::string(10, 'e')}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    IsamTestDir dir;
    SqliteEngine e;
    IsamEngine::Instance here = e.newInstance(), other = e.newInstance();
    e.selectInstance(here);
    ASSERT_EQ(e.createDatabase(dir.config()), 0);
    ASSERT_EQ(e.openDatabase(dir.config()), 0);
    for (std::uint32_t n : {10u, 20u, 30u, 40u}) {
      ASSERT_EQ(e.addVRecord(kTopics, topic(n)), 0);
      ASSERT_EQ(e.addVRecord(9, member(5, n)), 0);
      ASSERT_EQ(e.addVRecord(9, member(n == 40 ? 6 : 4, n)), 0);
    }
    for (char letter : std::string("abcd")) ASSERT_EQ(e.addRecord(kLog, std::string(10, letter)), 0);
    e.selectInstance(other);
    ASSERT_EQ(e.openDatabase(dir.config()), 0);
    e.selectInstance(here);

    int file = c.walk == kOrder ? kTopics : c.walk == kSet ? 9 : kLog;
    int order = c.walk == kOrder ? kTopicKey : c.walk == kSet ? 10 : kLog;
    auto read = [&] {
      std::string out(e.varLength(file), '\0');
      e.reReadVRecord(file, out, static_cast<std::int32_t>(out.size()));
      return out.substr(0, c.walk == kPhysical ? 10 : c.walk == kSet ? 16 : out.size());
    };
    auto next = [&] { return c.walk == kSet ? e.nextInSet(order, buffer) : e.nextRecord(order, buffer); };
    ASSERT_EQ(c.walk == kSet ? e.firstInSet(order, vBigEndian(5), buffer, 4) : e.firstRecord(order, buffer), 0);
    ASSERT_EQ(next(), 0);
    ASSERT_EQ(read().substr(0, 4), c.walk == kPhysical ? std::string(4, 'b')
                                   : c.walk == kSet    ? vBigEndian(5)
                                                       : vBigEndian(20));
    c.change(e, here, other);
    e.selectInstance(here);
    std::vector<std::string> rest;
    for (int rc = next(); rc == 0; rc = next()) rest.push_back(read());
    EXPECT_EQ(e.report().error, kIsamNotFound);
    EXPECT_EQ(rest, c.rest);
    e.rollbackBatch();
  }
}

TEST_P(SqliteEngineTest, FixedRecordsByPosition) {
  for (char c : std::string("abc")) ASSERT_EQ(engine.addRecord(kLog, std::string(10, c)), 0);
  ASSERT_EQ(engine.firstRecord(kLog, buffer), 0);
  std::int32_t base = engine.currentPosition(kLog);
  EXPECT_EQ(std::string(buffer.data(), 10), std::string(10, 'a'));

  EXPECT_EQ(engine.readAtPosition(kLog, base + 2 * 10, buffer), 0);
  EXPECT_EQ(std::string(buffer.data(), 10), std::string(10, 'c'));
  EXPECT_EQ(engine.writeAtPosition(kLog, base + 10, std::string(10, 'B')), 0);
  EXPECT_EQ(engine.readAtPosition(kLog, base + 10, buffer), 0);
  EXPECT_EQ(std::string(buffer.data(), 10), std::string(10, 'B'));

  EXPECT_EQ(engine.readAtPosition(kLog, base + 3 * 10, buffer), kIsamBeyondEnd);
  EXPECT_EQ(engine.report().file, kLog);
  EXPECT_EQ(engine.writeAtPosition(kLog, base + 3 * 10, std::string(10, 'x')), kIsamBeyondEnd);
  EXPECT_EQ(engine.recordCount(kLog), 3);
  // A short record is padded to the record length.
  ASSERT_EQ(engine.addRecord(kLog, "dd"), 0);
  EXPECT_EQ(engine.currentPosition(kLog), base + 30);
  EXPECT_EQ(current(kLog), std::string("dd") + std::string(8, '\0'));
}

// A damaged fixed-length file may hold an id that no 32-bit position can
// name: its position is refused as damage, and nothing is added after it.
TEST_P(SqliteEngineTest, AFixedRecordBeyondEveryPositionIsDamage) {
  sqlite3* raw = nullptr;
  ASSERT_EQ(sqlite3_open(sqliteFile("KFLOG.DB").c_str(), &raw), SQLITE_OK);
  // In the shared tables the highest id a file's rows can have.
  std::string id = GetParam() == StoredForm::kShared ? "4294967295" : "4611686018427387904";
  EXPECT_EQ(sqlite3_exec(raw, rawRecord("KFLOG.DB", id).c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(raw);
  ASSERT_EQ(engine.firstRecord(kLog, buffer), 0);
  EXPECT_EQ(engine.currentPosition(kLog), 0);
  EXPECT_EQ(engine.report().error, kIsamFileOpenFailed);
  EXPECT_EQ(engine.report().file, kLog);
  EXPECT_EQ(engine.addRecord(kLog, std::string(10, 'a')), kIsamWriteFailed);
  EXPECT_EQ(engine.recordCount(kLog), 1);
}

TEST_P(SqliteEngineTest, SerialNumbers) {
  // After an add: that record's. Before one: a fresh number the next add uses.
  ASSERT_EQ(engine.addVRecord(kQueue, std::string(4, '\0') + "first"), 0);
  EXPECT_EQ(engine.serialNumber(kQueue), 1);
  EXPECT_EQ(engine.serialNumber(kQueue), 1);
  ASSERT_EQ(engine.getRecord(kQueueKey, vBigEndian(1), buffer), 0);
  std::int32_t fresh = engine.serialNumber(kQueue);
  EXPECT_EQ(fresh, 2);
  ASSERT_EQ(engine.addVRecord(kQueue, std::string(4, '\0') + "second"), 0);
  // An add that used a handed-out number leaves the next call a fresh one,
  // so two such adds in a row never share a number.
  EXPECT_EQ(engine.serialNumber(kQueue), 3);
  ASSERT_EQ(engine.addVRecord(kQueue, std::string(4, '\0') + "third"), 0);
  EXPECT_EQ(engine.serialNumber(kQueue), 4);
  // A failed add spends the number too.
  ASSERT_EQ(engine.addVRecord(kDirectory, directoryRecord(1, 'U', "A")), 0);
  ASSERT_EQ(engine.firstRecord(kDirectory, buffer), 0);
  EXPECT_EQ(engine.serialNumber(kDirectory), 2);
  EXPECT_EQ(engine.addVRecord(kDirectory, directoryRecord(1, 'U', "A")), kIsamDuplicateKey);
  ASSERT_EQ(engine.addVRecord(kDirectory, directoryRecord(2, 'U', "B")), 0);
  EXPECT_EQ(engine.serialNumber(kDirectory), 3);

  // The queue's key is the serial written into the record: arrival order.
  std::vector<std::string> order;
  for (int rc = engine.firstRecord(kQueueKey, buffer); rc == 0; rc = engine.nextRecord(kQueueKey, buffer))
    order.push_back(current(kQueue));
  EXPECT_EQ(order,
            (std::vector<std::string>{vBigEndian(1) + "first", vBigEndian(2) + "second", vBigEndian(3) + "third"}));
}

// Records added in one call are added as a call for each would add them,
// alone or in a batch, however many: each with its serial number, placed
// where asked; a duplicate key stops the call there, spends its number,
// and what went in before it stays.
TEST_P(SqliteEngineTest, ManyRecordsAddAsOneAddEach) {
  constexpr std::size_t kRecords = 140, kDuplicate = 100;
  for (bool inBatch : {false, true}) {
    SCOPED_TRACE(inBatch ? "in a batch" : "alone");
    const std::string letter = inBatch ? "B" : "A";
    std::vector<std::string> keys;
    // Not in key order, and the duplicate's key that of the fourth.
    for (std::size_t i = 0; i < kRecords; ++i)
      keys.push_back(vBigEndian(static_cast<std::uint32_t>((i == kDuplicate ? 3 : i) * 919 % 1000)) + letter);
    std::vector<std::string> records = keys;
    const std::vector<int> at(records.size(), 5);
    std::vector<std::int32_t> serials(records.size(), -1);
    std::size_t added = 0;
    if (inBatch) {
      ASSERT_EQ(engine.beginBatch(), 0);
    }
    ASSERT_EQ(engine.addVRecords(kTopics, std::span(records).first(4), at, serials, added), 0);
    EXPECT_EQ(added, 4u);
    std::span<std::int32_t> rest = std::span(serials).subspan(4);
    EXPECT_EQ(engine.addVRecords(kTopics, std::span(records).subspan(4), std::span(at).subspan(4), rest, added),
              kIsamDuplicateKey);
    if (inBatch) {
      ASSERT_EQ(engine.commitBatch(), 0);
    }
    ASSERT_EQ(added, kDuplicate - 4);
    auto stored = [&](std::size_t i) { return keys[i] + vLittleEndian(static_cast<std::uint32_t>(serials[i])); };
    EXPECT_EQ(current(kTopics), stored(kDuplicate - 1)) << "the last one added is current";
    EXPECT_EQ(engine.serialNumber(kTopics), serials[kDuplicate - 1] + 2) << "the duplicate spent a number";
    for (std::size_t i = 0; i < kDuplicate; ++i) {
      SCOPED_TRACE(i);
      if (i > 0) {
        EXPECT_EQ(serials[i], serials[i - 1] + 1);
      }
      ASSERT_EQ(engine.getRecord(kTopicKey, keys[i], buffer), 0);
      EXPECT_EQ(current(kTopics), stored(i));
    }
    EXPECT_EQ(engine.getRecord(kTopicKey, keys[kDuplicate + 1], buffer), kIsamNotFound) << "none after the duplicate";
    EXPECT_EQ(engine.recordCount(kTopics), static_cast<std::int32_t>(kDuplicate * (inBatch ? 2 : 1)));
  }
}

TEST_P(SqliteEngineTest, LockedReadsBetweenInstances) {
  std::string status = vBigEndian(12) + "S";
  ASSERT_EQ(engine.addVRecord(kTopics, status + "v1"), 0);
  ASSERT_EQ(engine.lockMode(kLockReads), 0);
  ASSERT_EQ(engine.getRecord(kTopicKey, status, buffer), 0);
  ASSERT_EQ(engine.lockMode(kLockSuspend), 0);

  IsamEngine::Instance second = openSecond();
  EXPECT_EQ(engine.getRecord(kTopicKey, status, buffer), 0);  // unlocked reads still read
  ASSERT_EQ(engine.lockMode(kLockReads), 0);
  EXPECT_EQ(engine.getRecord(kTopicKey, status, buffer), kIsamLocked);
  EXPECT_EQ(engine.report().file, kTopics);

  engine.selectInstance(first);
  ASSERT_EQ(engine.reWriteVRecord(kTopics, status + "v2"), 0);
  ASSERT_EQ(engine.lockMode(kLockFree), 0);

  engine.selectInstance(second);
  EXPECT_EQ(engine.getRecord(kTopicKey, status, buffer), 0);
  EXPECT_EQ(current(kTopics), status + "v2");  // read again under the lock
  // Fixed records lock by position, held across lock modes until unlocked.
  ASSERT_EQ(engine.addRecord(kLog, std::string(10, 'r')), 0);
  std::int32_t at = engine.currentPosition(kLog);
  EXPECT_EQ(engine.lockRecord(kLog, kLockRecord, at), 0);
  engine.selectInstance(first);
  EXPECT_EQ(engine.lockRecord(kLog, kLockRecord, at), kIsamLocked);
  EXPECT_EQ(engine.getRecord(kTopicKey, status, buffer), 0);  // reads don't lock in mode 0
  engine.selectInstance(second);
  EXPECT_EQ(engine.lockRecord(kLog, kLockFree, at), 0);
  engine.selectInstance(first);
  EXPECT_EQ(engine.lockRecord(kLog, kLockRecord, at), 0);
}

// A lock that another found taken goes to that waiter next: its holder,
// letting go and asking again at once, is told it is held until the
// waiter had it. The waiter's claim ends when it takes the lock or stops
// locking.
TEST_P(SqliteEngineTest, ARecordLockGoesToWhoWaitedForIt) {
  std::string status = vBigEndian(12) + "S";
  ASSERT_EQ(engine.addVRecord(kTopics, status + "v1"), 0);
  ASSERT_EQ(engine.lockMode(kLockReads), 0);
  ASSERT_EQ(engine.getRecord(kTopicKey, status, buffer), 0);
  IsamEngine::Instance second = openSecond();
  ASSERT_EQ(engine.lockMode(kLockReads), 0);
  EXPECT_EQ(engine.getRecord(kTopicKey, status, buffer), kIsamLocked);

  engine.selectInstance(first);
  ASSERT_EQ(engine.lockMode(kLockFree), 0);
  ASSERT_EQ(engine.lockMode(kLockReads), 0);
  EXPECT_EQ(engine.getRecord(kTopicKey, status, buffer), kIsamLocked);  // the second waits for it
  engine.selectInstance(second);
  EXPECT_EQ(engine.getRecord(kTopicKey, status, buffer), 0);
  ASSERT_EQ(engine.lockMode(kLockFree), 0);
  engine.selectInstance(first);
  EXPECT_EQ(engine.getRecord(kTopicKey, status, buffer), 0);  // its own turn now
  ASSERT_EQ(engine.lockMode(kLockFree), 0);

  // A waiter that gives up leaves no claim behind.
  engine.selectInstance(second);
  ASSERT_EQ(engine.lockMode(kLockReads), 0);
  ASSERT_EQ(engine.getRecord(kTopicKey, status, buffer), 0);
  engine.selectInstance(first);
  ASSERT_EQ(engine.lockMode(kLockReads), 0);
  EXPECT_EQ(engine.getRecord(kTopicKey, status, buffer), kIsamLocked);
  ASSERT_EQ(engine.lockMode(kLockFree), 0);
  engine.selectInstance(second);
  ASSERT_EQ(engine.lockMode(kLockFree), 0);
  ASSERT_EQ(engine.lockMode(kLockReads), 0);
  EXPECT_EQ(engine.getRecord(kTopicKey, status, buffer), 0);
}

// A batch that locks many records of one file locks them all at once: a
// peer then finds any of them taken until the batch has ended, as it finds
// each one the batch wrote. Never outside a batch, and never while the peer
// holds or waits for one of them; after the batch every one is free again,
// those locked alone before the span among them.
TEST_P(SqliteEngineTest, ABatchOfManyRecordLocksTakesThemAllAtOnceWhereNoneIsAnothers) {
  auto key = [](std::uint32_t n) { return vBigEndian(n) + "S"; };
  constexpr std::uint32_t kMany = 300, kUntouched = kMany + 1, kPeers = kMany + 2;
  for (std::uint32_t n = 1; n <= kPeers; ++n) ASSERT_EQ(engine.addVRecord(kTopics, key(n) + "v"), 0);
  IsamEngine::Instance second = openSecond();
  auto lockAs = [&](IsamEngine::Instance who, std::uint32_t n) {
    engine.selectInstance(who);
    EXPECT_EQ(engine.lockMode(kLockReads), 0);
    int rc = engine.getRecord(kTopicKey, key(n), buffer);
    engine.lockMode(kLockSuspend);
    return rc;
  };
  auto freeAll = [&](IsamEngine::Instance who) {
    engine.selectInstance(who);
    EXPECT_EQ(engine.lockMode(kLockFree), 0);
  };
  enum Peer { kNothing, kHolds, kWaits };
  struct Case {
    const char* name;
    bool inBatch;
    Peer peer;
    bool allAtOnce;
  } cases[] = {
      {"in a batch", true, kNothing, true},
      {"outside a batch", false, kNothing, false},
      {"the peer holds one", true, kHolds, false},
      {"the peer waits for one", true, kWaits, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.peer == kHolds) {
      ASSERT_EQ(lockAs(second, kPeers), 0);
    }
    if (c.peer == kWaits) {
      ASSERT_EQ(lockAs(first, kPeers), 0);
      ASSERT_EQ(lockAs(second, kPeers), kIsamLocked);
    }
    engine.selectInstance(first);
    if (c.inBatch) {
      ASSERT_EQ(engine.beginBatch(), 0);
    }
    for (std::uint32_t n = 1; n <= kMany; ++n) ASSERT_EQ(lockAs(first, n), 0) << n;
    EXPECT_EQ(lockAs(second, kUntouched), c.allAtOnce ? kIsamLocked : 0);
    EXPECT_EQ(lockAs(second, 1), kIsamLocked);
    EXPECT_EQ(lockAs(second, kMany), kIsamLocked);
    engine.selectInstance(first);
    if (c.inBatch) {
      ASSERT_EQ(engine.commitBatch(), 0);
    }
    freeAll(first);
    freeAll(second);
    for (std::uint32_t n = 1; n <= kPeers; ++n) ASSERT_EQ(lockAs(second, n), 0) << "free again: " << n;
    freeAll(second);
  }
}

class LogicalFileTest : public SqliteEngineTest {
 protected:
  // The topic's comment file, opened with its lock file as the layer does.
  int openComments(int mode, int& lockFd) {
    int number = engine.openFile(-1, "b5.ctd", mode);
    if (number < 0) return number;
    lockFd = ::open(db.file("C5.LOK").c_str(), O_RDONLY | O_CREAT, 0666);
    engine.setLockEntry(number, lockFd, 0);
    engine.setLockEntry(number + 1, lockFd, 1);
    return number;
  }

  void SetUp() override {
    SqliteEngineTest::SetUp();
    TCtIFileDef def(std::make_unique<VString>("B5"), 4, 4096, 5, 1024, 1);
    def.addIndex(4, 0, 0, 0)->addSegment(0, 4, 0);
    ASSERT_EQ(engine.createFiles(def, ".ctd", ".cti", 0x7BDE), 0);
  }
  void TearDown() override {
    for (int fd : fds) ::close(fd);
  }
  std::vector<int> fds;
};

TEST_P(LogicalFileTest, LockFilesExcludeOtherInstances) {
  int lock1 = -1, lock2 = -1;
  int b5 = openComments(kModeShared, lock1);
  ASSERT_GE(b5, 0) << engine.report().detail;
  fds.push_back(lock1);
  EXPECT_GT(b5, kQueueKey);  // after the fixed files
  ASSERT_EQ(engine.addVRecord(b5, vBigEndian(1) + "one"), 0);
  ASSERT_EQ(engine.lockMode(kLockReads), 0);
  ASSERT_EQ(engine.getRecord(b5 + 1, vBigEndian(1), buffer), 0);

  IsamEngine::Instance second = openSecond();
  int other = openComments(kModeShared, lock2);
  ASSERT_GE(other, 0);
  fds.push_back(lock2);
  ASSERT_EQ(engine.lockMode(kLockReads), 0);
  EXPECT_EQ(engine.getRecord(other + 1, vBigEndian(1), buffer), kIsamLocked);
  // Closing the other instance's file ends its locks.
  engine.selectInstance(first);
  ASSERT_EQ(engine.closeDataFile(b5), 0);
  engine.selectInstance(second);
  EXPECT_EQ(engine.getRecord(other + 1, vBigEndian(1), buffer), 0);
}

TEST_P(LogicalFileTest, ExclusiveOpensAndDeletion) {
  int lock1 = -1;
  int b5 = openComments(kModeShared, lock1);
  ASSERT_GE(b5, 0);
  fds.push_back(lock1);

  openSecond();
  EXPECT_LT(engine.openFile(-1, "B5.ctd", kModeExclusive), 0);
  EXPECT_EQ(engine.report().error, kIsamFileLocked);
  int shared = engine.openFile(-1, "B5.ctd", kModeShared);
  ASSERT_GE(shared, 0);
  EXPECT_EQ(engine.deleteDataFile(shared), kIsamFileLocked);  // the first still has it
  ASSERT_EQ(engine.closeDataFile(shared), 0);

  engine.selectInstance(first);
  ASSERT_EQ(engine.deleteDataFile(b5), 0);
  EXPECT_FALSE(std::filesystem::exists(db.file("B5.CTD")));
  EXPECT_LT(engine.openFile(-1, "B5.ctd", kModeShared), 0);
  EXPECT_EQ(engine.report().error, kIsamFileOpenFailed);
  std::array<char, 60> name{};
  EXPECT_EQ(engine.fileName(kDirectory, name, 0), 0);
  EXPECT_STREQ(name.data(), "KFDIR.DB");
}

// A batch keeps the serial counter and writes it back when it commits,
// also for a file closed before the commit; an undone batch gives its
// numbers back.
TEST_P(LogicalFileTest, ABatchKeepsItsSerialNumbersUntilItEnds) {
  int lock1 = -1;
  int b5 = openComments(kModeShared, lock1);
  ASSERT_GE(b5, 0);
  fds.push_back(lock1);
  ASSERT_EQ(engine.beginBatch(), 0);
  ASSERT_EQ(engine.addVRecord(kQueue, vBigEndian(0) + "undone"), 0);
  EXPECT_EQ(engine.serialNumber(kQueue), 1);
  ASSERT_EQ(engine.rollbackBatch(), 0);

  ASSERT_EQ(engine.beginBatch(), 0);
  for (const char* body : {"one", "two"}) ASSERT_EQ(engine.addVRecord(kQueue, vBigEndian(0) + body), 0);
  EXPECT_EQ(engine.serialNumber(kQueue), 2);
  for (std::uint32_t n : {1u, 2u}) ASSERT_EQ(engine.addVRecord(b5, vBigEndian(n) + "c"), 0);
  ASSERT_EQ(engine.closeDataFile(b5), 0);
  ASSERT_EQ(engine.commitBatch(), 0);

  ASSERT_EQ(engine.addVRecord(kQueue, vBigEndian(0) + "three"), 0);
  EXPECT_EQ(engine.serialNumber(kQueue), 3);
  b5 = engine.openFile(-1, "B5.ctd", kModeShared);
  ASSERT_GE(b5, 0);
  EXPECT_EQ(engine.addVRecord(b5, vBigEndian(3) + "c"), 0);  // no id of the batch's again
  EXPECT_EQ(engine.recordCount(b5), 3);
}

// Two opens of one file in one instance: what one writes, the other reads,
// also inside a batch, where no commit tells of it.
TEST_P(LogicalFileTest, AWriteThroughOneOpenIsReadThroughAnother) {
  int lock1 = -1;
  int b5 = openComments(kModeShared, lock1);
  ASSERT_GE(b5, 0);
  fds.push_back(lock1);
  int again = engine.openFile(-1, "B5.ctd", kModeShared);
  ASSERT_GE(again, 0);
  ASSERT_EQ(engine.addVRecord(b5, vBigEndian(1) + "one"), 0);
  ASSERT_EQ(engine.getRecord(again + 1, vBigEndian(1), buffer), 0);
  ASSERT_EQ(engine.beginBatch(), 0);
  ASSERT_EQ(engine.getRecord(b5 + 1, vBigEndian(1), buffer), 0);
  ASSERT_EQ(engine.reWriteVRecord(b5, vBigEndian(1) + "new"), 0);
  ASSERT_EQ(engine.getRecord(again + 1, vBigEndian(1), buffer), 0);
  EXPECT_EQ(current(again), vBigEndian(1) + "new");
  ASSERT_EQ(engine.rollbackBatch(), 0);
  ASSERT_EQ(engine.getRecord(again + 1, vBigEndian(1), buffer), 0);
  EXPECT_EQ(current(again), vBigEndian(1) + "one");
}

TEST_P(LogicalFileTest, RebuildRecomputesKeysFromTheDefinition) {
  int lock1 = -1;
  int b5 = openComments(kModeShared, lock1);
  ASSERT_GE(b5, 0);
  fds.push_back(lock1);
  for (std::uint32_t n : {3u, 1u, 2u}) ASSERT_EQ(engine.addVRecord(b5, vBigEndian(n) + "x"), 0);
  TCtIFileDef def(std::make_unique<VString>("B5"), 4, 4096, 5, 1024, 1);
  def.addIndex(4, 0, 0, 0)->addSegment(0, 4, 0);
  EXPECT_EQ(engine.rebuildFiles(def, ".ctd", ".cti", 0x7BDE), kIsamBadArgument);  // still open
  ASSERT_EQ(engine.closeFileDef(def), 0);

  // Rebuilt with the key over the text after the number instead.
  TCtIFileDef other(std::make_unique<VString>("B5"), 4, 4096, 5, 1024, 1);
  other.addIndex(1, 0, 1, 0)->addSegment(4, 1, 0);
  ASSERT_EQ(engine.rebuildFiles(other, ".ctd", ".cti", 0x7BDE), 0) << engine.report().detail;
  b5 = engine.openFile(-1, "B5.ctd", kModeShared);
  ASSERT_GE(b5, 0);
  EXPECT_EQ(engine.keyCount(b5 + 1), 3);
  EXPECT_EQ(engine.firstInSet(b5 + 1, "x", buffer, 1), 0);
  EXPECT_EQ(engine.checkIntegrity(b5), 0);
}

TEST_P(SqliteEngineTest, BatchCommitsWholeOrNothing) {
  ASSERT_EQ(engine.beginBatch(), 0);
  ASSERT_EQ(engine.addVRecord(kTopics, vBigEndian(1) + "S"), 0);
  ASSERT_EQ(engine.addRecord(kLog, std::string(10, 'L')), 0);
  ASSERT_EQ(engine.addVRecord(kQueue, vBigEndian(0) + "event"), 0);
  ASSERT_EQ(engine.getRecord(kTopicKey, vBigEndian(1) + "S", buffer), 0);  // sees its own writes
  ASSERT_EQ(engine.rollbackBatch(), 0);
  EXPECT_EQ(engine.recordCount(kTopics), 0);
  EXPECT_EQ(engine.recordCount(kLog), 0);
  EXPECT_EQ(engine.recordCount(kQueue), 0);

  ASSERT_EQ(engine.beginBatch(), 0);
  ASSERT_EQ(engine.beginBatch(), 0);  // nested: only the outer commit commits
  ASSERT_EQ(engine.addVRecord(kTopics, vBigEndian(1) + "S"), 0);
  ASSERT_EQ(engine.commitBatch(), 0);
  ASSERT_EQ(engine.addRecord(kLog, std::string(10, 'L')), 0);
  IsamEngine::Instance second = openSecond();
  EXPECT_EQ(engine.recordCount(kTopics), 0);  // not yet committed
  engine.selectInstance(first);
  ASSERT_EQ(engine.commitBatch(), 0);
  engine.selectInstance(second);
  EXPECT_EQ(engine.recordCount(kTopics), 1);
  EXPECT_EQ(engine.recordCount(kLog), 1);

  // An inner rollback undoes the whole and the outer commit says so.
  engine.selectInstance(first);
  ASSERT_EQ(engine.beginBatch(), 0);
  ASSERT_EQ(engine.addRecord(kLog, std::string(10, 'M')), 0);
  ASSERT_EQ(engine.beginBatch(), 0);
  ASSERT_EQ(engine.rollbackBatch(), 0);
  EXPECT_EQ(engine.addRecord(kLog, std::string(10, 'N')), kIsamBadBatch);
  EXPECT_EQ(engine.commitBatch(), kIsamBadBatch);
  EXPECT_EQ(engine.recordCount(kLog), 1);
  EXPECT_EQ(engine.commitBatch(), kIsamBadBatch);  // no batch open
}

// A commit's journal must be named durably before a page of its file is
// overwritten: a lone commit syncs the directory for its journal; a batch
// syncs it once for its super-journal, made after every file's journal,
// and once more as it deletes it to commit, however many files it spans.
TEST(SqliteEngineSyncs, CommitsSyncTheDirectoryForTheJournalsTheyMade) {
  auto lone = [](SqliteEngine& engine) { return engine.addRecord(kLog, std::string(10, 'L')); };
  auto batch = [](SqliteEngine& engine) {
    int rc = engine.beginBatch();
    if (!rc) rc = engine.addVRecord(kTopics, vBigEndian(7) + "S");
    if (!rc) rc = engine.addRecord(kLog, std::string(10, 'L'));
    if (!rc) rc = engine.addVRecord(kQueue, vBigEndian(0) + "event");
    return rc ? rc : engine.commitBatch();
  };
  struct Case {
    const char* what;
    bool apart;
    std::function<int(SqliteEngine&)> commit;
    std::uint64_t syncs;
  } cases[] = {
      {"a lone commit", false, lone, 1},
      // Three data files in the records file are one SQLite file.
      {"a batch over three files", false, batch, 1},
      {"a lone commit, a file for each", true, lone, 1},
      // Its own journal's sync is covered by the super-journal's.
      {"a batch over three files of their own", true, batch, 2},
  };
  ASSERT_NE(sqlitevfs::name(), nullptr);
  for (const Case& c : cases) {
    IsamTestDir db;
    SqliteEngine engine;
    engine.selectInstance(engine.newInstance());
    engine.setFilesApart(c.apart);
    ASSERT_EQ(engine.createDatabase(db.config()), 0) << c.what;
    ASSERT_EQ(engine.openDatabase(db.config()), 0) << c.what;
    std::uint64_t before = sqlitevfs::directorySyncs();
    ASSERT_EQ(c.commit(engine), 0) << c.what;
    EXPECT_EQ(sqlitevfs::directorySyncs() - before, c.syncs) << c.what;
  }
}

// Making, rebuilding or deleting a file beside the records file would wait
// for the batch that holds its write lock, so they are refused there; a file
// of its own that the batch never touched is free.
TEST_P(LogicalFileTest, FilesByNameInsideABatchThatWrote) {
  int lock1 = -1;
  int b5 = openComments(kModeShared, lock1);
  ASSERT_GE(b5, 0);
  fds.push_back(lock1);
  TCtIFileDef def(std::make_unique<VString>("B7"), 4, 4096, 5, 1024, 1);
  def.addIndex(4, 0, 0, 0)->addSegment(0, 4, 0);
  int expected = apart() ? 0 : kIsamBadBatch;
  ASSERT_EQ(engine.beginBatch(), 0);
  ASSERT_EQ(engine.addRecord(kLog, std::string(10, 'L')), 0);
  EXPECT_EQ(engine.createFiles(def, ".ctd", ".cti", 0), expected);
  EXPECT_EQ(engine.deleteDataFile(b5), expected);
  ASSERT_EQ(engine.commitBatch(), 0);
  EXPECT_EQ(engine.recordCount(kLog), 1);
  if (!apart()) {
    // Outside the batch both go ahead, and the deleted file is gone.
    EXPECT_EQ(engine.createFiles(def, ".ctd", ".cti", 0), 0);
    EXPECT_EQ(engine.deleteDataFile(b5), 0);
  }
  EXPECT_LT(engine.openFile(-1, "B5.ctd", kModeShared), 0);
  EXPECT_EQ(engine.report().error, kIsamFileOpenFailed);
  EXPECT_GE(engine.openFile(-1, "B7.ctd", kModeShared), 0);
}

TEST_P(SqliteEngineTest, ErrorNumbersOfTheOrdinaryFailures) {
  struct Case {
    const char* name;
    std::function<int()> call;
    int error;
    int file;
  };
  const Case cases[] = {
      {"absent key", [&] { return engine.getRecord(kTopicKey, "none!", buffer); }, kIsamNotFound, kTopics},
      {"empty set", [&] { return engine.firstInSet(kTopicKey, "x", buffer, 1); }, kIsamNotFound, kTopics},
      {"no current record", [&] { return engine.deleteRecord(kTopics); }, kIsamNoCurrent, kTopics},
      {"unknown file number", [&] { return engine.addVRecord(40, "r"); }, kIsamBadFileNumber, 40},
      {"key number as data file", [&] { return engine.recordCount(kTopicKey), engine.report().error; },
       kIsamBadFileNumber, kTopicKey},
      {"missing file by name", [&] { return engine.openFile(-1, "B99.ctd", 1) < 0 ? engine.report().error : 0; },
       kIsamFileOpenFailed, -1},
      {"commit without batch", [&] { return engine.commitBatch(); }, kIsamBadBatch, -1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.call(), c.error) << c.name;
    EXPECT_EQ(engine.report().error, c.error) << c.name;
    EXPECT_EQ(engine.report().file, c.file) << c.name;
  }
}

TEST_P(SqliteEngineTest, LostDirectoryAnswers36) {
  ASSERT_EQ(engine.addVRecord(kTopics, vBigEndian(1) + "S"), 0);
  std::filesystem::remove_all(db.path());
  EXPECT_EQ(engine.getRecord(kTopicKey, vBigEndian(1) + "S", buffer), kIsamReadFailed);
  EXPECT_EQ(engine.report().file, kTopics);
  EXPECT_EQ(engine.addVRecord(kTopics, vBigEndian(2) + "S"), kIsamReadFailed);
  EXPECT_EQ(engine.openFile(-1, "B1.ctd", 1), -1);
  EXPECT_EQ(engine.report().error, kIsamReadFailed);
}

// Files made in the records file's shared tables: two files of one shape
// keep apart, whatever is done to one of them, and a file of tables of its
// own, made before, lives beside them.
class SharedTablesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine.selectInstance(engine.newInstance());
    ASSERT_EQ(engine.createDatabase(db.config()), 0);
    ASSERT_EQ(engine.openDatabase(db.config()), 0);
  }

  static std::unique_ptr<TCtIFileDef> commentsDef(const char* name, int duplicates = 0) {
    auto def = std::make_unique<TCtIFileDef>(std::make_unique<VString>(name), 4, 4096, 5, 1024, 1);
    def->addIndex(4, 0, static_cast<std::int16_t>(duplicates), 0)->addSegment(0, 4, 0);
    return def;
  }
  // A file of one unique 4-byte key, made and opened, with a record for
  // each number ("<name><n>" after the key).
  int make(const char* name, std::initializer_list<std::uint32_t> numbers) {
    EXPECT_EQ(engine.createFiles(*commentsDef(name), ".ctd", ".cti", 0x7BDE), 0) << engine.report().detail;
    int file = engine.openFile(-1, std::string(name) + ".ctd", kModeShared);
    EXPECT_GE(file, 0) << engine.report().detail;
    for (std::uint32_t n : numbers) EXPECT_EQ(engine.addVRecord(file, record(name, n)), 0);
    return file;
  }
  static std::string record(const char* name, std::uint32_t n) { return vBigEndian(n) + name + std::to_string(n); }
  std::string current(int file) {
    std::string out(engine.varLength(file), '\0');
    engine.reReadVRecord(file, out, static_cast<std::int32_t>(out.size()));
    return out.substr(4);
  }
  // The file's records walked in an order: by its key, or physically.
  std::string walk(int file, bool byKey) {
    std::string seen;
    int order = byKey ? file + 1 : file;
    for (int rc = engine.firstRecord(order, buffer); rc == 0; rc = engine.nextRecord(order, buffer))
      seen += current(file) + " ";
    return seen;
  }
  long long schemaVersion() {
    sqlite3* raw = nullptr;
    long long version = -1;
    if (sqlite3_open(db.file("RECORDS.DB").c_str(), &raw) == SQLITE_OK) {
      sqlite3_stmt* stmt = nullptr;
      if (sqlite3_prepare_v2(raw, "PRAGMA schema_version", -1, &stmt, nullptr) == SQLITE_OK &&
          sqlite3_step(stmt) == SQLITE_ROW)
        version = sqlite3_column_int64(stmt, 0);
      sqlite3_finalize(stmt);
    }
    sqlite3_close(raw);
    return version;
  }

  IsamTestDir db;
  SqliteEngine engine;
  std::array<char, 200> buffer{};
};

TEST_F(SharedTablesTest, TwoFilesOfOneShapeNeverSeeEachOthersRecords) {
  // What one file answers; the other holds keys below, between and above
  // its own, and one of them too.
  struct Case {
    const char* name;
    std::function<std::string(int a)> ask;
    std::string answer;
  };
  auto found = [&](int rc, int file) { return rc == 0 ? current(file) : "rc " + std::to_string(rc); };
  auto key = [&](int rc, std::span<const char> out) {
    return rc == 1 ? std::to_string(vBigEndianAt(out.data(), 4)) : "none";
  };
  const Case cases[] = {
      {"exact read of a key both hold", [&](int a) { return found(engine.getRecord(a + 1, vBigEndian(5), buffer), a); },
       "A5"},
      {"exact read of a key only the other holds",
       [&](int a) { return found(engine.getRecord(a + 1, vBigEndian(1), buffer), a); }, "rc 101"},
      {"key order", [&](int a) { return walk(a, true); }, "A2 A5 A6 "},
      {"physical order", [&](int a) { return walk(a, false); }, "A2 A5 A6 "},
      {"a set", [&](int a) { return found(engine.firstInSet(a + 1, vBigEndian(7), buffer, 4), a); }, "rc 101"},
      {"count", [&](int a) { return std::to_string(engine.recordCount(a)) + std::to_string(engine.keyCount(a + 1)); },
       "33"},
      {"first key from a value", [&](int a) { return key(engine.firstKey(a + 1, vBigEndian(7), buffer), buffer); },
       "none"},
      {"last key up to a value", [&](int a) { return key(engine.lastKey(a + 1, vBigEndian(1), buffer), buffer); },
       "none"},
      {"last key between", [&](int a) { return key(engine.lastKey(a + 1, vBigEndian(4), buffer), buffer); }, "2"},
      {"serial number", [&](int a) { return std::to_string(engine.serialNumber(a)); }, "3"},
      {"delete of all its records",
       [&](int a) {
         engine.deleteSet(a + 1, a, {}, 0);
         return std::to_string(engine.recordCount(a));
       },
       "0"},
      {"a batch undone",
       [&](int a) {
         engine.beginBatch();
         engine.getRecord(a + 1, vBigEndian(5), buffer);
         engine.deleteRecord(a);
         engine.addVRecord(a, record("A", 9));
         engine.rollbackBatch();
         return walk(a, true);
       },
       "A2 A5 A6 "},
      {"rebuild",
       [&](int a) {
         engine.closeDataFile(a);
         int rc = engine.rebuildFiles(*commentsDef("A"), ".ctd", ".cti", 0x7BDE);
         a = engine.openFile(-1, "A.ctd", kModeShared);
         return std::to_string(rc) + " " + walk(a, true);
       },
       "0 A2 A5 A6 "},
      {"deletion", [&](int a) { return std::to_string(engine.deleteDataFile(a)); }, "0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    int b = make("B", {1, 2, 3, 7, 8});
    int a = make("A", {2, 5, 6});
    EXPECT_EQ(c.ask(a), c.answer);
    EXPECT_EQ(walk(b, true), "B1 B2 B3 B7 B8 ");
    EXPECT_EQ(walk(b, false), "B1 B2 B3 B7 B8 ");
    EXPECT_EQ(engine.recordCount(b), 5);
    EXPECT_EQ(engine.serialNumber(b), 6);
    EXPECT_EQ(engine.checkIntegrity(b), 0);
    // Made again for the next case.
    engine.closeSession();
    ASSERT_EQ(engine.openDatabase(db.config()), 0);
    for (const char* name : {"A.ctd", "B.ctd"}) {
      int file = engine.openFile(-1, name, kModeExclusive);
      if (file >= 0) {
        ASSERT_EQ(engine.deleteDataFile(file), 0);
      }
    }
  }
}

TEST_F(SharedTablesTest, MakingAndDeletingFilesLeavesTheSchemaAsItWas) {
  make("B", {1});
  long long before = schemaVersion();
  int a = make("A", {1, 2});
  ASSERT_EQ(engine.deleteDataFile(a), 0);
  ASSERT_EQ(engine.createFiles(*commentsDef("C"), ".ctd", ".cti", 0x7BDE), 0);
  EXPECT_EQ(schemaVersion(), before);
}

// A database made before the shared tables gets its new files in them;
// its own tables are read and written as before, also in one batch with
// the new files, and each form is rebuilt and deleted in its own way.
TEST_F(SharedTablesTest, AnOldDatabasesOwnTablesBesideNewSharedFiles) {
  IsamTestDir old;
  SqliteEngine maker;
  maker.selectInstance(maker.newInstance());
  maker.setTablesApart(true);
  ASSERT_EQ(maker.createDatabase(old.config()), 0);
  ASSERT_EQ(maker.openDatabase(old.config()), 0);
  ASSERT_EQ(maker.createFiles(*commentsDef("OLD"), ".ctd", ".cti", 0x7BDE), 0);
  int was = maker.openFile(-1, "OLD.ctd", kModeShared);
  ASSERT_GE(was, 0);
  for (std::uint32_t n : {1u, 2u}) ASSERT_EQ(maker.addVRecord(was, record("OLD", n)), 0);
  maker.closeSession();

  ASSERT_EQ(engine.closeSession(), 0);
  ASSERT_EQ(engine.openDatabase(old.config()), 0) << engine.report().detail;
  int fresh = make("NEW", {1, 2});
  int own = engine.openFile(-1, "OLD.ctd", kModeShared);
  ASSERT_GE(own, 0);
  ASSERT_EQ(engine.beginBatch(), 0);
  ASSERT_EQ(engine.addVRecord(own, record("OLD", 3)), 0);
  ASSERT_EQ(engine.addVRecord(fresh, record("NEW", 3)), 0);
  ASSERT_EQ(engine.commitBatch(), 0);
  EXPECT_EQ(walk(own, true), "OLD1 OLD2 OLD3 ");
  EXPECT_EQ(walk(fresh, true), "NEW1 NEW2 NEW3 ");
  EXPECT_EQ(engine.serialNumber(own), 4);  // a fresh one, after each file's own three
  EXPECT_EQ(engine.serialNumber(fresh), 4);

  sqlite3* raw = nullptr;
  ASSERT_EQ(sqlite3_open(old.file("RECORDS.DB").c_str(), &raw), SQLITE_OK);
  auto count = [&](const char* sql) {
    sqlite3_stmt* stmt = nullptr;
    long long n = -1;
    if (sqlite3_prepare_v2(raw, sql, -1, &stmt, nullptr) == SQLITE_OK && sqlite3_step(stmt) == SQLITE_ROW)
      n = sqlite3_column_int64(stmt, 0);
    sqlite3_finalize(stmt);
    return n;
  };
  EXPECT_EQ(count("SELECT count(*) FROM \"OLD.CTD/rec\""), 3);
  EXPECT_EQ(count("SELECT count(*) FROM \"shared/files\" WHERE name = 'OLD.CTD'"), 0);
  EXPECT_EQ(count("SELECT count(*) FROM \"shared/files\" WHERE name = 'NEW.CTD'"), 1);
  EXPECT_EQ(count("SELECT count(*) FROM sqlite_master WHERE name LIKE 'NEW.CTD/%'"), 0);

  // Rebuilt with keys that take duplicates: a shape of its own for the new file.
  for (const char* name : {"OLD", "NEW"}) {
    SCOPED_TRACE(name);
    auto twice = commentsDef(name, 1);
    ASSERT_EQ(engine.closeFileDef(*twice), 0);
    ASSERT_EQ(engine.rebuildFiles(*twice, ".ctd", ".cti", 0x7BDE), 0) << engine.report().detail;
    int file = engine.openFile(-1, std::string(name) + ".ctd", kModeShared);
    ASSERT_GE(file, 0);
    ASSERT_EQ(engine.addVRecord(file, record(name, 1)), 0);  // a duplicate now
    EXPECT_EQ(engine.serialNumber(file), 5);                 // the counter survives the rebuild
    EXPECT_EQ(engine.keyCount(file + 1), 4);
    EXPECT_EQ(engine.checkIntegrity(file), 0);
    ASSERT_EQ(engine.deleteDataFile(file), 0);
    EXPECT_LT(engine.openFile(-1, std::string(name) + ".ctd", kModeShared), 0);
    EXPECT_EQ(engine.report().error, kIsamFileOpenFailed);
  }
  EXPECT_EQ(count("SELECT count(*) FROM sqlite_master WHERE name LIKE 'OLD.CTD/%'"), 0);
  EXPECT_EQ(count("SELECT count(*) FROM \"shared/files\""), 0);
  EXPECT_EQ(count("SELECT count(*) FROM \"shared/meta\""), 0);
  sqlite3_close(raw);
}

// The first file made in the shared form changes the schema of an old
// database's records file once; another workstation that had read the
// schema before finds that file, and makes one of the same shape, as well.
TEST_F(SharedTablesTest, TheSharedTablesOfAnOldDatabaseAreSeenByEveryWorkstation) {
  IsamTestDir old;
  {
    SqliteEngine maker;
    maker.selectInstance(maker.newInstance());
    maker.setTablesApart(true);
    ASSERT_EQ(maker.createDatabase(old.config()), 0);
  }
  ASSERT_EQ(engine.closeSession(), 0);
  ASSERT_EQ(engine.openDatabase(old.config()), 0);
  IsamEngine::Instance first = engine.newInstance();
  ASSERT_EQ(engine.selectInstance(first), 0);
  ASSERT_EQ(engine.openDatabase(old.config()), 0);
  ASSERT_EQ(engine.getRecord(kTopicKey, vBigEndian(1) + "S", buffer), kIsamNotFound);

  IsamEngine::Instance second = engine.newInstance();
  ASSERT_EQ(engine.selectInstance(second), 0);
  ASSERT_EQ(engine.openDatabase(old.config()), 0);
  make("NEW", {1});

  ASSERT_EQ(engine.selectInstance(first), 0);
  int fresh = engine.openFile(-1, "NEW.ctd", kModeShared);
  ASSERT_GE(fresh, 0) << engine.report().detail;
  EXPECT_EQ(walk(fresh, true), "NEW1 ");
  int other = make("OTHER", {2});
  ASSERT_GE(other, 0);
  EXPECT_EQ(walk(other, true), "OTHER2 ");
}

INSTANTIATE_TEST_SUITE_P(StoredForms, SqliteEngineTest, kStoredForms, storedFormName);
INSTANTIATE_TEST_SUITE_P(StoredForms, LogicalFileTest, kStoredForms, storedFormName);

}  // namespace
