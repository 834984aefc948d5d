// What the conference tests share: a server over a test database with a
// real directory, and a conference manager that writes its change-log
// entries and update events into the store for real and remembers every
// call, with switches that make those writes fail; everything else it
// answers empty, as the manager shell does.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/testdatabase.h"
#include "store/topics/confdata.h"
#include "store/manager/confmgrshell.h"
#include "store/topics/conffunc.h"
#include "store/server/server.h"

class CAppend;
class ConfFuncCtree;

// The store's clock in a test reads `now`, which the test moves; the clock
// it replaced is back when the test is done.
class TestClock {
 public:
  explicit TestClock(std::int32_t start) : previous_(ConfFunc::setClock(&read)) { now = start; }
  ~TestClock() { ConfFunc::setClock(previous_); }
  TestClock(const TestClock&) = delete;
  TestClock& operator=(const TestClock&) = delete;

  static inline std::int32_t now = 0;

 private:
  static std::int32_t read() { return now; }
  ConfFunc::Clock previous_;
};

class TestServer : public Server {
 public:
  TestServer();
  ~TestServer() override;
  // The store is the caller's; the directory is made over it.
  void attach(TDatabase& store);
  TDatabase* database() override { return store_; }
  std::unique_ptr<CHandle> newCHandle() override;
  std::unique_ptr<THandle> newTHandle() override;
  std::unique_ptr<TSHandle> newTSHandle() override;
  int setSupervisorId(const VString&) override { return 0; }
  int setCompanyName(const VString&) override { return 0; }
  std::int32_t currentObjectId() override { return next_; }
  int reconnect() override { return 0; }
  // Ids of one process do not collide with another's.
  void setIdBase(std::int32_t base) { next_ = base; }

 private:
  TDatabase* store_ = nullptr;
  std::int32_t next_ = 100;
};

class RecordingManager : public ConfMgrShell {
 public:
  static constexpr std::int32_t kLogFile = 11;
  static constexpr std::int32_t kQueueFile = 17;

  struct Logged {
    std::int32_t id;
    std::int16_t type;
  };
  struct Event {
    std::int32_t topic, comment;
  };

  explicit RecordingManager(Server* server) : ConfMgrShell(server) {}
  ~RecordingManager() override;

  int logChange(std::int32_t id, std::int16_t type) override;
  int postUpdateEvent(std::int32_t topic, std::int32_t comment) override;
  int putConfUserRec(const ConfData& record, const THandle& user) override;
  int deleteConfUserRec(const CHandle& topic, const THandle& user) override;

  // What the store holds: the log's entries and the queued events.
  std::vector<Logged> storedLog();
  // How many stored entries of the type the log holds for the topic.
  std::size_t countStored(std::int16_t type, std::int32_t topic);
  std::vector<Event> storedEvents();

  std::vector<Logged> logged;
  std::vector<Event> posted;
  struct UserRecord {
    std::int32_t topic;
    THandle user;
    std::int32_t lastRead;
  };
  std::vector<UserRecord> userRecords;  // written and not deleted
  std::vector<THandle> deletedUserRecords;
  int failLog = 0;    // a code logChange answers instead of writing
  int failEvent = 0;  // the same for postUpdateEvent

 private:
  TDatabase& store() { return *server()->database(); }
};

// One workstation on a test database: its server (which the store should
// name as its owner, for streams), manager and the topics it makes.
class Workstation {
 public:
  void attach(TDatabase& store, std::int32_t idBase = 100);
  // A new topic: its records and files are made.
  std::unique_ptr<ConfFuncCtree> createTopic(std::int32_t number, const std::string& moderator = "MOD");
  // A conference over an existing topic.
  std::unique_ptr<ConfFuncCtree> openTopic(std::int32_t number);

  TestServer server;
  RecordingManager manager{&server};
};

// A comment by an author with one text run.
std::unique_ptr<CAppend> makeComment(const std::string& author, const std::string& text);
// The first text run of a comment's content, or "".
std::string commentText(const CAppend& comment);
