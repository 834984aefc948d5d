// Verifies the record store against a scripted engine: the start-up codes
// and the version record, the lock levels as engine lock modes, the locked
// read's retry and question, the error log and boxes, unusable stores and
// the files opened by name.
#include "foundation/database/tdbctree.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "foundation/tinteger.h"
#include "platform/isam/scriptedengine.h"
#include "platform/win/winmsgbox.h"
#include "tests/support/tempdir.h"

namespace {

using namespace std::string_literals;

// The name has 17 characters; with 23 blanks the key is 40 bytes wide, and a record holds its key
// at that full width.
const std::string kVersionKey = "TDATABASE.VERSION" + std::string(23, ' ');

// Sets no error report: tests that need the failing file, the system code or the engine's own
// words fill in the report themselves.
IsamAnswer answer(const char* operation, std::int32_t result, std::string data = {}) {
  IsamAnswer a;
  a.operation = operation;
  a.result = result;
  a.data = std::move(data);
  return a;
}

// The store opens its database in its constructor, so no store is made in SetUp: a test scripts
// the engine's answers first and then builds the store. The store is a local of the test and is
// destroyed before the engine and the directory of the fixture.
class StoreTest : public ::testing::Test {
 protected:
  void SetUp() override { parameter_ = VString(dir_.config()); }
  // The lock wait is static and outlives a store. Resetting it here keeps a later test from
  // calling lambdas that refer to the ended locals of an earlier one.
  void TearDown() override { TDbCtree::setLockWait(nullptr, nullptr); }
  // The version record as the engine holds it.
  static std::string versionRecord(int version) {
    // The key is followed by the object in text mode, its class line and its value line. Version
    // 102 gives 40 + 12 + 6 = 58 bytes.
    return kVersionKey + "AcTDbCtree\r\no" + std::to_string(version) + "\r\n";
  }
  // Scripts the start of an existing database holding `version`.
  void scriptVersion(int version) {
    // The store asks for the length before it reads the record, so two answers are scripted, and
    // the first must be the exact size of the second.
    std::string record = versionRecord(version);
    engine_.script(answer("varLength", static_cast<std::int32_t>(record.size())));
    engine_.script(answer("reReadVRecord", 0, record));
  }
  // Starts a store on the current version, 102, the one version that opens without an error. The
  // start-up calls are cleared, so the call lists a test looks at begin with its own actions.
  std::unique_ptr<TDbCtree> openStore() {
    scriptVersion(102);
    auto store = std::make_unique<TDbCtree>(engine_, parameter_, nullptr);
    EXPECT_EQ(store->getError(), 0);
    engine_.clearCalls();
    return store;
  }
  // A log that doesn't exist reads as an empty text. Binary mode keeps the carriage returns, which
  // the expected entries contain.
  std::string errorLog() const {
    std::ifstream in(dir_ / "TDBERROR.LOG", std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // The engine calls made, without the instance selections.
  std::vector<std::string> work() const {
    // Instance selections are dropped so that the expected sequences name just the operations that
    // matter; the order of the rest is kept.
    std::vector<std::string> ops;
    for (const auto& op : engine_.operations()) {
      if (op != "selectInstance") ops.push_back(op);
    }
    return ops;
  }
  // Gives the argument of each lock mode call, in call order, as the text the scripted engine
  // recorded.
  std::vector<std::string> lockModes() const {
    std::vector<std::string> modes;
    for (const auto& call : engine_.calls()) {
      if (call.operation == "lockMode") modes.push_back(call.args);
    }
    return modes;
  }
  DatabaseDir dir_{"tdbctree", "parameters\n"};
  VString parameter_;
  ScriptedEngine engine_;
  ScriptedMessageBoxes boxes_;
};

TEST_F(StoreTest, AnExistingDatabaseOpensWithItsVersion) {
  scriptVersion(102);
  TDbCtree store(engine_, parameter_, nullptr);
  EXPECT_EQ(store.getError(), 0);
  EXPECT_TRUE(store.isOpen());
  EXPECT_EQ(store.getVersion(), 102);
  EXPECT_TRUE(store.isAvailable());
  EXPECT_TRUE(boxes_.boxes.empty());
}

TEST_F(StoreTest, StartUpCodes) {
  // With error 0 the open succeeds and the version decides: 101 is older, 103 newer. Otherwise the
  // failed open decides. File 14 or 17 marks an older database when the system says ENOENT; with
  // another system code the failure stays an engine error, dbErrEngine plus the engine's number,
  // so 12 for a failed open and 36 for a failed read.
  struct Case {
    const char* name;
    int error, file, sysIo;
    int version;  // of the record read when the open succeeds
    int expected;
  } cases[] = {
      {"older version", 0, 0, 0, 101, dbErrOlderVersion},
      {"newer version", 0, 0, 0, 103, dbErrNewerVersion},
      {"older database without file 14", kIsamFileOpenFailed, 14, ENOENT, 0, dbErrOlderVersion},
      {"older database without file 17", kIsamFileOpenFailed, 17, ENOENT, 0, dbErrOlderVersion},
      {"file 14 there but damaged", kIsamFileOpenFailed, 14, 0, 0, dbErrEngine + 12},
      {"file 17 there but unreadable", kIsamFileOpenFailed, 17, EACCES, 0, dbErrEngine + 12},
      {"no parameter file", kIsamNoParameterFile, -1, 0, 0, dbErrNoConfig},
      {"other engine error", kIsamReadFailed, 3, 0, 0, dbErrEngine + 36},
  };
  for (const auto& c : cases) {
    // A fresh engine for each case keeps answers that one start left unused from being given to
    // the next.
    ScriptedEngine engine;
    if (c.error) {
      IsamAnswer failed = answer("openDatabase", c.error);
      failed.report.error = c.error;
      failed.report.file = c.file;
      failed.report.sysIo = c.sysIo;
      engine.script(failed);
    }
    // The version record is scripted in the failing cases too, so their expected codes come from
    // the failed open and not from a missing answer.
    std::string record = versionRecord(c.version);
    engine.script(answer("varLength", static_cast<std::int32_t>(record.size())));
    engine.script(answer("reReadVRecord", 0, record));
    TDbCtree store(engine, parameter_, nullptr);
    EXPECT_EQ(store.getError(), c.expected) << c.name;
    EXPECT_FALSE(store.isOpen()) << c.name;
    EXPECT_TRUE(store.isUnusable()) << c.name;
  }
}

// Without working byte-range locks the start ends with the file-lock code,
// whose own message the caller shows; the store adds no box of its own.
TEST_F(StoreTest, AFailedLockSelfTestIs904WithoutAGenericBox) {
  struct Case {
    const char* name;
    bool created;  // the failure comes at the open after creating the database
    const char* action;
  } cases[] = {{"open", false, "init/open"}, {"open after creation", true, "init/re-open"}};
  for (const auto& c : cases) {
    ScriptedEngine engine;
    ScriptedMessageBoxes boxes;
    // Scripted answers are used up in order. In the second case the first open fails, the question
    // is answered with yes and the database is created; the refusal scripted below then meets the
    // second open, which the log names init/re-open.
    if (c.created) {
      engine.fail("openDatabase", kIsamFileOpenFailed, 0);
      boxes.answer(IDYES);
    }
    IsamAnswer refused = answer("openDatabase", kIsamLocksUnsupported);
    refused.report.error = kIsamLocksUnsupported;
    refused.report.file = 0;
    refused.report.detail = "byte-range locks don't work here";
    engine.script(refused);
    // Both cases share the directory and the log is appended to, so without this the second case
    // would also find the entry of the first.
    std::filesystem::remove(dir_ / "TDBERROR.LOG");
    TDbCtree store(engine, parameter_, nullptr);
    EXPECT_EQ(store.getError(), dbErrLocked) << c.name;
    EXPECT_TRUE(store.isUnusable()) << c.name;
    EXPECT_EQ(boxes.boxes.size(), c.created ? 1u : 0u) << c.name << ": only the creation question";
    std::string log = errorLog();
    EXPECT_NE(log.find(std::string("Action=`") + c.action + "`, Error=104"), std::string::npos) << log;
    EXPECT_NE(log.find("byte-range locks don't work here"), std::string::npos) << log;
  }
}

// Nothing is scripted here: without a path the store starts the engine through initDefault. The
// older-version code then ends the start before a version record is written.
TEST_F(StoreTest, AnEmptyPathStartsWithoutParameterFileAndEndsOlder) {
  TDbCtree store(engine_, VString(), nullptr);
  EXPECT_EQ(store.getError(), dbErrOlderVersion);
  std::vector<std::string> ops = engine_.operations();
  EXPECT_NE(std::find(ops.begin(), ops.end(), "initDefault"), ops.end());
  EXPECT_EQ(std::find(ops.begin(), ops.end(), "addVRecord"), ops.end()) << "no version record without a database";
}

TEST_F(StoreTest, DecliningTheNewDatabaseGives902) {
  // A failed open of file 0 makes the store ask whether to create a database, unlike a failure on
  // file 14 or 17, which is judged as an older or damaged database.
  engine_.fail("openDatabase", kIsamFileOpenFailed, 0);
  boxes_.answer(IDNO);
  TDbCtree store(engine_, parameter_, nullptr);
  EXPECT_EQ(store.getError(), dbErrNotCreated);
  EXPECT_TRUE(store.isUnusable());
  ASSERT_EQ(boxes_.boxes.size(), 1u);
  EXPECT_EQ(boxes_.boxes[0].caption, "Database not found");
  EXPECT_EQ(boxes_.boxes[0].text, "No existing database was found.\nDo you want to create a new database?");
  // The second button is the default, so pressing Enter on the question does not create a
  // database.
  EXPECT_EQ(boxes_.boxes[0].style, unsigned(MB_ICONQUESTION | MB_YESNO | MB_DEFBUTTON2));
  EXPECT_FALSE(std::filesystem::exists(dir_ / "cttest.fil"));
}

TEST_F(StoreTest, AcceptingCreatesTheDatabaseAndWritesTheVersionRecord) {
  engine_.fail("openDatabase", kIsamFileOpenFailed, 0);
  boxes_.answer(IDYES);
  TDbCtree store(engine_, parameter_, nullptr);
  EXPECT_EQ(store.getError(), 0);
  EXPECT_TRUE(store.isOpen());
  std::vector<std::string> ops = engine_.operations();
  // Gives the index of the first call of an operation, or the number of calls when there is none.
  auto at = [&](const char* op) { return std::find(ops.begin(), ops.end(), op) - ops.begin(); };
  EXPECT_LT(at("createDatabase"), at("closeSession"));
  // The search for openDatabase begins at closeSession because the first openDatabase in the list
  // is the failed one from before the creation.
  EXPECT_LT(at("closeSession"),
            static_cast<long>(std::find(ops.begin() + at("closeSession"), ops.end(), "openDatabase") - ops.begin()));
  bool wrote = false;
  for (const auto& call : engine_.calls()) {
    if (call.operation != "addVRecord") continue;
    wrote = true;
    // The recorded arguments show control bytes as escapes, so the carriage return and line feed
    // appear as the texts \x0D and \x0A, and the literal doubles the backslashes.
    EXPECT_NE(call.args.find("TDATABASE.VERSION                       AcTDbCtree\\x0D\\x0Ao102\\x0D\\x0A"),
              std::string::npos)
        << call.args;
  }
  EXPECT_TRUE(wrote);
}

TEST_F(StoreTest, NoWriteAccessGives905WithoutAQuestion) {
  // The open fails just as it does before the creation question, but the parameter file's
  // directory doesn't exist, so nothing could be created there and the user isn't asked.
  engine_.fail("openDatabase", kIsamFileOpenFailed, 0);
  TDbCtree store(engine_, VString((dir_ / "missing-dir" / "QORVCT.CFG").string()), nullptr);
  EXPECT_EQ(store.getError(), dbErrNoAccess);
  EXPECT_TRUE(boxes_.boxes.empty());
}

// A lock level counts nested updates. getUpdate raises it from 0 to 1, replace raises and lowers
// it again within that level, and endUpdate brings it back to 0, where a further end leaves it.
TEST_F(StoreTest, UpdateProtocolMapsLevelsToLockModes) {
  auto store = openStore();
  TLong value(5);
  // A stored record is its key, here four bytes, directly followed by the object's text.
  std::string record =
      "K001"
      "AcTLong\r\no5\r\n";
  engine_.script(answer("varLength", static_cast<std::int32_t>(record.size())));
  engine_.script(answer("reReadVRecord", 0, record));
  TLong into;
  ASSERT_EQ(store->getUpdate(3, 2, "K001", 4, &into, 0), &into);
  EXPECT_EQ(into.value, 5);
  EXPECT_EQ(store->lockLevel(), 1);
  EXPECT_EQ(store->replace(3, 2, "K001", 4, value, 0), 0);
  EXPECT_EQ(store->lockLevel(), 1) << "replace nests inside the update";
  EXPECT_EQ(store->endUpdate(), 0);
  EXPECT_EQ(store->endUpdate(), 0) << "a surplus end does no harm";
  EXPECT_EQ(store->lockLevel(), 0);
  // The list covers the read, the replace and both ends as one sequence, so an extra, missing or
  // misplaced change of lock mode fails here.
  EXPECT_EQ(lockModes(), (std::vector<std::string>{"3", "5", "8", "5", "0", "0"}));
}

TEST_F(StoreTest, AbsentRecordsAre903WithoutLogOrBox) {
  auto store = openStore();
  // Absence is an expected result and not a fault: it gives its own code, but no log entry and no
  // box.
  engine_.fail("getRecord", kIsamNotFound);
  EXPECT_EQ(store->get<VObject>(2, 1, "none", 4, 0), nullptr);
  EXPECT_EQ(store->getError(), dbErrNotFound);
  // replace reads the record before it writes, so the failure is scripted once more for that read,
  // and nothing is rewritten after it.
  engine_.fail("getRecord", kIsamNotFound);
  TLong value(1);
  EXPECT_EQ(store->replace(2, 1, "none", 4, value, 0), dbErrNotFound);
  for (const auto& op : engine_.operations()) EXPECT_NE(op, "reWriteVRecord") << "nothing written";
  EXPECT_FALSE(std::filesystem::exists(dir_ / "TDBERROR.LOG"));
  EXPECT_TRUE(boxes_.boxes.empty());
}

TEST_F(StoreTest, LockedReadRetriesTenSecondsThenAsks) {
  auto store = openStore();
  // The clock moves one second with each pause, so no real time passes. The tries start at 1000;
  // at 1010 exactly ten seconds are over and one more pause follows, which makes eleven and brings
  // 1011, where the store stops trying and asks.
  std::uint32_t now = 1000;
  int pauses = 0;
  TDbCtree::setLockWait([&] { return now; }, [&] { ++pauses, now += 1; });
  // The last argument of -1 makes the refusal last through all the tries; a failure scripted
  // without it is used up by one call.
  engine_.fail("getRecord", kIsamLocked, 2, -1);
  boxes_.answer(IDNO);
  EXPECT_EQ(store->getUpdate<VObject>(3, 2, "K001", 4, 0), nullptr);
  EXPECT_EQ(store->getError(), dbErrLocked);
  EXPECT_EQ(pauses, 11) << "tries again for ten seconds, pausing between tries";
  ASSERT_EQ(boxes_.boxes.size(), 1u);
  EXPECT_EQ(boxes_.boxes[0].caption, "Database Lock Error");
  EXPECT_EQ(boxes_.boxes[0].text, "Couldn't lock file 2.\n Do you want to keep trying?");
  EXPECT_EQ(boxes_.boxes[0].style, unsigned(MB_ICONEXCLAMATION | MB_YESNO | MB_DEFBUTTON1));
  EXPECT_EQ(boxes_.beeps, std::vector<unsigned>{MB_ICONEXCLAMATION});
  EXPECT_FALSE(std::filesystem::exists(dir_ / "TDBERROR.LOG")) << "a refused wait is not logged";
  // A read that gets no lock must also give back the level it raised, or the caller would have to
  // end an update it never got.
  EXPECT_EQ(store->lockLevel(), 0);
}

TEST_F(StoreTest, EngineErrorsAreLoggedAndShown) {
  auto store = openStore();
  // The engine's file name ends with a zero byte, which must not get into the box or the log.
  engine_.script(answer("fileName", 0, "B5.ctd"s + '\0'));
  engine_.fail("getRecord", 22, 7);
  EXPECT_EQ(store->get<VObject>(8, 7, "k", 1, 0), nullptr);
  EXPECT_EQ(store->getError(), dbErrEngine + 22);
  ASSERT_EQ(boxes_.boxes.size(), 1u);
  EXPECT_EQ(boxes_.boxes[0].text, "File: B5.ctd/7\nAction: get.\nError code: 22");
  // Only the date and time are left open. The pattern has to match the entire log, so it also
  // proves that there is exactly one entry of two lines.
  std::regex pair(
      R"(Database Error on \d\d/\d\d/\d\d at \d\d:\d\d:\d\d:\r\nFile=`B5.ctd`/7, Action=`get`, Error=22, I/O code=0\.\r\n)");
  EXPECT_TRUE(std::regex_match(errorLog(), pair)) << errorLog();

  // Silencing the errors stops the boxes and not the log: the second failure adds two more lines,
  // which makes four.
  store->setShowErrors(false);
  engine_.fail("getRecord", 22, 7);
  store->get<VObject>(8, 7, "k", 1, 0);
  EXPECT_EQ(boxes_.boxes.size(), 1u) << "no box with errors silenced";
  std::string log = errorLog();
  EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 4) << "the log is appended to";
}

TEST_F(StoreTest, AReadFailureShowsTheNetworkMessageAndALostDatabaseTurnsUnusable) {
  auto store = openStore();
  engine_.script(answer("fileName", 0, "X.ctd"s + '\0'));
  engine_.fail("getRecord", kIsamReadFailed, 9);
  store->get<VObject>(10, 9, "k", 1, 0);
  ASSERT_EQ(boxes_.boxes.size(), 1u);
  EXPECT_EQ(boxes_.boxes[0].text,
            "An error occurred trying to read a Konferra file.  Network access may have been lost. "
            "(File=X.ctd/9, get, error=36.)");
  // One failed read does not make the store unusable while the parameter file can still be found.
  EXPECT_FALSE(store->isUnusable());

  // With the parameter file gone, the same read failure means that the whole directory is lost.
  // The user still gets a box, but no log is written, and the store turns unusable.
  std::filesystem::remove(dir_ / "QORVCT.CFG");
  std::filesystem::remove(dir_ / "TDBERROR.LOG");
  engine_.fail("getRecord", kIsamReadFailed, 9);
  store->get<VObject>(10, 9, "k", 1, 0);
  EXPECT_EQ(boxes_.boxes.size(), 2u);
  EXPECT_TRUE(store->isUnusable());
  EXPECT_FALSE(std::filesystem::exists(dir_ / "TDBERROR.LOG")) << "nothing is logged once the database is gone";
  EXPECT_FALSE(store->isAvailable());
}

TEST_F(StoreTest, KeyValueErrorsGoThroughTheErrorRoutine) {
  // An engine result of 0 with error 0 means that the index has no keys, which is no fault and is
  // not logged. A locked key is logged and shown, unlike a locked record, where the user is asked
  // and a refusal leaves no entry.
  struct Case {
    const char* name;
    bool greatest;
    int error;  // the key call's separate error number; 0 = an empty key
    int expected;
    bool logged;
  } cases[] = {
      {"first of an empty key", false, 0, dbErrNotFound, false},
      {"last of an empty key", true, 0, dbErrNotFound, false},
      {"first, key locked", false, kIsamLocked, dbErrLocked, true},
      {"last, key locked", true, kIsamLocked, dbErrLocked, true},
      {"first, engine error", false, kIsamReadFailed, dbErrEngine + 36, true},
      {"last, engine error", true, kIsamBadFileNumber, dbErrEngine + 22, true},
  };
  auto store = openStore();
  for (const auto& c : cases) {
    // One store runs through all the cases, so the boxes and the log are emptied before each to
    // count what that case adds.
    boxes_.boxes.clear();
    std::filesystem::remove(dir_ / "TDBERROR.LOG");
    engine_.fail(c.greatest ? "lastKey" : "firstKey", c.error, c.error ? 3 : -1);
    std::string key;
    int code = c.greatest ? store->getLastKey(3, key) : store->getFirstKey(3, key);
    EXPECT_EQ(code, c.expected) << c.name;
    EXPECT_EQ(store->getError(), c.expected) << c.name;
    std::string log = errorLog();
    std::string action = c.greatest ? "getLastKey" : "getFirstKey";
    EXPECT_EQ(log.find("Action=`" + action + "`, Error=" + std::to_string(c.error)) != std::string::npos, c.logged)
        << c.name << ": " << log;
    EXPECT_EQ(boxes_.boxes.size(), c.logged ? 1u : 0u) << c.name;
  }
  // The engine answers 1 and the key when it finds one; the store turns that into its own success
  // code, 0.
  engine_.script(answer("lastKey", 1, "K009"));
  std::string key;
  EXPECT_EQ(store->getLastKey(3, key), 0);
  EXPECT_EQ(key.substr(0, 4), "K009");
}

// Record numbers that come from damaged records (a change log's start, a
// stream's block) can name no 32-bit position: no record is read or written
// for them, and the log keeps the fault.
TEST_F(StoreTest, ARecordNumberBeyondEveryPositionIsNoRecord) {
  auto store = openStore();
  // With records of 10 bytes, number 214748364 stands for 2147483640 bytes, 7 below the largest
  // signed 32-bit number, and ten bytes more go past it. 300000000 would need 3000000000, which
  // wraps to a negative number if computed in 32 bits. The negative numbers cover the other end.
  const std::int32_t numbers[] = {-1, -300000000, 214748364, 300000000, 0x7FFFFFFF};
  for (std::int32_t number : numbers) {
    std::filesystem::remove(dir_ / "TDBERROR.LOG");
    engine_.clearCalls();
    // The answer gives the record size the position check works with; it is scripted again before
    // each call because an answer serves once.
    engine_.script(answer("currentPosition", 10));
    char buffer[10];
    EXPECT_EQ(store->readRel(11, number, buffer, 10), dbErrNotFound) << number;
    engine_.script(answer("currentPosition", 10));
    EXPECT_EQ(store->writeRel(11, number, std::string(10, 'x'), 10), dbErrNotFound) << number;
    std::vector<std::string> ops = work();
    EXPECT_EQ(std::find(ops.begin(), ops.end(), "readAtPosition"), ops.end()) << number;
    EXPECT_EQ(std::find(ops.begin(), ops.end(), "writeAtPosition"), ops.end()) << number;
    std::string log = errorLog();
    EXPECT_NE(log.find("Action=`readRel(buff)/position`, Error=-1"), std::string::npos) << number << log;
    EXPECT_NE(log.find("Action=`writeRel/position`, Error=-1"), std::string::npos) << number << log;
  }
  EXPECT_TRUE(boxes_.boxes.empty());
  engine_.script(answer("currentPosition", 10));
  // lockRec hands back the engine's own code here, while readRel and writeRel turn the same fault
  // into the not-found code.
  EXPECT_EQ(store->lockRec(11, 300000000, 10), kIsamBeyondEnd) << "no lock for it either";
}

TEST_F(StoreTest, AnUnusableStoreFailsEverythingWith908) {
  auto store = openStore();
  // Each kind of call has its own way to fail: object reads give null, calls that return a code
  // give the unusable code, a count gives -1 and open gives 0, which is no handle.
  store->setUnusable(true);
  TLong value;
  std::string key;
  EXPECT_EQ(store->get<VObject>(1, "k", 1), nullptr);
  EXPECT_EQ(store->getError(), dbErrUnusable);
  EXPECT_EQ(store->add(1, "k", 1, value, nullptr), dbErrUnusable);
  EXPECT_EQ(store->endUpdate(), dbErrUnusable);
  EXPECT_EQ(store->numRecs(1), -1);
  EXPECT_EQ(store->getLastKey(1, key), dbErrUnusable);
  EXPECT_EQ(store->open("B5", 1, 5, 0, 5, 2), 0);
  EXPECT_EQ(store->readRel(11, 0, 10), nullptr);
  engine_.clearCalls();
  store->del(1, "k");
  EXPECT_TRUE(engine_.calls().empty()) << "no engine call once unusable";
}

TEST_F(StoreTest, FilesOpenedByNameKeepTheirHandle) {
  auto store = openStore();
  std::int32_t b5 = store->open("B5", 1, 5, 0, 5, 2);
  // Handles of files opened by name count up from 1000, which keeps them apart from the small
  // numbers of the fixed files such as 1, 11 and 17.
  EXPECT_EQ(b5, 1000);
  // The third argument of open numbers the lock file, so B5 and D5, both with 5, share C5.LOK.
  EXPECT_TRUE(std::filesystem::exists(dir_ / "C5.LOK"));
  std::int32_t d5 = store->open("D5", 1, 5, 2, 0, 2);
  EXPECT_EQ(d5, 1001);
  engine_.clearCalls();
  EXPECT_EQ(store->open("b5", 1, 5, 0, 5, 2), b5) << "names are compared without case";
  EXPECT_TRUE(work().empty()) << "a second open in the same mode costs nothing";
  // The old file is closed and opened again in the new mode, but the caller's handle stays valid,
  // so code that kept it need not be told.
  EXPECT_EQ(store->open("B5", 0, 5, 0, 5, 2), b5) << "another mode reopens under the same handle";
  EXPECT_EQ(work(), (std::vector<std::string>{"closeDataFile", "setLockEntry", "setLockEntry", "checkFreeFiles",
                                              "openFile", "setLockEntry", "setLockEntry"}));
}

TEST_F(StoreTest, ALockFileThatCannotBeMadeGives906AndTheFileStillWorks) {
  auto store = openStore();
  // A file can't be created where a directory of that name stands, which makes the lock file fail
  // on any platform.
  std::filesystem::create_directory(dir_ / "C9.LOK");  // a directory in its place
  std::int32_t handle = store->open("B9", 1, 9, 0, 9, 2);
  EXPECT_EQ(handle, 1000);
  // open gives a usable handle in spite of the failure, so the error code is the one way for a
  // caller to learn of it.
  EXPECT_EQ(store->getError(), dbErrLockFile);
  ASSERT_EQ(boxes_.boxes.size(), 1u);
  EXPECT_NE(boxes_.boxes[0].text.find("open/lock"), std::string::npos);
}

TEST_F(StoreTest, DeleteSetReportsAFailedDelete) {
  auto store = openStore();
  // The first call stops at the failed delete and returns its code. In the second call the deletes
  // succeed and the walk runs out of records, so not-found is the normal end of deleteSet and not
  // a failure.
  engine_.fail("deleteRecord", 37, 3);
  EXPECT_EQ(store->deleteSet(4, 3, "K", 1), dbErrEngine + 37);
  ScriptedEngine& e = engine_;
  e.fail("nextInSet", kIsamNotFound, -1);
  EXPECT_EQ(store->deleteSet(4, 3, "K", 1), dbErrNotFound) << "the end of the set";
}

TEST_F(StoreTest, BatchesNestAndRollBackWhenAnyPartFails) {
  auto store = openStore();
  // Only the outermost begin and end reach the engine: two begins and two ends give one beginBatch
  // and one commitBatch.
  EXPECT_EQ(store->beginBatch(), 0);
  EXPECT_EQ(store->beginBatch(), 0);
  EXPECT_EQ(store->endBatch(true), 0);
  EXPECT_EQ(store->endBatch(true), 0);
  {
    // A TDbBatch that goes out of scope without a commit rolls back. The inner one commits, but it
    // is only a part, and the outer one's end decides for both.
    TDbBatch batch(*store);
    TDbBatch inner(*store);
    inner.commit();
  }  // the outer one was never committed
  std::vector<std::string> batchOps;
  for (const auto& op : engine_.operations()) {
    if (op.find("Batch") != std::string::npos) batchOps.push_back(op);
  }
  EXPECT_EQ(batchOps, (std::vector<std::string>{"beginBatch", "commitBatch", "beginBatch", "rollbackBatch"}));
}

// No box may wait for the user while a batch holds the engine's write
// locks; each one comes, in order, when the batch has ended.
TEST_F(StoreTest, BoxesOfABatchComeWhenItEnds) {
  auto store = openStore();
  ASSERT_EQ(store->beginBatch(), 0);
  // Two different failures are made inside the batch, a file that won't open and a read with a bad
  // file number, so that the order of the delayed boxes can be told from their texts.
  engine_.fail("openFile", kIsamFileOpenFailed, -1);
  EXPECT_EQ(store->open("B8", 1, 8, 0, 8, 2), 0);
  engine_.fail("getRecord", kIsamBadFileNumber, 7);
  EXPECT_EQ(store->get<VObject>(8, 7, "k", 1, 0), nullptr);
  EXPECT_TRUE(boxes_.boxes.empty()) << "nothing shown inside the batch";
  store->endBatch(false);
  ASSERT_EQ(boxes_.boxes.size(), 2u);
  // Searching backwards from position 0 can match only at the very start, so this tests how the
  // text begins.
  EXPECT_EQ(boxes_.boxes[0].text.rfind("A Konferra file could not be opened.", 0), 0u) << boxes_.boxes[0].text;
  EXPECT_EQ(boxes_.boxes[1].text.rfind("File: ", 0), 0u) << boxes_.boxes[1].text;
}

TEST_F(StoreTest, ACommitAfterAFailedPartIsReportedAsAFailure) {
  auto store = openStore();
  store->setShowErrors(false);
  ASSERT_EQ(store->beginBatch(), 0);
  // The failed write is remembered by the batch. The later request to commit is turned into a
  // rollback and returns the code of that write.
  engine_.fail("addVRecord", 37, 3);
  TLong value(1);
  EXPECT_EQ(store->add(3, "K", 1, value, nullptr), dbErrEngine + 37);
  // The caller ignores the failure and asks for the commit.
  EXPECT_EQ(store->endBatch(true), dbErrEngine + 37);
  std::vector<std::string> ops = work();
  EXPECT_NE(std::find(ops.begin(), ops.end(), "rollbackBatch"), ops.end());
  EXPECT_EQ(std::find(ops.begin(), ops.end(), "commitBatch"), ops.end());

  // Even when the database is lost in the middle, endBatch must bring the nesting back to zero.
  // Otherwise the next beginBatch would count as an inner one and never reach the engine.
  ASSERT_EQ(store->beginBatch(), 0);
  store->setUnusable(true);
  EXPECT_EQ(store->endBatch(true), dbErrUnusable) << "a lost database still ends the batch";
  store->setUnusable(false);
  engine_.clearCalls();
  EXPECT_EQ(store->beginBatch(), 0);
  std::vector<std::string> after = work();
  EXPECT_NE(std::find(after.begin(), after.end(), "beginBatch"), after.end()) << "a new batch begins afresh";
  store->endBatch(true);
}

TEST_F(StoreTest, ABatchThatCouldNotBeginIsNeverReportedCommitted) {
  auto store = openStore();
  store->setShowErrors(false);
  engine_.fail("beginBatch", 37, -1);
  TDbBatch batch(*store);
  // began keeps the result of the failed begin, so a caller can stop before it writes anything.
  EXPECT_NE(batch.began(), 0);
  // Writes made anyway would each commit alone: the batch must not claim
  // them as one commit.
  EXPECT_NE(batch.commit(), 0);
  std::vector<std::string> ops = work();
  EXPECT_EQ(std::find(ops.begin(), ops.end(), "commitBatch"), ops.end());
}

}  // namespace

namespace {

TEST_F(StoreTest, FilesWithStreamLocksAreNotClosedToMakeRoom) {
  auto store = openStore();
  std::int32_t b1 = store->open("B1", 1, 1, 0, 1, 2);
  std::int32_t b2 = store->open("B2", 1, 2, 0, 2, 2);
  ASSERT_EQ(b1, 1000);
  ASSERT_EQ(b2, 1001);
  // A pinned file must stay open, because closing it would give up the locks held in it.
  store->pinFile(b1, true);
  engine_.clearCalls();
  // The engine reports a lack of room twice. B2 goes after the first report; after the second only
  // B1 is left, and it stays open because of its pin.
  engine_.fail("checkFreeFiles", 46, -1, 2);
  store->open("B3", 1, 3, 0, 3, 2);
  std::vector<std::string> closed;
  for (const auto& call : engine_.calls()) {
    if (call.operation == "closeDataFile") closed.push_back(call.args);
  }
  // B1 (engine file 100) is pinned; B2 (102) goes to make room.
  EXPECT_EQ(closed, std::vector<std::string>{"102"});
  engine_.clearCalls();
  std::string key;
  // Using the handle of the closed B2 opens the file again, so callers never notice that it was
  // closed in between.
  store->getLastKey(b2, key);
  std::vector<std::string> ops = work();
  EXPECT_NE(std::find(ops.begin(), ops.end(), "openFile"), ops.end()) << "a closed file opens again on use";
  store->pinFile(b1, false);
}

TEST_F(StoreTest, TheFileUsedLongestAgoMakesRoom) {
  auto store = openStore();
  std::int32_t b1 = store->open("B1", 1, 1, 0, 1, 2);
  store->open("B2", 1, 2, 0, 2, 2);
  store->open("B3", 1, 3, 0, 3, 2);
  std::string key;
  store->getLastKey(b1, key);  // B1 (100) in use again: B2 (102) is the oldest
  // Clears the recorded calls, runs the action and returns the engine numbers of the data files it
  // closed, so what was closed earlier does not count.
  auto closedBy = [&](auto make) {
    engine_.clearCalls();
    make();
    std::vector<std::string> closed;
    for (const auto& call : engine_.calls()) {
      if (call.operation == "closeDataFile") closed.push_back(call.args);
    }
    return closed;
  };
  EXPECT_EQ(closedBy([&] {
              engine_.fail("checkFreeFiles", 46, -1, 1);
              store->open("B4", 1, 4, 0, 4, 2);
            }),
            std::vector<std::string>{"102"});

  // While the engine has numbers, no more than 512 stay open at once.
  for (int n = 5; n <= 512; ++n) store->open("B" + std::to_string(n), 1, n, 0, n, 2);
  EXPECT_TRUE(closedBy([&] { store->open("B513", 1, 513, 0, 513, 2); }).empty());
  EXPECT_EQ(closedBy([&] { store->open("B514", 1, 514, 0, 514, 2); }), std::vector<std::string>{"104"})
      << "B3 is now the one used longest ago";
}

TEST_F(StoreTest, AFileLockedUnderTheOpenLevelStaysOpenOthersMakeRoom) {
  auto store = openStore();
  std::int32_t b1 = store->open("B1", 1, 1, 0, 1, 2);
  std::int32_t b2 = store->open("B2", 1, 2, 0, 2, 2);
  std::string record =
      "K001"
      "AcTLong\r\no5\r\n";
  engine_.script(answer("varLength", static_cast<std::int32_t>(record.size())));
  engine_.script(answer("reReadVRecord", 0, record));
  TLong held;
  // The update is left open on purpose: the lock on B1's record must still be held while B3 asks
  // for room, and endUpdate at the end gives it back.
  ASSERT_EQ(store->getUpdate(b1, "K001", 4, &held), &held);
  engine_.clearCalls();
  engine_.fail("checkFreeFiles", 46, -1, 1);
  store->open("B3", 1, 3, 0, 3, 2);
  std::vector<std::string> closed;
  for (const auto& call : engine_.calls()) {
    if (call.operation == "closeDataFile") closed.push_back(call.args);
  }
  EXPECT_EQ(closed, std::vector<std::string>{"102"}) << "B1's record is locked: B2 goes";
  store->endUpdate();
  (void)b2;
}

TEST_F(StoreTest, AReopenInAnotherModeIsRefusedWhileLocksAreHeld) {
  auto store = openStore();
  std::int32_t s = store->open("S7", 1, 7, 0, 0, 1);
  store->pinFile(s, true);
  // Changing the mode means closing the file first, which would drop the pinned locks. The store
  // refuses with handle 0 and the locked code, and the same call succeeds under the old handle
  // once the pin is gone.
  EXPECT_EQ(store->open("S7", 0, -1, 0, 0, 1), 0);
  EXPECT_EQ(store->getError(), dbErrLocked);
  store->pinFile(s, false);
  EXPECT_EQ(store->open("S7", 0, -1, 0, 0, 1), s);
}

}  // namespace
