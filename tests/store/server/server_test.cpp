// Verifies the server: installation of an empty database directory, also
// after one cut short at any write, the server record with its scrambled
// IDs, object ids and handles (unique across processes), the rewrites
// under lock, damaged and later records, and losing and regaining the
// database.
#include "store/server/server.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <set>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>

#include "tests/support/child.h"
#include "tests/support/modal.h"
#include "tests/support/tempdir.h"
#include "foundation/database/tdbctree.h"
#include "foundation/tinteger.h"
#include "platform/isam/scriptedengine.h"
#include "platform/views/core/varchiver.h"
#include "platform/win/winmsgbox.h"
#include "store/topics/cinfo.h"
#include "store/topics/conference.h"
#include "store/records/cuserdata.h"

namespace {

namespace fs = std::filesystem;

// A server without a database, to look at the record form alone.
class RecordOnly : public Server {
 public:
  std::unique_ptr<CHandle> newCHandle() override { return nullptr; }
  std::unique_ptr<THandle> newTHandle() override { return nullptr; }
  std::unique_ptr<TSHandle> newTSHandle() override { return nullptr; }
  // The comma stores the text and then yields 0. Neither length nor content is checked here, so a
  // test can put an empty ID or 81 arbitrary bytes into the record.
  int setSupervisorId(const VString& text) override { return supervisorId_ = text, 0; }
  int setCompanyName(const VString& text) override { return companyName_ = text, 0; }
  std::int32_t currentObjectId() override { return 0; }
  int reconnect() override { return 0; }
  void setServerId(const std::string& id) { serverId_ = VString(id); }
  int statusNow() const { return status_; }
};

// Answers every installation question for as long as it lives ("SUP" and
// "Acme"), counting them.
class InstallationAnswers {
 public:
  InstallationAnswers() {
    timer_.setInterval(5);
    // An input box blocks the code that opened it, but its event loop still runs this timer, so
    // the answer is given from inside the wait. The object must therefore exist before the server
    // is constructed.
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      QWidget* modal = QApplication::activeModalWidget();
      // A box can stay up for several ticks, so the one last answered is skipped. The QPointer
      // turns null when that box is destroyed, so a new box at the same address is still answered
      // and counted.
      if (!modal || modal == answered_.data()) return;
      auto* prompt = modal->findChild<QLabel*>("prompt");
      auto* edit = modal->findChild<QLineEdit*>("answer");
      // Modal windows without both children are left open and not counted, so `asked` holds input
      // boxes alone.
      if (!prompt || !edit) return;
      answered_ = modal;
      ++asked;
      edit->setText(prompt->text().contains("Supervisor") ? "sup" : "Acme");
      clickButton(modal, "ok");
    });
    timer_.start();
  }
  int asked = 0;

 private:
  QTimer timer_;
  QPointer<QWidget> answered_;
};

// The real engine behind a disk that fills up after `room` writes: every
// write from then on fails, as after a full disk or a killed process.
class FillingDisk : public ScriptedEngine {
 public:
  FillingDisk(IsamEngine* real, int room) : ScriptedEngine(real), room_(room) {}
  int writes = 0;
  int addVRecord(int f, std::string_view r) override {
    return use("addVRecord") ? ScriptedEngine::addVRecord(f, r) : lost();
  }
  int reWriteVRecord(int f, std::string_view r) override {
    return use("reWriteVRecord") ? ScriptedEngine::reWriteVRecord(f, r) : lost();
  }
  int deleteRecord(int f) override { return use("deleteRecord") ? ScriptedEngine::deleteRecord(f) : lost(); }
  int addRecord(int f, std::string_view r) override {
    return use("addRecord") ? ScriptedEngine::addRecord(f, r) : lost();
  }
  int writeAtPosition(int f, std::int32_t at, std::string_view r) override {
    return use("writeAtPosition") ? ScriptedEngine::writeAtPosition(f, at, r) : lost();
  }
  // Creating files draws on the same budget as writing records, so a cut can also fall on a file's
  // creation.
  int createFiles(const TCtIFileDef& def, std::string_view data, std::string_view index, std::int32_t mode) override {
    return use("createFiles") ? ScriptedEngine::createFiles(def, data, index, mode) : lost();
  }

 private:
  bool use(const char* operation) {
    ++writes;
    // The write is counted before the comparison: with a room of 3, writes 1 to 3 pass, and the
    // fourth and each later one are set to fail. With a room of 0 the very first fails.
    if (writes > room_) fail(operation, kIsamWriteFailed);
    return true;
  }
  static int lost() { return kIsamWriteFailed; }
  int room_;
};

// Everything an installation leaves: the server record, the change log's
// start, the root topic "HOME" open to all, the supervisor with the user
// records, and an id counter past every id handed out.
void expectInstalled(ServerFunc& server) {
  // A failed ASSERT leaves only this helper, before the pointers below are used; the calling test
  // carries on.
  ASSERT_EQ(server.status(), 0);
  EXPECT_EQ(server.supervisorId().str(), "SUP");
  ConfManager& manager = *server.manager();
  std::unique_ptr<Conference> root = manager.getRootConf();
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->name().str(), "HOME");
  std::unique_ptr<CInfo> info = root->getInfo();
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->kind, CInfo::kRoot);
  std::int32_t sequence = 0;
  std::unique_ptr<VOrdCollect> log = manager.readLog(sequence);
  ASSERT_NE(log, nullptr) << "the change log starts";
  log->deleteAll();
  std::unique_ptr<TUser> supervisor = server.directory()->findEntry(VString("SUP"));
  ASSERT_NE(supervisor, nullptr);
  EXPECT_NE(manager.getUser(supervisor->id(), kPartBig | kPartConfs | kPartPict | kPartQuick, nullptr), nullptr);
  // At least, not exactly: with the root topic at 1 and the supervisor at 2 the counter must be 2
  // or more. A lower one would hand out an id already in use.
  EXPECT_GE(server.currentObjectId(), std::max(supervisor->id().first, root->number()));
}

class ServerTest : public ::testing::Test {
 protected:
  void SetUp() override { boxes_.answer(IDYES); }  // create the database
  std::unique_ptr<ServerFunc> install() {
    // The answers are consumed in the order the server asks, supervisor first and company second.
    // The returned server keeps the database open, so tests that start another one let this one go
    // out of scope first.
    answerInputBoxes({"sup", "Acme Ltd."});
    return std::make_unique<ServerFunc>(dir_.config());
  }
  DatabaseDir dir_{"server"};
  ScriptedMessageBoxes boxes_;
};

// Both IDs are needed to cover every byte. At length 81 the server ID starts at 0, 81 and 162 and
// so reaches bytes 0 to 242, while the supervisor's ID takes the last 81 bytes backwards, 255 down
// to 175.
TEST(ServerRecord, IdsRoundTripForEveryCharacterAndLength) {
  std::string all;
  for (int c = 0; c < 256; ++c) all += static_cast<char>(c);
  for (std::size_t length : {0u, 1u, 7u, 40u, 81u}) {
    for (std::size_t from = 0; from + length <= 256; from += 81) {
      RecordOnly server;
      std::string id = all.substr(from, length);
      server.setServerId(id);
      server.setSupervisorId(VString(std::string(all.rbegin(), all.rbegin() + static_cast<long>(length))));
      VArchiver a;
      a.putObject(&server);
      std::string image(a.buffer().begin(), a.buffer().end());
      // A very short ID could turn up in the image by chance, so of the lengths used only 7, 40
      // and 81 are searched for.
      if (length >= 4) {
        EXPECT_EQ(image.find(id), std::string::npos) << "scrambled";
      }
      a.rewind();
      RecordOnly back;
      // On success getObject answers the very object it was given to fill; the next test shows it
      // answering null for a record it refuses.
      ASSERT_EQ(a.getObject(&back), &back);
      EXPECT_EQ(back.getServerId().str(), id) << length << " from " << from;
      EXPECT_EQ(back.supervisorId().str(), server.supervisorId().str());
    }
  }
}

// The limit is 81 characters, which the test above reads back. RecordOnly takes 82 without a
// check, so the refusal has to come from the reading side.
TEST(ServerRecord, TooLongIdsAreADamagedRecord) {
  RecordOnly server;
  server.setServerId(std::string(82, 'x'));
  VArchiver a;
  a.putObject(&server);
  a.rewind();
  RecordOnly back;
  EXPECT_EQ(a.getObject(&back), nullptr);
  EXPECT_EQ(back.statusNow(), Server::kDamagedRecord);
}

TEST_F(ServerTest, AnEmptyDirectoryIsInstalled) {
  // The first three answers, empty, 82 characters and one with a tab, are each refused and the
  // supervisor's ID is asked for again until "sup" is accepted. The company's name is likewise
  // asked for again after the empty answer.
  answerInputBoxes({"", std::string(82, 's'), "s\tp", "sup", "", "Acme Ltd."});
  ServerFunc server(dir_.config());
  ASSERT_EQ(server.status(), 0);
  EXPECT_EQ(server.supervisorId().str(), "SUP") << "upper-cased";
  EXPECT_EQ(server.companyName().str(), "Acme Ltd.") << "as typed";
  EXPECT_TRUE(server.getServerId().isEmpty());
  EXPECT_EQ(server.currentObjectId(), 2) << "the root topic and the supervisor took the first ids";
  // The key is padded with blanks to 40 characters, 13 of name and 27 of filling. The record
  // begins with that key, so the archived object starts at offset 40.
  std::unique_ptr<VString> record = server.database()->getRec(1, "Q.SERVER_DATA" + std::string(27, ' '));
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->str().substr(40, 45), "AcServerFunc\r\no100\r\nAcTHandle\r\no1\r\n1\r\n1\r\nAcVS");

  // All kinds of handle draw on one counter: two THandles take 3 and 4, the topic 5 and the
  // TSHandle 6. Reading the current id does not advance it.
  auto first = server.newTHandle();
  EXPECT_EQ(first->first, 3);
  EXPECT_EQ(first->second, 1);
  EXPECT_EQ(first->third, 1);
  EXPECT_EQ(server.newTHandle()->first, 4);
  auto topic = server.newCHandle();
  EXPECT_EQ(topic->itemNumber, 5);
  EXPECT_EQ(server.newTSHandle()->value, 6);
  EXPECT_EQ(server.currentObjectId(), 6);
  std::unique_ptr<TUser> supervisor = server.directory()->findEntry(VString("SUP"));
  ASSERT_NE(supervisor, nullptr);
  EXPECT_EQ(supervisor->id().first, 2);
}

TEST_F(ServerTest, AnInstallationCutShortAtAnyWriteIsFinishedByTheNextStart) {
  int all;
  {
    // This first run has room to spare and only counts the writes of a complete installation,
    // which sets the range of the loop below.
    FillingDisk counting(&isamEngine(), 1 << 30);
    IsamEngine* real = isamSetEngine(&counting);
    {
      // The inner block closes the server while the counting engine is still in place. The real
      // engine must be back before `counting` is destroyed, or later calls would reach a dead
      // object.
      InstallationAnswers answers;
      ServerFunc server(dir_.config());
      expectInstalled(server);
    }
    isamSetEngine(real);
    all = counting.writes;
  }
  // Without this check an engine that saw no writes would leave the loop empty and the test would
  // pass having tried nothing.
  ASSERT_GT(all, 10);
  // The last room is one short of the full count, so each round loses at least one write. Every
  // round starts from a fresh directory and needs its own Yes to the creation question.
  for (int room = 0; room < all; ++room) {
    SCOPED_TRACE("the disk is full after " + std::to_string(room) + " of " + std::to_string(all) + " writes");
    dir_.renew();
    boxes_.answer(IDYES);
    InstallationAnswers answers;
    int first;
    {
      FillingDisk full(&isamEngine(), room);
      IsamEngine* real = isamSetEngine(&full);
      {
        ServerFunc cut(dir_.config());
        first = cut.status();
      }
      isamSetEngine(real);
    }
    EXPECT_NE(first, 0) << "a write failed";
    // The cut run may already have asked something, so only the questions after this point are
    // counted for the second start.
    int asked = answers.asked;
    ServerFunc server(dir_.config());
    expectInstalled(server);
    EXPECT_EQ(answers.asked - asked, 2) << "the questions again: the installation never finished";
  }
}

TEST_F(ServerTest, AReopenedDatabaseKeepsItsRecordAndRewritesUnderLock) {
  {
    auto server = install();
    ASSERT_EQ(server->status(), 0);
    EXPECT_EQ(server->setCompanyName(VString("Acme Group")), 0);
    EXPECT_EQ(server->setSupervisorId(VString("BOSS")), 0);
    // IDs the record cannot hold would stop every later start.
    EXPECT_EQ(server->setSupervisorId(VString(std::string(82, 'B'))), -1);
    EXPECT_EQ(server->setSupervisorId(VString()), -1);
    // 81 characters is the longest ID accepted; the refused calls above must leave the record
    // usable for this one.
    EXPECT_EQ(server->setSupervisorId(VString(std::string(81, 'B'))), 0);
    EXPECT_EQ(server->setSupervisorId(VString("BOSS")), 0);
  }
  ServerFunc again(dir_.config());
  ASSERT_EQ(again.status(), 0);
  EXPECT_EQ(again.companyName().str(), "Acme Group");
  EXPECT_EQ(again.supervisorId().str(), "BOSS");
  // The rewrites and the new start must each have released their locks; a level above 0 would mean
  // one is still held.
  EXPECT_EQ(static_cast<TDbCtree*>(again.database())->lockLevel(), 0);
  ASSERT_NE(again.directory(), nullptr);
}

// The marker file's absence brings the creation question back, yet the Yes must not lead to an
// installation: the existing records are found, no input box appears and the marker is written
// anew.
TEST_F(ServerTest, ADatabaseWhoseMarkerAloneWasLostStartsWithAllItsData) {
  { expectInstalled(*install()); }
  fs::remove(dir_ / "KFENGINE.DB");
  boxes_.answer(IDYES);  // "create a new database?"
  InstallationAnswers answers;
  ServerFunc again(dir_.config());
  expectInstalled(again);
  EXPECT_EQ(answers.asked, 0);
  EXPECT_TRUE(fs::exists(dir_ / "KFENGINE.DB"));
}

TEST_F(ServerTest, ALaterRecordVersionStopsTheStart) {
  {
    auto server = install();
    std::string key = "Q.SERVER_DATA" + std::string(27, ' ');
    std::unique_ptr<VString> record = server->database()->getUpdateRec(1, key);
    ASSERT_NE(record, nullptr);
    std::string changed = record->str();
    // "o100" in front of the object's data carries its version. The replacement has the same
    // length, so nothing else in the record moves and the version alone can stop the start.
    changed.replace(changed.find("o100"), 4, "o101");
    ASSERT_EQ(server->database()->updateRec(1, changed), 0);
  }
  ServerFunc again(dir_.config());
  EXPECT_EQ(again.status(), Server::kLaterVersion);
  EXPECT_EQ(again.database(), nullptr);
}

TEST_F(ServerTest, ADamagedRecordOrNumbersThatCannotBeRightStopTheStartAndNothingIsWritten) {
  const std::string serverKey = "Q.SERVER_DATA" + std::string(27, ' ');
  const std::string counterKey = "QORV_SERVER.OBJECT_ID" + std::string(19, ' ');
  struct Case {
    const char* name;
    // Each case sets one of the two functions and leaves the other null, which tests as false
    // below, so only one thing is damaged at a time.
    std::function<void(std::string&)> record;  // changes the server record's bytes
    std::function<int(TDatabase&)> store;      // or the counter
  } cases[] = {
      {"the record ends inside the supervisor's ID", [](std::string& r) { r.resize(r.size() - 14); }, nullptr},
      {"the record ends before its object", [](std::string& r) { r.resize(40 + 9); }, nullptr},
      {"the handle reads as none",
       [](std::string& r) {
         const std::string handle = "AcTHandle\r\no1\r\n1\r\n1\r\n";
         // A lone "0" stands where the archive would name a class, so the handle is read as a null
         // object.
         r.replace(r.find(handle), handle.size(), "0");
       },
       nullptr},
      {"a handle no topic was made with",
       [](std::string& r) { r.replace(r.find("o1\r\n1\r\n1\r\n"), 11, "o1\r\n7\r\n1\r\n"); }, nullptr},
      {"an id counter below the ids in use", nullptr,
       [&](TDatabase& db) { return db.replace(2, 1, counterKey, 40, TLong(0), 0); }},
      {"no id counter", nullptr, [&](TDatabase& db) { return db.del(2, 1, counterKey); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    dir_.renew();
    boxes_.answer(IDYES);
    std::string record, counter;
    {
      auto server = install();
      ASSERT_EQ(server->status(), 0);
      TDatabase& db = *server->database();
      std::unique_ptr<VString> stored = db.getUpdateRec(1, serverKey);
      ASSERT_NE(stored, nullptr);
      record = stored->str();
      if (c.record) c.record(record);
      // The record is written back even when the case left it alone, so every getUpdateRec here is
      // followed by its updateRec.
      ASSERT_EQ(db.updateRec(1, record), 0);
      if (c.store) {
        ASSERT_EQ(c.store(db), 0);
      }
      // A deleted counter is kept as an empty string, and the check at the end treats it the same
      // way, so a counter that reappears is noticed.
      std::unique_ptr<VString> ids = db.getRec(1, counterKey);
      counter = ids ? ids->str() : std::string();
    }
    // The installation may have logged something already, so the size is taken now and the refused
    // start must make the file grow.
    std::uintmax_t logged = fs::exists(dir_ / "TDBERROR.LOG") ? fs::file_size(dir_ / "TDBERROR.LOG") : 0;
    {
      InstallationAnswers answers;
      ServerFunc damaged(dir_.config());
      EXPECT_EQ(damaged.status(), Server::kDamagedRecord);
      EXPECT_EQ(damaged.database(), nullptr);
      EXPECT_EQ(answers.asked, 0) << "no installation over a damaged record";
    }
    ASSERT_TRUE(fs::exists(dir_ / "TDBERROR.LOG"));
    EXPECT_GT(fs::file_size(dir_ / "TDBERROR.LOG"), logged) << "logged";
    // The server refuses to open this database, so the records are read through the store
    // directly. They must match the damaged bytes exactly, which rules out a silent repair.
    TDbCtree store(VString(dir_.config()), nullptr);
    std::unique_ptr<VString> after = store.getRec(1, serverKey);
    ASSERT_NE(after, nullptr);
    EXPECT_EQ(after->str(), record) << "nothing written over it";
    std::unique_ptr<VString> ids = store.getRec(1, counterKey);
    EXPECT_EQ(ids ? ids->str() : std::string(), counter);
  }
}

// The installing server is closed before the children start, so each child opens the database
// itself. All four are started before any is read, so their requests for ids can overlap.
TEST_F(ServerTest, IdsAreNeverHandedOutTwiceAcrossProcesses) {
  { ASSERT_EQ(install()->status(), 0); }
  std::vector<Child> children;
  for (int p = 0; p < 4; ++p) {
    children.emplace_back([&](int toParent) {
      ScriptedMessageBoxes quiet;
      ServerFunc server(dir_.config());
      for (int i = 0; i < 200; ++i) {
        if (!Child::tell(toParent, server.nextObjectId())) return 2;
      }
      return server.status() == 0 ? 0 : 1;
    });
  }
  std::set<std::int32_t> ids;
  for (Child& child : children) {
    std::int32_t id;
    // Reading goes on until the child has no more to send; its exit code then tells a failed send
    // (2) from a bad server status (1).
    while (child.read(id)) {
      EXPECT_GT(id, 0);
      ids.insert(id);
    }
    EXPECT_EQ(child.wait(), 0);
  }
  // The set drops duplicates, so 800 entries from 4 times 200 requests mean that no id came twice.
  // A highest id of 802 also shows that none was skipped after the first two.
  EXPECT_EQ(ids.size(), 800u);
  EXPECT_EQ(*ids.rbegin(), 802) << "after the root topic's and the supervisor's ids";
}

TEST_F(ServerTest, ALostDatabaseIsMarkedAndReconnectsWhenItComesBack) {
  auto server = install();
  ASSERT_TRUE(server->checkDatabase());
  EXPECT_EQ(server->databaseStatus(), 0);
  // Renaming the file makes the database unreachable without harming its data, so it can come back
  // unchanged later.
  fs::rename(dir_ / "QORVCT.CFG", dir_ / "QORVCT.OFF");
  EXPECT_FALSE(server->checkDatabase());
  EXPECT_EQ(server->databaseStatus(), 1);
  // Even then a handle object is returned, not null; its id of 0 is the sign of failure, so
  // callers must look at the number.
  EXPECT_EQ(server->newTHandle()->first, 0) << "every store operation fails now";
  EXPECT_EQ(server->reconnect(), Server::kStillUnreachable);
  fs::rename(dir_ / "QORVCT.OFF", dir_ / "QORVCT.CFG");
  EXPECT_EQ(server->reconnect(), 0);
  EXPECT_TRUE(server->checkDatabase());
  EXPECT_GT(server->newTHandle()->first, 0);
}

}  // namespace
