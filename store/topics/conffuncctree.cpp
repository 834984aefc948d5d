// A conference over the record store: the topic's files and records.
#include "store/topics/conffuncctree.h"

#include <algorithm>
#include <limits>
#include <string>
#include <vector>

#include "foundation/pictures/tbitmap.h"
#include "foundation/database/tdatabase.h"
#include "foundation/database/tdbstream.h"
#include "foundation/pictures/tlivegraphic.h"
#include "platform/isam/ctifiledef.h"
#include "platform/views/core/vbyteorder.h"
#include "store/topics/cappend.h"
#include "store/topics/cinfo.h"
#include "store/records/cmemberdata.h"
#include "store/manager/confmanager.h"
#include "store/topics/cstatus.h"
#include "store/search/cappendtexts.h"
#include "store/directory/tuser.h"

namespace {

constexpr int kRecordKeyLength = 5;
constexpr int kMemberKeyLength = 16;
constexpr int kNumberLength = 4;

std::string bigEndian(std::int32_t value) { return vBigEndian(static_cast<std::uint32_t>(value)); }
std::int32_t fromBigEndian(std::string_view bytes) { return static_cast<std::int32_t>(vBigEndianAt(bytes.data())); }

// The comment file and the word index are defined alike: variable records
// under a 4-byte key at their front.
std::unique_ptr<TCtIFileDef> topicFileDefinition(char letter, std::int32_t topic) {
  auto definition = std::make_unique<TCtIFileDef>(std::make_unique<VString>(letter + std::to_string(topic)), 4, 4096,
                                                  kModeShared | kModeVariable, 1024, kModeShared);
  definition->addIndex(kNumberLength, 0, 0, 0)->addSegment(0, kNumberLength, kSegmentBytes);
  return definition;
}

}  // namespace

ConfFuncCtree::ConfFuncCtree(ConfManager* manager, const CHandle& handle, const VString& name, bool create,
                             const VString& moderator)
    : ConfFunc(manager, handle, name) {
  if (create) this->create(moderator);
}

ConfFuncCtree::~ConfFuncCtree() = default;

void ConfFuncCtree::create(const VString& moderator) {
  std::int32_t time = now();
  CInfo info;
  info.created = time;
  info.name = moderator;
  creationError_ = putInfoRecord(info, true);
  if (creationError_ != 0) return;
  auto status = std::make_unique<CStatus>();
  status->lastChangeTime = status->lastAppendChangeTime = status->lastInfoChangeTime = time;
  creationError_ = putStatus(std::move(status), true);
  if (creationError_ == 0) creationError_ = createAppendFile();
  if (creationError_ == 0) creationError_ = createIndexFile();
}

std::string ConfFuncCtree::recordKey(char letter) const { return bigEndian(number()) + letter; }

std::string ConfFuncCtree::memberKey(const THandle& member) const { return bigEndian(number()) + handleKey(member); }

bool ConfFuncCtree::copyFrom(const VObject* other) {
  if (!Conference::copyFrom(other)) return false;
  if (other->isKindOf(ConfFuncCtree::classRecord())) {
    const auto& c = *static_cast<const ConfFuncCtree*>(other);
    indexFile_ = c.indexFile_;
    appendFile_ = c.appendFile_;
    gone_ = c.gone_;
    told_ = c.told_;
  }
  return true;
}

std::unique_ptr<Conference> ConfFuncCtree::clone() {
  auto copy = std::make_unique<ConfFuncCtree>();
  copy->copyFrom(this);
  return copy;
}

// --- files ------------------------------------------------------------------------------

int ConfFuncCtree::createAppendFile() {
  TDatabase* db = store();
  if (!db) return -1;
  appendFile_ = db->create(topicFileDefinition('B', number()), number(), 0, number(), 2);
  if (appendFile_ != 0) return 0;
  return db->getError() != 0 ? db->getError() : -1;
}

std::int32_t ConfFuncCtree::openAppendFile(bool shared) {
  return openTopicFile(appendFile_, 'B', shared, 0, number(), true);
}

std::int32_t ConfFuncCtree::openTopicFile(std::int32_t& handle, char letter, bool shared, int firstLockSlot,
                                          std::int32_t changerKey, bool tell) {
  TDatabase* db = store();
  if (!db) return 0;
  if (handle != 0 && shared && db->isFileOpen(handle)) return handle;
  // Only the deleting workstation opens a topic's files exclusively, once
  // the topic is out of its tree.
  if (shared && vanished(tell)) return 0;
  handle = db->open(letter + std::to_string(number()), shared ? kModeShared : kModeExclusive, number(), firstLockSlot,
                    changerKey, 2);
  return handle;
}

bool ConfFuncCtree::vanished(bool tell) {
  // A deletion takes the topic out of the tree first and its information
  // record last: a topic that has either still exists, and a file of it
  // that does not open is damage, which the store reports.
  if (!gone_ && (getInfo() || !manager_ || manager_->getConfByNumber(number()))) return false;
  gone_ = true;
  if (tell && !told_) {
    told_ = true;
    if (TDatabase* db = store()) db->showError(2546, name());
  }
  return true;
}

std::int32_t ConfFuncCtree::appendFileToWrite() {
  // A change that fails is reported by its caller, naming the topic.
  return openTopicFile(appendFile_, 'B', true, 0, number(), false);
}

int ConfFuncCtree::createIndexFile() {
  TDatabase* db = store();
  if (!db) return -1;
  indexFile_ = db->create(topicFileDefinition('D', number()), number(), 2, 0, 2);
  return indexFile_ != 0 ? 0 : -1;
}

std::int32_t ConfFuncCtree::openIndexFile(bool shared) { return openTopicFile(indexFile_, 'D', shared, 2, 0, true); }

int ConfFuncCtree::clearIndex() {
  TDatabase* db = store();
  if (!db) return -1;
  db->setShowErrors(false);
  int result = -1;
  if (std::int32_t exclusive = openIndexFile(false)) result = db->deleteFile(exclusive);
  indexFile_ = 0;
  // Others have it open: it is emptied instead, and kept open shared.
  if (result != 0 && openIndexFile(true) != 0) db->deleteSet(indexFile_, "", 0);
  db->setShowErrors(true);
  return result;
}

// --- topic records -------------------------------------------------------------------------

std::unique_ptr<CInfo> ConfFuncCtree::getInfo() {
  TDatabase* db = store();
  return db ? db->get<CInfo>(kTopicFile, recordKey('I'), kRecordKeyLength) : nullptr;
}

int ConfFuncCtree::putInfoRecord(const CInfo& info, bool add) {
  TDatabase* db = store();
  if (!db) return -1;
  std::string key = recordKey('I');
  return add ? db->add(kTopicFile, key, kRecordKeyLength, info, nullptr)
             : db->replace(kTopicFile, key, kRecordKeyLength, info);
}

int ConfFuncCtree::putInfo(std::unique_ptr<CInfo> info) {
  if (!info) return -1;
  int code = putInfoRecord(*info, false);
  if (code != 0) return code;
  kind = info->kind;
  int stamped = stampStatus(kStampInfoChange);
  logChange(kLogInfoChange);
  return stamped;
}

std::unique_ptr<TBitMap> ConfFuncCtree::getPicture() {
  TDatabase* db = store();
  return db ? db->get<TBitMap>(kTopicFile, recordKey('P'), kRecordKeyLength) : nullptr;
}

int ConfFuncCtree::putPicture(std::unique_ptr<TBitMap> picture) {
  TDatabase* db = store();
  if (!db || !picture) return -1;
  std::string key = recordKey('P');
  // Logged in the same commit: a change that other workstations cannot
  // learn of is not made.
  TDbBatch batch(*db);
  if (int code = batch.began()) return code;
  int code = db->replace(kTopicFile, key, kRecordKeyLength, *picture);
  if (code == dbErrNotFound) code = db->add(kTopicFile, key, kRecordKeyLength, *picture, nullptr);
  if (code == 0) code = logChange(kLogInfoChange);
  return code == 0 ? batch.commit() : code;
}

std::unique_ptr<CStatus> ConfFuncCtree::getStatus() {
  TDatabase* db = store();
  return db ? db->get<CStatus>(kTopicFile, recordKey('S'), kRecordKeyLength) : nullptr;
}

std::unique_ptr<CStatus> ConfFuncCtree::readStatus() {
  TDatabase* db = store();
  if (!db) return nullptr;
  // A record that holds no status keeps no lock.
  return db->getUpdate<CStatus>(kTopicFile, recordKey('S'), kRecordKeyLength);
}

int ConfFuncCtree::putStatus(std::unique_ptr<CStatus> status, bool add) {
  TDatabase* db = store();
  if (!db) return -1;
  if (!status) {
    if (!add) db->endUpdate();
    return -1;
  }
  std::string key = recordKey('S');
  return add ? db->add(kTopicFile, key, kRecordKeyLength, *status, nullptr)
             : db->updateRec(kTopicFile, key, kRecordKeyLength, *status);
}

// --- members -----------------------------------------------------------------------------------

std::unique_ptr<CMemberData> ConfFuncCtree::getMember(const TUser& user) {
  TDatabase* db = store();
  return db ? db->get<CMemberData>(kMemberFile, memberKey(user.id()), kMemberKeyLength) : nullptr;
}

int ConfFuncCtree::putMember(std::unique_ptr<CMemberData> member) {
  TDatabase* db = store();
  if (!db || !member) return -1;
  return db->replace(kMemberFile, memberKey(member->id()), kMemberKeyLength, *member);
}

int ConfFuncCtree::addMemberRecord(std::unique_ptr<CMemberData> member) {
  TDatabase* db = store();
  if (!db || !member) return -1;
  // A member added twice is an answer, not an error to show.
  db->setShowErrors(false);
  int code = db->add(kMemberFile, memberKey(member->id()), kMemberKeyLength, *member, nullptr);
  db->setShowErrors(true);
  if (code != 0) return code;
  return stampStatus(kStampInfoChange);
}

int ConfFuncCtree::removeMember(const THandle& member) {
  TDatabase* db = store();
  if (!db) return -1;
  int code = db->del(kMemberFile, memberKey(member));
  if (code != 0) return code;
  // A group has no state record of its own; its absence is no failure.
  if (manager_) manager_->deleteConfUserRec(handle_, member);
  int stamped = stampStatus(kStampInfoChange);
  logChange(kLogMemberChange);
  return stamped;
}

std::unique_ptr<VOrdCollect> ConfFuncCtree::listMembers() {
  auto handles = std::make_unique<VOrdCollect>();
  TDatabase* db = store();
  if (!db) return handles;
  // The keys come first and each record is then read by its key, so that
  // one record that cannot be read is passed over (and logged) rather than
  // taken for the end of the list.
  std::vector<std::string> keys;
  for (std::unique_ptr<VString> raw = db->firstInSetRec(kMemberKey, kMemberFile, bigEndian(number()), kNumberLength);
       raw; raw = db->nextInSetRec(kMemberKey, kMemberFile)) {
    if (raw->length() >= kMemberKeyLength) keys.push_back(raw->str().substr(0, kMemberKeyLength));
  }
  for (const std::string& key : keys) {
    std::unique_ptr<VObject> read = db->get<VObject>(kMemberKey, kMemberFile, key, kMemberKeyLength, 0);
    bool found = read != nullptr;
    if (std::unique_ptr<CMemberData> member = takeObjectOf<CMemberData>(std::move(read))) {
      const THandle& id = member->id();
      handles->add(new THandle(id.first, id.second, id.third));
    } else if (found) {
      db->logFault("topic/listMembers", kMemberFile);  // some other object under a member's key
    }
  }
  return handles;
}

// --- comments ------------------------------------------------------------------------------------

template <typename Read>
int ConfFuncCtree::keyNumber(Read read, std::string key, std::int32_t& number) {
  TDatabase* db = store();
  if (!db) return -1;
  std::int32_t file = openAppendFile(true);
  if (file == 0) return db->getError() != 0 ? db->getError() : -1;
  if (int code = read(*db, file, key)) return code;
  if (key.size() < kNumberLength) return -1;
  number = fromBigEndian(key);
  return 0;
}

int ConfFuncCtree::edgeNumber(bool last, std::int32_t& number) {
  number = 0;
  int code = keyNumber([last](TDatabase& db, std::int32_t file,
                              std::string& key) { return last ? db.getLastKey(file, key) : db.getFirstKey(file, key); },
                       std::string(), number);
  return code == dbErrNotFound ? 0 : code;
}

int ConfFuncCtree::nearAppendNumber(std::int32_t& number, bool above) {
  return keyNumber(
      [above](TDatabase& db, std::int32_t file, std::string& key) {
        return above ? db.getKeyAtOrAbove(file, key) : db.getKeyAtOrBelow(file, key);
      },
      bigEndian(number), number);
}

std::int32_t ConfFuncCtree::appendCount() {
  TDatabase* db = store();
  std::int32_t file = openAppendFile(true);
  std::int32_t count = db && file != 0 ? db->numKeys(file) : 0;
  return std::max(count, 0);
}

std::int32_t ConfFuncCtree::lastAppendNumber() {
  std::int32_t number = 0;
  edgeNumber(true, number);
  return number;
}

std::int32_t ConfFuncCtree::firstAppendNumber() {
  std::int32_t number = 0;
  edgeNumber(false, number);
  return number;
}

std::unique_ptr<CAppend> ConfFuncCtree::getAppend(std::int32_t number) {
  TDatabase* db = store();
  std::int32_t file = openAppendFile(true);
  if (!db || file == 0) return nullptr;
  return db->get<CAppend>(file, bigEndian(number), kNumberLength);
}

namespace {

// Where a walk of the comments in key order reads its next record from.
enum class ReadFrom { kFirst, kAfterLast, kNext };

// Comments follow each other in the key's order with their numbers. They
// are read a share at a time with no call out between the reads, since
// whatever the visitor lets run may move the file's place in that order;
// each share goes on from the last comment visited. A record that cannot
// be read, or out of step, ends the walk in order. `read(slot, from,
// last)` reads a record into a slot of the share and answers its comment
// number, or 0 for none; `visit(slot)` answers whether to go on. Answers
// the last comment visited, or -1 when the visitor stopped the walk.
template <typename Read, typename Visit>
std::int64_t walkInOrder(Read read, Visit visit) {
  constexpr std::size_t kShare = 256;
  std::int32_t last = 0;
  for (bool inStep = true; inStep;) {
    std::int32_t previous = last;
    std::size_t count = 0;
    for (std::int32_t number = read(count, last == 0 ? ReadFrom::kFirst : ReadFrom::kAfterLast, last);
         number > previous; number = read(count, ReadFrom::kNext, last)) {
      previous = number;
      if (++count == kShare) break;
    }
    inStep = count == kShare;
    for (std::size_t slot = 0; slot < count; ++slot) {
      if (!visit(slot, last)) return -1;
    }
  }
  return last;
}

}  // namespace

int ConfFuncCtree::readAppends(const std::function<bool(std::int32_t, std::unique_ptr<CAppend>)>& visit) {
  TDatabase* db = store();
  std::int32_t file = openAppendFile(true);
  if (!db || file == 0) return -1;
  std::vector<std::unique_ptr<CAppend>> share(256);
  auto read = [&](std::size_t slot, ReadFrom from, std::int32_t last) -> std::int32_t {
    std::unique_ptr<VObject> record;
    if (from == ReadFrom::kFirst) record = db->getFirst(file, kNumberLength, false);
    else if (from == ReadFrom::kNext || db->get<CAppend>(file, bigEndian(last), kNumberLength))
      record = db->getNext(file, kNumberLength);
    share[slot] = takeObjectOf<CAppend>(std::move(record));
    return share[slot] ? share[slot]->number() : 0;
  };
  std::int64_t last = walkInOrder(read, [&](std::size_t slot, std::int32_t& visited) {
    visited = share[slot]->number();
    return visit(visited, std::move(share[slot]));
  });
  // From a record out of step on, the comments are read by number.
  if (last < 0 || last == std::numeric_limits<std::int32_t>::max()) return 0;
  return walkAppends(static_cast<std::int32_t>(last + 1), std::numeric_limits<std::int32_t>::max(),
                     [&](std::int32_t number) { return visit(number, getAppend(number)); });
}

int ConfFuncCtree::readAppendTexts(const std::function<bool(std::int32_t, const CAppendTexts*)>& visit) {
  TDatabase* db = store();
  std::int32_t file = openAppendFile(true);
  if (!db || file == 0) return -1;
  // The share's texts are kept from share to share, and so is their room.
  std::vector<std::unique_ptr<CAppendTexts>> share;
  auto read = [&](std::size_t slot, ReadFrom from, std::int32_t last) -> std::int32_t {
    if (slot == share.size()) share.push_back(std::make_unique<CAppendTexts>());
    CAppendTexts* texts = share[slot].get();
    VObject* record = nullptr;
    if (from == ReadFrom::kFirst) record = db->readFirst(file, kNumberLength, texts);
    else if (from == ReadFrom::kNext || db->get(file, bigEndian(last), kNumberLength, texts))
      record = db->readNext(file, kNumberLength, texts);
    return record && texts->isComment() ? texts->number() : 0;
  };
  std::int64_t last = walkInOrder(read, [&](std::size_t slot, std::int32_t& visited) {
    visited = share[slot]->number();
    return visit(visited, share[slot].get());
  });
  if (last < 0 || last == std::numeric_limits<std::int32_t>::max()) return 0;
  CAppendTexts texts;
  return walkAppends(static_cast<std::int32_t>(last + 1), std::numeric_limits<std::int32_t>::max(),
                     [&](std::int32_t number) {
                       std::unique_ptr<CAppend> comment = getAppend(number);
                       if (comment) texts.take(*comment);
                       return visit(number, comment ? &texts : nullptr);
                     });
}

int ConfFuncCtree::appendTime(std::int32_t number, std::int32_t& time) {
  TDatabase* db = store();
  std::int32_t file = openAppendFile(true);
  if (!db || file == 0) return -1;
  std::unique_ptr<VString> record = db->getRec(file, bigEndian(number));
  if (!record) return db->getError() != 0 ? db->getError() : -1;
  std::string_view image = record->view();
  // A record that holds no comment counts as none, as it does when read whole.
  bool read = image.size() >= kNumberLength && CAppend::timeOfImage(image.substr(kNumberLength), time);
  return read ? 0 : dbErrNotFound;
}

template <typename Change>
int ConfFuncCtree::changeUnderStatus(std::int16_t logType, Change change) {
  TDatabase* db = store();
  if (!db || !manager_) return -1;
  // The batch comes first, and the status is only tried inside it: a
  // status lock taken before the batch would be held while the batch waits
  // for the others' commits, and every other change of the topic would
  // wait behind both. A batch never waits for a record lock, so a status
  // that another workstation holds is waited for with no batch open, and
  // then the batch begins under its lock.
  int code = db->beginBatch();
  if (code != 0) return code;
  std::unique_ptr<CStatus> status = readStatus();
  if (!status) {
    bool held = db->getError() == dbErrLocked;
    db->endBatch(false);
    if (!held) return -1;
    status = readStatus();
    if (!status) return -1;
    code = db->beginBatch();
  }
  if (code == 0) {
    code = change(*db, *status);
    // Rewritten with its lock kept: another workstation reads the status
    // only once the commit is done.
    if (code == 0) code = db->replace(kTopicFile, recordKey('S'), kRecordKeyLength, *status);
    if (code == 0) code = manager_->logChange(number(), logType);
    // Closed inside the batch, the status lock goes as the batch ends,
    // right after its commit: whoever takes the batch gate next finds the
    // status free.
    db->endUpdate();
    int ended = db->endBatch(code == 0);
    return code == 0 ? ended : code;
  }
  db->endUpdate();
  return code;
}

std::int32_t ConfFuncCtree::addAppend(std::unique_ptr<CAppend> comment) {
  return addAppendWith(std::move(comment), true, nullptr);
}

std::int32_t ConfFuncCtree::addAppendWith(std::unique_ptr<CAppend> comment, bool queued,
                                          const std::function<int(std::int32_t number)>& alongside) {
  if (!comment) return -1;
  std::int32_t file = appendFileToWrite();
  if (file == 0) return -1;
  std::int32_t given = -1;
  int code = changeUnderStatus(kLogAppend, [&](TDatabase& db, CStatus& status) {
    std::int32_t last = 0;
    if (int failed = edgeNumber(true, last)) return failed;
    // The status keeps the highest number ever given, so the numbers of
    // deleted comments never come back.
    std::int32_t highest = std::max(last, status.highestNumber);
    if (highest == std::numeric_limits<std::int32_t>::max()) return -1;
    std::int32_t n = highest + 1;
    // Never earlier than the newest comment, whatever this workstation's
    // clock says: scans stop at the first newer comment.
    std::int32_t time = std::max(now(), status.lastAppendTime);
    comment->setNumber(n);
    comment->setTime(time);
    if (int failed = db.add(file, bigEndian(n), kNumberLength, *comment, nullptr)) return failed;
    status.highestNumber = n;
    status.lastAppendTime = time;
    if (queued) {
      if (int failed = manager_->postUpdateEvent(number(), n)) return failed;
    }
    if (alongside) {
      if (int failed = alongside(n)) return failed;
    }
    given = n;
    return 0;
  });
  return code == 0 ? given : -1;
}

int ConfFuncCtree::replaceAppend(std::unique_ptr<CAppend> comment) {
  if (!comment) return -1;
  std::int32_t file = appendFileToWrite();
  if (file == 0) return -1;
  return changeUnderStatus(kLogAppendChange, [&](TDatabase& db, CStatus& status) {
    int code = db.replace(file, bigEndian(comment->number()), kNumberLength, *comment);
    if (code == 0) stampFields(status, kStampAppendChange, now());
    return code;
  });
}

void ConfFuncCtree::provideStream(std::int32_t, const TSHandle* handle, std::unique_ptr<TLiveObject>& live) {
  live = openObjectStream(handle);
}

void ConfFuncCtree::releaseStoredObjects(CAppend& comment) {
  VObject* content = comment.part(CAppend::kContent);
  if (!content || !content->isKindOf(VOrdCollect::classRecord())) return;
  for (VObject* item : *static_cast<VOrdCollect*>(content)) {
    if (!item || !item->isKindOf(TLiveGraphic::classRecord())) continue;
    auto* graphic = static_cast<TLiveGraphic*>(item);
    // A picture that never got a stream has nothing stored to dispose of.
    if (graphic->streamHandle()->isEmpty()) continue;
    graphic->setSource(nullptr, std::bind_front(&ConfFuncCtree::provideStream, this), 0);
    graphic->removeStored();
  }
}

int ConfFuncCtree::deleteAppend(std::int32_t number) {
  TDatabase* db = store();
  std::int32_t file = appendFileToWrite();
  if (!db || file == 0) return -1;
  std::unique_ptr<CAppend> comment = getAppend(number);
  int code = db->del(file, bigEndian(number));
  // Its objects' streams go only once the comment is gone for sure.
  if (code == 0 && comment) releaseStoredObjects(*comment);
  return code;
}

std::int32_t ConfFuncCtree::countAppendsSince(std::uint32_t time) {
  std::unique_ptr<CStatus> status = getStatus();
  if (!status || static_cast<std::int64_t>(status->lastAppendTime) < static_cast<std::int64_t>(time)) return 0;
  std::int32_t last = lastAppendNumber();
  // Down the numbers that exist, to the first comment before the time.
  std::int32_t n = last - 1;
  for (; n > 0; --n) {
    std::int32_t below = n;
    if (nearAppendNumber(below, false) != 0 || below <= 0) {
      n = 0;
      break;
    }
    n = below;
    std::unique_ptr<CAppend> comment = getAppend(n);
    if (comment && static_cast<std::int64_t>(comment->time()) < static_cast<std::int64_t>(time)) break;
  }
  return last - n;
}

int ConfFuncCtree::removeStore() {
  TDatabase* db = store();
  if (!db) return -1;
  walkAppends(1, std::numeric_limits<std::int32_t>::max(), [&](std::int32_t n) {
    if (std::unique_ptr<CAppend> comment = getAppend(n)) releaseStoredObjects(*comment);
    return true;
  });
  if (indexFile_ != 0) {
    db->close(indexFile_);
    indexFile_ = 0;
  }
  std::int32_t exclusive = openAppendFile(false);
  if (exclusive == 0 || db->deleteFile(exclusive) != 0) {
    // Others still have it open: it is emptied instead.
    if (std::int32_t shared = openAppendFile(true)) db->deleteSet(shared, "", 0);
  }
  appendFile_ = 0;
  clearIndex();
  db->deleteSet(kMemberKey, kMemberFile, bigEndian(number()), kNumberLength);
  int result = 0;
  for (char letter : {'I', 'S', 'P'}) {
    int code = db->del(kTopicFile, recordKey(letter));
    if (letter == 'P' && code == dbErrNotFound) code = 0;  // the picture is optional
    if (result == 0) result = code;
  }
  return result;
}

V_REGISTER(ConfFuncCtree, "ConfFuncCtree", vCreate<ConfFuncCtree>, &ConfFunc::classRecord());
