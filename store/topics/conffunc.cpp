// The conference operations written on the storage primitives.
#include "store/topics/conffunc.h"

#include <algorithm>
#include <ctime>
#include <limits>

#include "foundation/database/tdatabase.h"
#include "foundation/database/tdbstream.h"
#include "foundation/tinteger.h"
#include "store/topics/cappend.h"
#include "store/topics/cinfo.h"
#include "store/records/cmemberdata.h"
#include "store/topics/confdata.h"
#include "store/manager/confmanager.h"
#include "store/topics/cstatus.h"
#include "store/server/server.h"
#include "store/directory/tdirectory.h"

namespace {

// Carries out topic operations on top of primitives that a derived class supplies. Ranges of
// comments go through walkAppends(), which asks the store for the next existing number instead of
// trying each one. Operations that change comments then stamp the status record and add a
// change-log entry. Membership is worked out from the topic's member handles and the directory
// reached through the manager, following groups. The current time comes from one replaceable clock
// shared by the whole process.
std::int32_t systemClock() { return static_cast<std::int32_t>(std::time(nullptr)); }

ConfFunc::Clock gClock = systemClock;

// 64 bits wide because the product with a day count can exceed 32 bits: 32767 days are
// 2,831,068,800 seconds.
constexpr std::int64_t kSecondsPerDay = 86400;

// A read that came back empty for a reason other than absence.
bool readFailed(TDatabase* db) { return db && db->getError() != 0 && db->getError() != dbErrNotFound; }

// listMembers() gives the caller the handles as well as the collection, so both must be freed.
void freeHandles(std::unique_ptr<VOrdCollect> handles) {
  if (handles) freeWithContents(handles.release());
}

}  // namespace

ConfFunc::Clock ConfFunc::setClock(Clock clock) {
  Clock old = gClock;
  // Null is replaced here, so now() can call the pointer unchecked.
  gClock = clock ? clock : systemClock;
  return old;
}

std::int32_t ConfFunc::now() { return gClock(); }

ConfFunc::~ConfFunc() = default;

TDatabase* ConfFunc::store() const {
  Server* server = manager_ ? manager_->server() : nullptr;
  return server ? server->database() : nullptr;
}

TDirectory* ConfFunc::directory() const {
  Server* server = manager_ ? manager_->server() : nullptr;
  return server ? server->directory() : nullptr;
}

int ConfFunc::logChange(std::int16_t type) { return manager_ ? manager_->logChange(number(), type) : -1; }

// `lastAppendTime` is not among the fields stamped here. kStampActivity is 0, so it sets
// `lastChangeTime` alone.
void ConfFunc::stampFields(CStatus& status, unsigned fields, std::int32_t time) {
  status.lastChangeTime = time;
  if (fields & kStampAppendChange) status.lastAppendChangeTime = time;
  if (fields & kStampInfoChange) status.lastInfoChangeTime = time;
}

int ConfFunc::stampStatus(unsigned fields) {
  std::unique_ptr<CStatus> status = readStatus();
  if (!status) return -1;
  stampFields(*status, fields, now());
  // Passing false rewrites the record and ends the lock that readStatus() took, so no early return
  // may come between the two calls.
  return putStatus(std::move(status), false);
}

int ConfFunc::walkAppends(std::int32_t from, std::int32_t to, const std::function<bool(std::int32_t)>& visit) {
  // `next` is 64-bit so that stepping past comment 2147483647 ends the loop instead of
  // overflowing.
  for (std::int64_t next = std::max(from, 1); next <= to;) {
    auto number = static_cast<std::int32_t>(next);
    // Moves `number` up to the next stored comment. With 3 and 7 stored and a start of 4, it
    // becomes 7 and the walk goes on from 8.
    int code = nearAppendNumber(number, true);
    if (code == dbErrNotFound) return 0;
    if (code != 0) return code;
    // Negative numbers, which only a damaged record holds, sort last.
    if (number < next || number > to || !visit(number)) return 0;
    next = static_cast<std::int64_t>(number) + 1;
  }
  return 0;
}

int ConfFunc::readAppends(const std::function<bool(std::int32_t, std::unique_ptr<CAppend>)>& visit) {
  return walkAppends(1, std::numeric_limits<std::int32_t>::max(),
                     [&](std::int32_t number) { return visit(number, getAppend(number)); });
}

// --- members and access ----------------------------------------------------------

int ConfFunc::addMember(const TUser& entry) {
  int code = addMemberRecord(std::make_unique<CMemberData>(entry.id()));
  if (code != 0) return code;
  // Groups get no state record, as reading state belongs to single users.
  if (!entry.isKindOf(TUserGroup::classRecord())) {
    if (!manager_) return -1;
    ConfData state(handle_);
    state.lastRead = lastAppendNumber();
    code = manager_->putConfUserRec(state, entry.id());
  }
  if (code == 0) logChange(kLogMemberChange);
  return code;
}

bool ConfFunc::isMember(const TUser& user) {
  // The direct record is tried first, which settles the common case without the directory and lets
  // the loop below look at groups only.
  if (getMember(user)) return true;
  TDirectory* dir = directory();
  if (!dir) return false;
  std::unique_ptr<VOrdCollect> members = listMembers();
  bool found = false;
  for (VObject* id : *members) {
    std::unique_ptr<TUser> entry = dir->getEntryById(*static_cast<THandle*>(id), false);
    if (entry && entry->isKindOf(TUserGroup::classRecord()) &&
        dir->isMemberOf(static_cast<const TUserGroup&>(*entry), user.id())) {
      found = true;
      // Leaves the loop instead of returning, so that the handles are still freed.
      break;
    }
  }
  freeHandles(std::move(members));
  return found;
}

bool ConfFunc::canAccess(const TUser& user) {
  std::unique_ptr<CInfo> info = getInfo();
  if (!info) return false;
  // Refreshes the cached kind, which priority() then returns without another read.
  kind = info->kind;
  if (info->kind == CInfo::kRoot || info->kind == CInfo::kPublic) return true;
  return isMember(user);
}

void ConfFunc::collectMailUsers(const THandle& id, VOrdCollect& users, VOrdCollect& visited) {
  // The directory is used unchecked; getMemberUsers() makes sure there is one before calling.
  std::unique_ptr<TUser> entry = directory()->getEntryById(id, false);
  if (!entry) return;
  if (entry->isKindOf(TUserGroup::classRecord())) {
    // A group that contains itself through nesting is followed once.
    if (visited.indexOf(&entry->id()) >= 0) return;
    const THandle& group = entry->id();
    // Entered before the members are followed: if A holds B and B holds A, the second visit to A
    // stops at the test above. A copy is stored because `entry` is destroyed when this call
    // returns.
    visited.add(new THandle(group.first, group.second, group.third));
    for (VObject* member : static_cast<const TUserGroup&>(*entry).members()) {
      collectMailUsers(*static_cast<const THandle*>(member), users, visited);
    }
    return;
  }
  // Each user once, however many member groups hold them.
  if (!(entry->flags & TUser::kMailFlag) || users.indexOf(entry.get()) >= 0) return;
  users.add(entry.release());
}

std::unique_ptr<VOrdCollect> ConfFunc::getMemberUsers() {
  auto users = std::make_unique<VOrdCollect>();
  if (!directory()) return users;
  std::unique_ptr<VOrdCollect> members = listMembers();
  VOrdCollect visited;
  for (VObject* id : *members) collectMailUsers(*static_cast<THandle*>(id), *users, visited);
  visited.deleteAll();
  freeHandles(std::move(members));
  return users;
}

// --- status times ------------------------------------------------------------------

namespace {
// Takes the record over and frees it on return. The member pointer picks the field, so the four
// readers below share one null check.
std::uint32_t statusTime(std::unique_ptr<CStatus> status, std::int32_t CStatus::*field) {
  return status ? static_cast<std::uint32_t>((*status).*field) : 0;
}
}  // namespace

// These use getStatus(), not readStatus(), and so leave no record locked for update.
std::uint32_t ConfFunc::lastChangeTime() { return statusTime(getStatus(), &CStatus::lastChangeTime); }
std::uint32_t ConfFunc::lastAppendChangeTime() { return statusTime(getStatus(), &CStatus::lastAppendChangeTime); }
std::uint32_t ConfFunc::lastAppendTime() { return statusTime(getStatus(), &CStatus::lastAppendTime); }
std::uint32_t ConfFunc::lastInfoChangeTime() { return statusTime(getStatus(), &CStatus::lastInfoChangeTime); }

// --- comments ------------------------------------------------------------------------

std::unique_ptr<VOrdCollect> ConfFunc::getAppends(std::int32_t first, std::int32_t last) {
  if (first > last || first < 1) return nullptr;
  auto comments = std::make_unique<VOrdCollect>();
  bool unreadable = false;
  // A comment deleted between finding its number and reading it is skipped. Another store error
  // ends the walk, and the comments gathered so far are freed instead of being returned as if
  // complete. A valid range with no comments gives an empty collection, not null.
  int code = walkAppends(first, last, [&](std::int32_t n) {
    std::unique_ptr<CAppend> comment = getAppend(n);
    if (comment) comments->add(comment.release());
    // A comment that exists but cannot be read is no gap.
    else unreadable = readFailed(store());
    return !unreadable;
  });
  if (unreadable || code != 0) {
    freeWithContents(comments.release());
    return nullptr;
  }
  // Reading counts as activity. The code is ignored, so a missing status record does not cost the
  // caller the comments.
  stampStatus(kStampActivity);
  return comments;
}

int ConfFunc::deleteAppends(std::int32_t first, std::int32_t last) {
  if (first > last || first < 1 || last > lastAppendNumber()) return -1;
  int deleted = 0;
  int failure = 0;
  // Deleting during the walk is sound because each step searches by number from n + 1, not from
  // the deleted record. The visitor answers true even after a failure, so one bad comment does not
  // keep the rest.
  int walked = walkAppends(first, last, [&](std::int32_t n) {
    int code = deleteAppend(n);
    if (code == 0) ++deleted;
    // Numbers of comments deleted meanwhile are gaps, not failures.
    else if (code != dbErrNotFound && failure == 0) failure = code;
    return true;
  });
  if (failure == 0) failure = walked;
  // Nothing was removed, so the status and the change log stay untouched.
  if (deleted == 0) return failure != 0 ? failure : -1;
  int stamped = stampStatus(kStampAppendChange);
  logChange(kLogAppendChange);
  // The first failure is reported even though other comments may be gone, so a nonzero code does
  // not mean that nothing changed.
  return failure != 0 ? failure : stamped;
}

int ConfFunc::deleteExpiredAppends(std::uint32_t time) {
  std::unique_ptr<CInfo> info = getInfo();
  if (!info || info->expireDays <= 0) return 0;
  // With time 1,000,000 and 10 days the cut is 1,000,000 - 864,000 = 136,000. A comment timed
  // exactly 136,000 still expires; one at 136,001 does not.
  std::int64_t cutOff = (time != 0 ? static_cast<std::int64_t>(time) : now()) - info->expireDays * kSecondsPerDay;
  std::int32_t first = firstAppendNumber();
  std::int32_t last = lastAppendNumber();
  if (first <= 0) return 0;
  // Comments expire as a prefix: the first newer one ends it, and so does
  // one that cannot be read.
  std::int64_t stop = static_cast<std::int64_t>(last) + 1;
  int code = walkAppends(first, last, [&](std::int32_t n) {
    std::unique_ptr<CAppend> comment = getAppend(n);
    // With 5 and 6 old and 7 newer, `stop` becomes 7 and 5 to 6 are deleted. A comment that has
    // vanished meanwhile does not end the prefix.
    if (comment ? comment->time() > cutOff : readFailed(store())) stop = n;
    return stop > n;
  });
  if (code != 0) return code;
  // The very first comment is still current or cannot be read.
  if (stop - 1 < first) return 0;
  return deleteAppends(first, static_cast<std::int32_t>(stop - 1));
}

std::unique_ptr<TDBStream> ConfFunc::openObjectStream(const TSHandle* stream) {
  TDatabase* db = store();
  if (!db) return nullptr;
  // A null handle asks for a new stream, any other for the stored one.
  return stream ? db->openStream(*stream) : db->createStream();
}

V_REGISTER(ConfFunc, "ConfFunc", nullptr, &Conference::classRecord());
