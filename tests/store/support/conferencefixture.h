// What the conference tests share: a server over a test database with a
// real directory, and a conference manager that writes its change-log
// entries and update events into the store for real and remembers every
// call, with switches that make those writes fail.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/testdatabase.h"
#include "store/topics/confdata.h"
#include "store/manager/confmanager.h"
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

class RecordingManager : public ConfManager {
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

  explicit RecordingManager(Server* server) : ConfManager(server) {}
  ~RecordingManager() override;

  int logChange(std::int32_t id, std::int16_t type) override;
  int postUpdateEvent(std::int32_t topic, std::int32_t comment) override;
  std::unique_ptr<ConfData> getConfUserRec(const CHandle& topic, const THandle& user, bool fullRead) override;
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

  // Everything else answers empty.
  std::int32_t lastLogSeqno() override { return -1; }
  std::unique_ptr<VOrdCollect> readLog(std::int32_t&) override;
  std::unique_ptr<CUpdateEvent> takeUpdateEvent(bool) override;
  std::int32_t sumAppendNumbers() override { return 0; }
  std::unique_ptr<Conference> getConfByNumber(std::int32_t) override;
  std::unique_ptr<Conference> getConf(const CHandle&) override;
  int renameConf(Conference&, const VString&) override { return -1; }
  std::unique_ptr<Tree> accessibleTree(const TUser&) override;
  int moveConf(const Conference&, const Conference&) override { return -1; }
  int removeMemberEverywhere(const THandle&) override { return -1; }
  std::unique_ptr<Conference> createConf(const VString&, const Conference*, const VString&) override;
  std::unique_ptr<Conference> getParentConf(const Conference&) override;
  std::unique_ptr<VOrdCollect> getChildConfs(const Conference&) override;
  std::unique_ptr<Conference> openConfByName(const VString&) override;
  int deleteConf(const Conference&) override { return -1; }
  std::unique_ptr<Tree> detachTree() override;
  std::unique_ptr<Conference> getRootConf() override;
  int putUser(const CUserData*, int) override { return -1; }
  std::unique_ptr<CUserData> getUser(const THandle&, int, const VString*) override;
  int deleteUser(const CUserData&) override { return -1; }
  std::unique_ptr<CUserData> addUser(const TUser&) override;
  int putUConfs(const CUserConfs*) override { return -1; }
  int putUQuick(const CUserQuick*) override { return -1; }
  int putUBig(const CUserBig*) override { return -1; }
  int putUPict(const CUserPict*) override { return -1; }
  std::unique_ptr<CUserQuick> getUQuick(const THandle&) override;
  std::unique_ptr<CUserConfs> getUConfs(const THandle&) override;
  std::unique_ptr<CUserBig> getUBig(const THandle&) override;
  std::unique_ptr<CUserPict> getUPict(const THandle&) override;
  int setAllowAnonymous(bool) override { return -1; }
  bool allowAnonymous() override { return false; }
  int setAllowUserCreation(bool) override { return -1; }
  bool allowUserCreation() override { return false; }
  bool allowTopicCreation() override { return false; }
  int setAllowTopicCreation(bool) override { return -1; }
  std::unique_ptr<VOrdCollect> mailSystems() override;
  int setMailSystems(std::unique_ptr<VOrdCollect>) override { return -1; }
  std::unique_ptr<VString> postMasterId() override;
  int setPostMasterId(const VString&) override { return -1; }
  int mailCheckMinutes() override { return 0; }
  int setMailCheckMinutes(int) override { return -1; }
  int setPostMasterLog(const VString&) override { return -1; }
  std::unique_ptr<VString> postMasterLog() override;
  int setMailRouting(std::unique_ptr<VDictionary>) override { return -1; }
  std::unique_ptr<VDictionary> mailRouting() override;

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
