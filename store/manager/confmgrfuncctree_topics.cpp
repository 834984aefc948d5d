// The conference manager's topic objects and the per-topic user file.
#include "store/manager/confmgrfuncctree.h"

#include <algorithm>

#include "foundation/database/tdatabase.h"
#include "foundation/tinteger.h"
#include "platform/views/core/vbyteorder.h"
#include "store/topics/cinfo.h"
#include "store/topics/confdata.h"
#include "store/topics/conffuncctree.h"
#include "store/server/server.h"

namespace {

// The user id at the front of a key; a shorter key gives what it holds.
std::int32_t userAtFront(const std::string& key) {
  return static_cast<std::int32_t>(vBigEndianAt(key.data(), std::min<std::size_t>(4, key.size())));
}

}  // namespace

std::unique_ptr<Conference> ConfMgrFuncCtree::newConfObject(const CHandle* handle, const VString& name) {
  if (!handle) return std::make_unique<ConfFuncCtree>();
  return std::make_unique<ConfFuncCtree>(this, *handle, name, false, VString());
}

std::unique_ptr<Conference> ConfMgrFuncCtree::createConfObject(const CHandle& handle, const VString& name,
                                                               const VString& text) {
  auto made = std::make_unique<ConfFuncCtree>(this, handle, name, true, text);
  if (made->creationError() != 0) {
    setStatus(made->creationError());
    made->removeStore();
    return nullptr;
  }
  return made;
}

std::unique_ptr<Conference> ConfMgrFuncCtree::cloneConf(const Conference& topic) {
  auto copy = std::make_unique<ConfFuncCtree>();
  copy->copyFrom(&topic);
  return copy;
}

void ConfMgrFuncCtree::createHomeConf() {
  setTree(std::make_unique<Tree>(), 0);
  if (saveTree(true) != 0) return;
  std::unique_ptr<Conference> home = createConf(VString("HOME"), nullptr, VString());
  if (!home) return;
  // The root is open to every user.
  if (std::unique_ptr<CInfo> info = home->getInfo()) {
    info->kind = CInfo::kRoot;
    home->putInfo(std::move(info));
  }
}

void ConfMgrFuncCtree::finishPending() {
  TDatabase* db = store();
  // Only under the lock, against a tree read soundly: no other workstation
  // is making or removing a topic then, and the tree says what is in use.
  if (!db || !server() || !tree_ || !treeLocked_) return;
  TLong pending;
  if (!db->get(kControlKey, kControlFile, controlKey(".PENDING"), 40, &pending, 0) || pending.value == 0) return;
  bool inTree = false;
  tree_->forEach([&](VObject*& item) {
    inTree = inTree || static_cast<Conference*>(item)->number() == pending.value;
    return inTree ? 0 : 1;
  });
  int saved = status();
  bool removed = true;
  if (!inTree) {
    const THandle& own = server()->handle();
    CHandle handle(pending.value, own.first, own.second, own.third);
    std::unique_ptr<Conference> topic = newConfObject(&handle, VString());
    // What the dead workstation never made is missing: no box and no log
    // line for that, while a file that is there but damaged is logged.
    db->setShowErrors(false);
    db->setMissingExpected(true);
    int swept = removeConfUserRecs(*topic);
    db->setMissingExpected(false);
    db->setShowErrors(true);
    removed = swept == 0 || swept == dbErrNotFound;
  }
  if (removed) writePending(0);
  setStatus(saved);
}

std::unique_ptr<ConfData> ConfMgrFuncCtree::getConfUserRec(const CHandle& topic, const THandle& user, bool fullRead) {
  setStatus(0);
  TDatabase* db = store();
  if (!db) {
    setStatus(dbErrUnusable);
    return nullptr;
  }
  bool previous = ConfData::setFullRead(fullRead);
  std::unique_ptr<ConfData> read = db->get<ConfData>(kConfUserFile + 1, kConfUserFile, confUserKey(user, topic), 20, 0);
  ConfData::setFullRead(true);
  (void)previous;
  if (!read) setStatus(db->getError() ? db->getError() : dbErrNotFound);
  return read;
}

int ConfMgrFuncCtree::putConfUserRec(const ConfData& record, const THandle& user) {
  TDatabase* db = store();
  if (!db) return setStatus(dbErrUnusable);
  std::string key = confUserKey(user, record.handle());
  int code = db->replace(kConfUserFile + 1, kConfUserFile, key, 20, record, 0);
  if (code == dbErrNotFound) code = db->add(kConfUserFile, key, 20, record, nullptr);
  return setStatus(code);
}

int ConfMgrFuncCtree::deleteConfUserRec(const CHandle& topic, const THandle& user) {
  TDatabase* db = store();
  if (!db) return setStatus(dbErrUnusable);
  return setStatus(db->del(kConfUserFile + 1, kConfUserFile, confUserKey(user, topic)));
}

int ConfMgrFuncCtree::removeConfUserRecs(Conference& topic) {
  topic.removeStore();
  TDatabase* db = store();
  if (!db || !server()) return setStatus(dbErrUnusable);
  std::string last;
  int code = db->getLastKey(kConfUserFile, last);
  if (code != 0) return setStatus(code);
  std::int32_t highest = server()->currentObjectId();
  std::int32_t u = userAtFront(last);
  // Records of ids never handed out belong to no user: they go first.
  while (code == 0 && (u < 0 || u > highest)) {
    code = db->del(kConfUserFile + 1, kConfUserFile, last.substr(0, 20));
    if (code == 0) code = db->getLastKey(kConfUserFile, last);
    u = userAtFront(last);
  }
  if (code != 0 && code != dbErrNotFound) return setStatus(code);
  int deleted = 0;
  code = 0;
  for (std::int32_t id = u; id >= 0 && (code == 0 || code == dbErrNotFound); --id) {
    code = db->del(kConfUserFile + 1, kConfUserFile, confUserKey(THandle(id, 0, 0), topic.handle()));
    if (code == 0) ++deleted;
  }
  return setStatus(code == dbErrNotFound && deleted > 0 ? 0 : code);
}
