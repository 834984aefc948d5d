// The conference tests' server, recording manager and workstation.
#include "tests/store/support/conferencefixture.h"

#include "foundation/database/tdbqueue.h"
#include "store/topics/cappend.h"
#include "store/topics/conffuncctree.h"
#include "store/records/conflog.h"
#include "store/records/cupdateevent.h"

TestServer::TestServer() = default;

TestServer::~TestServer() = default;

// The store is set first because the directory is given this server, whose database() answers
// `store_`. The store must outlive the server.
void TestServer::attach(TDatabase& store) {
  store_ = &store;
  directory_ = std::make_unique<TDirFuncCtree>(VString("QORVDIR"), this);
}

// The three kinds of handle share one counter that is raised before use, so a base of 100 gives
// 101 first. Nothing is stored, so numbers are unique only within this server.
std::unique_ptr<CHandle> TestServer::newCHandle() {
  ++next_;
  return std::make_unique<CHandle>(next_, next_, 1, 1);
}

std::unique_ptr<THandle> TestServer::newTHandle() { return std::make_unique<THandle>(++next_, 1, 1); }

std::unique_ptr<TSHandle> TestServer::newTSHandle() {
  ++next_;
  return std::make_unique<TSHandle>(next_, next_, 1, 1);
}

RecordingManager::~RecordingManager() = default;

// The call is remembered before the failure switch is looked at. `logged` therefore includes calls
// that were made to fail, while storedLog() shows only what reached the store.
int RecordingManager::logChange(std::int32_t id, std::int16_t type) {
  logged.push_back({id, type});
  if (failLog != 0) return failLog;
  return store().append(kLogFile, ConfLog(type, id, 0).toRecord());
}

int RecordingManager::postUpdateEvent(std::int32_t topic, std::int32_t comment) {
  posted.push_back({topic, comment});
  if (failEvent != 0) return failEvent;
  return TDbQueue(&store(), kQueueFile).push(CUpdateEvent(topic, comment));
}

// User records are kept in memory only and the call succeeds every time, so tests look at
// `userRecords` and not at the store.
int RecordingManager::putConfUserRec(const ConfData& record, const THandle& user) {
  userRecords.push_back({record.handle().itemNumber, THandle(user.first, user.second, user.third), record.lastRead});
  return 0;
}

int RecordingManager::deleteConfUserRec(const CHandle&, const THandle& user) {
  deletedUserRecords.emplace_back(user.first, user.second, user.third);
  return 0;
}

// Records that cannot be read or parsed are left out, so the result may be shorter than the file's
// record count.
std::vector<RecordingManager::Logged> RecordingManager::storedLog() {
  std::vector<Logged> entries;
  std::int32_t count = store().numRecs(kLogFile);
  for (std::int32_t i = 0; i < count; ++i) {
    std::unique_ptr<VString> record = store().readRel(kLogFile, i, ConfLog::kRecordLength);
    ConfLog entry;
    if (record && entry.fromRecord(record->view())) entries.push_back({entry.id, entry.type});
  }
  return entries;
}

std::size_t RecordingManager::countStored(std::int16_t type, std::int32_t topic) {
  std::size_t n = 0;
  for (const Logged& entry : storedLog()) n += entry.type == type && entry.id == topic;
  return n;
}

std::vector<RecordingManager::Event> RecordingManager::storedEvents() {
  std::vector<Event> events;
  for (std::unique_ptr<VObject> read = store().getFirst(kQueueFile + 1, kQueueFile, 4, false); read;
       read = store().getNext(kQueueFile + 1, kQueueFile, 4)) {
    // The queue is walked without removing anything. An object of another class is passed over,
    // since the cast below is valid only for a CUpdateEvent.
    if (read->isKindOf(CUpdateEvent::classRecord())) {
      auto* event = static_cast<CUpdateEvent*>(read.get());
      events.push_back({event->topic, event->comment});
    }
  }
  return events;
}

// Two workstations on one store need bases far enough apart, because each server counts its ids in
// memory.
void Workstation::attach(TDatabase& store, std::int32_t idBase) {
  server.attach(store);
  server.setIdBase(idBase);
}

// The `true` asks for a new topic. openTopic passes `false` with the same handle for the same
// number, so both reach one topic.
std::unique_ptr<ConfFuncCtree> Workstation::createTopic(std::int32_t number, const std::string& moderator) {
  return std::make_unique<ConfFuncCtree>(&manager, CHandle(number, number, 1, 1),
                                         VString("Topic " + std::to_string(number)), true, VString(moderator));
}

std::unique_ptr<ConfFuncCtree> Workstation::openTopic(std::int32_t number) {
  return std::make_unique<ConfFuncCtree>(&manager, CHandle(number, number, 1, 1),
                                         VString("Topic " + std::to_string(number)), false, VString());
}

std::unique_ptr<CAppend> makeComment(const std::string& author, const std::string& text) {
  auto comment = std::make_unique<CAppend>();
  comment->insertPart(CAppend::kAuthor, std::make_unique<VString>(author));
  comment->insertPart(CAppend::kPenName, std::make_unique<VString>(author + " pen"));
  // The content is a collection even for a single text, which is the form commentText() expects.
  auto content = std::make_unique<VOrdCollect>();
  content->add(new VString(text));
  comment->insertPart(CAppend::kContent, std::move(content));
  return comment;
}

// Each step is checked before its cast: a missing part, another class, an empty collection or a
// null first item all give "".
std::string commentText(const CAppend& comment) {
  VObject* content = comment.part(CAppend::kContent);
  if (!content || !content->isKindOf(VOrdCollect::classRecord())) return "";
  auto* items = static_cast<VOrdCollect*>(content);
  if (items->isEmpty() || !items->at(0) || !items->at(0)->isKindOf(VString::classRecord())) return "";
  return static_cast<VString*>(items->at(0))->str();
}
