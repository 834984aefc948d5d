// The conference manager over the record store.
#include "store/manager/confmgrfuncctree.h"

#include <algorithm>
#include <ctime>
#include <functional>
#include <limits>

#include "foundation/database/tdbctree.h"
#include "foundation/database/tdbqueue.h"
#include "foundation/terrormgr.h"
#include "foundation/tinteger.h"
#include "foundation/tstring.h"
#include "platform/views/core/varchiver.h"
#include "platform/views/core/vbyteorder.h"
#include "store/topics/cinfo.h"
#include "store/records/cmailnote.h"
#include "store/records/cmgrstatus.h"
#include "store/topics/conference.h"
#include "store/records/conflog.h"
#include "store/records/cupdateevent.h"
#include "store/records/cuserbig.h"
#include "store/records/cuserconfs.h"
#include "store/records/cuserdata.h"
#include "store/records/cuserpict.h"
#include "store/records/cuserquick.h"
#include "store/server/server.h"
#include "store/manager/ttreechange.h"

// Keeps the conference manager's data in the server's database: the topic tree with its version,
// the change log, the update queue, the manager status, mail notes and users' records. A change to
// the tree goes through lockTree, loadTree, saveChange and unlockTree, and saveChange puts the
// tree, its next version, the log entry and the pending mark into one batch. Other workstations
// compare the stored version with the one they hold, then follow a single addition or read the
// tree again. The same lock guards the manager status. Outcomes are left in one shared status
// code, which later calls overwrite.
std::string userRecordKey(const THandle& user, char letter) { return handleKey(user, letter); }

// The user is represented by `first` alone, ahead of the topic's handle key and item number.
// Big-endian bytes compare in the order of the unsigned numbers, so the records of one user lie
// together in key order.
std::string confUserKey(const THandle& user, const CHandle& topic) {
  return vBigEndian(static_cast<std::uint32_t>(user.first)) + handleKey(topic) +
         vBigEndian(static_cast<std::uint32_t>(topic.itemNumber));
}

// --- construction ----------------------------------------------------------------

ConfMgrFuncCtree::ConfMgrFuncCtree() = default;

// Opening reads nothing from the tree; that waits for the first loadTree. The installation steps
// run only when the stores opened with status 0.
ConfMgrFuncCtree::ConfMgrFuncCtree(const VString& name, Server* server, bool firstRun)
    : ConfMgrFunc(server), name_(name) {
  openStores(firstRun);
  if (status() == 0 && firstRun) completeInstallation();
}

void ConfMgrFuncCtree::completeInstallation() {
  // A first run may follow one that was cut short (a full disk, a killed
  // workstation): what that one made stays, and only what is missing is
  // made, so ids and log positions already taken are never taken again.
  TDatabase* db = store();
  // The start record is written only into an empty log, since readLog expects it as record 0 and
  // numbers the other entries from it.
  if (db->numRecs(kLogFile) <= 0 && logChange(0, kLogStartSeqno) != 0) return;
  std::string treeKey = controlKey(".TREE");
  // The raw record is asked for, not the tree object: a tree that is there but cannot be decoded
  // must not count as missing and be made anew.
  if (!db->getRec(kControlKey, kControlFile, treeKey)) {
    if (db->getError() != dbErrNotFound) {
      setStatus(db->getError());
      return;
    }
    // A lock record left without its tree goes with it.
    db->del(kControlKey, kControlFile, controlKey(".SEQUENCE"));
    createHomeConf();
    if (status() != 0) return;
  }
  // getRootConf loads the tree, so afterwards a null root with `tree_` set means a readable tree
  // without a root, while a null `tree_` means it could not be read.
  std::unique_ptr<Conference> root = getRootConf();
  // A tree that is there but cannot be read is never made again over it.
  if (!root && tree_) root = createConf(VString("HOME"), nullptr, VString());
  if (!root) {
    if (status() == 0) setStatus(-1);
    return;
  }
  std::unique_ptr<CInfo> info = root->getInfo();
  if (!info) {
    setStatus(db->getError() ? db->getError() : -1);
  } else if (info->kind != CInfo::kRoot) {
    // Written only when the kind differs, so a repeated first run leaves a finished root
    // untouched.
    info->kind = CInfo::kRoot;
    setStatus(root->putInfo(std::move(info)));
  } else {
    setStatus(0);
  }
}

ConfMgrFuncCtree::~ConfMgrFuncCtree() = default;

// Null for a manager without a server. Callers check this before using the database and answer
// with dbErrUnusable, -1, 0 or null.
TDatabase* ConfMgrFuncCtree::store() const { return server() ? server()->database() : nullptr; }

// Pads the key with blanks to 40 bytes, the key length the record calls here pass, and cuts
// anything longer. A name of 4 characters with ".TREE" gives 9 characters and 31 blanks. The name
// and the record part together must therefore fit into 40 bytes, or the end of the record part is
// lost.
std::string ConfMgrFuncCtree::controlKey(const char* record) const {
  std::string key = name_.str() + record;
  key.resize(40, ' ');
  return key;
}

// Without a database the queue stays null as well, which postUpdateEvent and takeUpdateEvent test
// before they use it.
void ConfMgrFuncCtree::openStores(bool firstRun) {
  TDatabase* db = store();
  if (!db) {
    setStatus(dbErrUnusable);
    return;
  }
  dictFile_ = kDictFile;
  confUserFile_ = kConfUserFile;
  updateQueue_ = std::make_unique<TDbQueue>(db, kQueueFile);
  (void)firstRun;
}

// --- the tree lock and the stored tree ---------------------------------------------

bool ConfMgrFuncCtree::lockTree() {
  TDatabase* db = store();
  if (!db) return false;
  // The lock is the update hold on the .SEQUENCE record, so taking it also yields the stored
  // version. While it is held, saveTree counts on from `lockedVersion_` and does not take the hold
  // a second time.
  TLong sequence;
  if (!db->getUpdate(kControlKey, kControlFile, controlKey(".SEQUENCE"), 40, &sequence, 0)) return false;
  lockedVersion_ = sequence.value;
  treeLocked_ = true;
  return true;
}

int ConfMgrFuncCtree::unlockTree() {
  // Cleared first, so that the manager no longer counts as holding the lock even when there is no
  // database or the release reports an error.
  treeLocked_ = false;
  TDatabase* db = store();
  return db ? db->endUpdate() : -1;
}

// 0 stands for no readable version. A saved tree has at least version 1, because saveTree adds the
// record with 0 and raises it once the tree is written.
std::int32_t ConfMgrFuncCtree::getSequence() {
  TDatabase* db = store();
  TLong sequence;
  if (!db || !db->get(kControlKey, kControlFile, controlKey(".SEQUENCE"), 40, &sequence, 0)) return 0;
  return sequence.value;
}

void ConfMgrFuncCtree::reportDamagedTree(std::int32_t version) {
  // The version is remembered so that readTree gives up early while the stored number stays the
  // same; the next save by any workstation changes it and lets the tree be read again.
  damagedVersion_ = version;
  if (TDatabase* db = store()) db->logFault("readTree", kControlFile);
  if (gErrorMgr) gErrorMgr->error(2504, VString());
}

int ConfMgrFuncCtree::readTree() {
  setStatus(-1);
  dropTree();
  // The version is read before the tree. If another workstation saves in between, the newer tree
  // is held under the older number, and the next loadTree notices the difference; the other order
  // would hide that change.
  std::int32_t version = getSequence();
  treeSequence_ = 0;
  // A damaged tree is read again once it was stored anew, not at every
  // look-up: the failure is logged and shown once.
  if (damagedVersion_ && *damagedVersion_ == version) return status();
  TDatabase* db = store();
  std::string key = controlKey(".TREE");
  std::unique_ptr<VObject> read = db ? db->get<VObject>(kControlKey, kControlFile, key, 40, 0) : nullptr;
  // Noted before takeObjectOf takes the object over: a record that gave an object of another type
  // must still count as found.
  bool found = read != nullptr;
  std::unique_ptr<Tree> tree = takeObjectOf<Tree>(std::move(read));
  if (!tree) {
    // A record that is there but reads as no tree is damaged, not absent:
    // the manager goes on without a tree and never writes one back.
    if (db && (found || (db->getError() == dbErrNotFound && db->getRec(kControlKey, kControlFile, key)))) {
      reportDamagedTree(version);
    }
    return status();
  }
  bool sound = true;
  tree->forEach([&](VObject*& item) {
    if (!item || !item->isKindOf(Conference::classRecord())) {
      sound = false;
      return 0;
    }
    adoptStored(*static_cast<Conference*>(item));
    return 1;
  });
  if (!sound) {
    // A tree holding something else than topics is no tree of ours.
    Tree::destroyAll(std::move(tree));
    reportDamagedTree(version);
    return status();
  }
  // A sound tree ends the damaged state, so a later damage is reported again even if it comes with
  // the same version number.
  damagedVersion_.reset();
  treeSequence_ = version;
  tree_ = std::move(tree);
  return setStatus(0);
}

// Sets what belongs to this session and not to the stored tree: the manager, a clear status, and
// the unread count, kind and order as not yet determined. A whole tree read and a single topic
// followed both pass through here, so their topics start out alike.
void ConfMgrFuncCtree::adoptStored(Conference& topic) {
  topic.setManager(this);
  topic.status = 0;
  topic.unreadCount = 0;
  topic.kind = Conference::kKindNotRead;
  topic.order = Conference::kOrderUnset;
}

namespace {

// The version after `current`: it rises with every save, so a workstation
// that holds an older tree always sees that it changed; a damaged or spent
// value starts again at 1.
std::int32_t nextVersion(std::int32_t current) {
  // 41 gives 42, while -5 and 2147483647 both give 1. The upper limit is tested before adding, so
  // the sum cannot overflow.
  return current >= 0 && current < std::numeric_limits<std::int32_t>::max() ? current + 1 : 1;
}

}  // namespace

// Covers a step of exactly one version. Holding 7 with 8 stored, a change recorded from 7 to 8 is
// added to the tree; with 9 stored the answer is false at once, as two changes were made. Renames,
// moves and deletions write no such record, so they also lead to a full read.
bool ConfMgrFuncCtree::followChange(std::int32_t version) {
  TDatabase* db = store();
  if (!db || !tree_ || version != nextVersion(treeSequence_)) return false;
  TTreeChange change;
  if (!db->get(kControlKey, kControlFile, controlKey(".TREECHANGE"), 40, &change, 0)) return false;
  // Only the addition that made exactly this version from exactly the
  // version held: a workstation that stored the tree without writing its
  // change leaves the record of an older one, which never matches.
  if (change.from != treeSequence_ || change.to != version || !change.topic) return false;
  TreeNode* parent = nodeOf(change.parent);
  // Without its parent the topic has no place. A topic that is already there means the tree held
  // is newer than its number, which happens when a save falls between readTree's two reads; adding
  // it again would list it twice.
  if (!parent || nodeOf(change.topic->handle())) return false;
  adoptStored(*change.topic);
  addUnder(parent, change.topic.release());  // the tree keeps the object
  treeSequence_ = version;
  return true;
}

// Records the addition for followChange on other workstations. The topic is looked up by number
// with a walk that stops at the first match. `from` is the version the lock was taken at and `to`
// the one saveTree has just stored.
int ConfMgrFuncCtree::writeAddition(std::int32_t topic, std::int32_t from, std::int32_t to) {
  TDatabase* db = store();
  if (!db || !tree_) return dbErrUnusable;
  TreeNode* node = nullptr;
  std::function<void(TreeNode*)> visit = [&](TreeNode* at) {
    if (static_cast<Conference*>(at->item)->number() == topic) node = at;
    for (std::size_t i = 0; !node && i < at->children.count(); ++i) visit(at->childAt(i));
  };
  if (tree_->rootNode()) visit(tree_->rootNode());
  // Without a record of this change the others read the whole tree again.
  if (!node || !node->parent) return 0;
  auto* item = static_cast<Conference*>(node->item);
  auto* parent = static_cast<Conference*>(node->parent->item);
  TTreeChange change;
  change.from = from;
  change.to = to;
  change.parent = parent->handle();
  // A clone, since the change record owns its topic while the tree goes on owning the original.
  change.topic = cloneConf(*item);
  std::string key = controlKey(".TREECHANGE");
  // There is one such record for the manager and each addition overwrites it, so it describes the
  // latest addition alone. The first addition finds nothing to replace and adds the record.
  int code = db->replace(kControlKey, kControlFile, key, 40, change, 0);
  if (code == dbErrNotFound) code = db->add(kControlFile, key, 40, change, nullptr);
  return code;
}

// Writes the tree first and its version second, under the caller's lock or one taken here. With
// `create` both records are added; otherwise both must exist already.
int ConfMgrFuncCtree::saveTree(bool create) {
  TDatabase* db = store();
  if (!db) return setStatus(dbErrUnusable);
  // The version record has to be there before the tree is written, because the lock below is taken
  // on it.
  setStatus(create ? db->add(kControlFile, controlKey(".SEQUENCE"), 40, TLong(0), nullptr) : 0);
  if (status() != 0) return status();
  bool ownLock = false;
  std::int32_t current = lockedVersion_;
  // A caller that holds the lock has already read the current version. Taking the hold here is for
  // calls outside lockTree, and such a hold is given back at the end.
  if (!treeLocked_) {
    TLong holder;
    if (!db->getUpdate(kControlKey, kControlFile, controlKey(".SEQUENCE"), 40, &holder, 0)) return setStatus(-1);
    ownLock = true;
    current = holder.value;
  }
  // With no tree held an empty one is written, as for a new store. saveChange refuses that case
  // before it gets here.
  Tree empty;
  Tree& tree = tree_ ? *tree_ : empty;
  // The record is the whole tree, as every workstation reads it; only the
  // topics that changed since the last write are archived again.
  images_.begin(tree);
  setStatus(create ? db->add(kControlFile, controlKey(".TREE"), 40, tree, nullptr)
                   : db->replace(kControlKey, kControlFile, controlKey(".TREE"), 40, tree, 0));
  images_.end(tree);
  if (status() == 0) {
    // The version rises only after the tree was written. Were it raised first, a failed write
    // would leave a new number on the old tree, and others would take that tree for the changed
    // one.
    std::int32_t next = nextVersion(current);
    setStatus(db->replace(kControlKey, kControlFile, controlKey(".SEQUENCE"), 40, TLong(next), 0));
    if (status() == 0) {
      treeSequence_ = next;
      if (treeLocked_) lockedVersion_ = next;
    }
  }
  if (ownLock) db->endUpdate();
  return status();
}

// The caller has already changed the tree in memory and holds the lock. When this fails, the
// caller must also undo the change in memory, by taking the topic out or by readTree; only the
// version numbers are restored here.
int ConfMgrFuncCtree::saveChange(std::int32_t topic, std::int16_t type, std::int32_t pending) {
  TDatabase* db = store();
  if (!db) return setStatus(dbErrUnusable);
  // Only a tree read soundly under the lock is ever written back.
  if (!tree_ || !treeLocked_) return setStatus(-1);
  // saveTree moves both numbers on before the batch is complete. If it goes from 7 to 8 and the
  // log entry then fails, both must return to 7, or this manager would take its tree for a version
  // that was not stored.
  std::int32_t locked = lockedVersion_, held = treeSequence_;
  if (int began = db->beginBatch()) return setStatus(began);
  int code = saveTree(false);
  // `treeSequence_` already holds the new version here, so the pair passed on is the old and the
  // new number of this save.
  if (code == 0 && type == kLogAdd) code = writeAddition(topic, locked, treeSequence_);
  if (code == 0) code = logChange(topic, type);
  if (code == 0) code = writePending(pending);
  // The batch is closed on failure too, with false to discard it. A failure to commit counts like
  // a failed step and restores the version numbers as well.
  int ended = db->endBatch(code == 0);
  if (code == 0) code = ended;
  if (code != 0) {
    lockedVersion_ = locked;
    treeSequence_ = held;
  }
  return setStatus(code);
}

// Clearing the mark stores 0 in the record and does not delete it, so after the first add a
// replace is enough. The code is returned without touching the status, which lets saveChange
// collect it with the others.
int ConfMgrFuncCtree::writePending(std::int32_t topic) {
  TDatabase* db = store();
  if (!db) return dbErrUnusable;
  std::string key = controlKey(".PENDING");
  int code = db->replace(kControlKey, kControlFile, key, 40, TLong(topic), 0);
  if (code == dbErrNotFound) code = db->add(kControlFile, key, 40, TLong(topic), nullptr);
  return code;
}

int ConfMgrFuncCtree::markPending(std::int32_t topic) { return writePending(topic); }

// --- the change log --------------------------------------------------------------

int ConfMgrFuncCtree::logChange(std::int32_t id, std::int16_t type) {
  TDatabase* db = store();
  if (!db) return setStatus(dbErrUnusable);
  // The entry carries the topic's number and the current time in seconds. It gets no sequence
  // number of its own: that follows from its position after the start record.
  ConfLog entry(type, id, static_cast<std::uint32_t>(std::time(nullptr)));
  return setStatus(db->append(kLogFile, entry.toRecord()));
}

namespace {

// Whether a log that starts at `start` can number `count` records: a start
// below 0 or a last number beyond 32 bits is a damaged start record.
bool possibleLog(std::int64_t start, std::int64_t count) {
  // Start 2147483647 can number one record but not two. The arguments have 64 bits, so the sum
  // itself does not overflow while it is tested.
  return start >= 0 && start + count - 1 <= std::numeric_limits<std::int32_t>::max();
}

}  // namespace

// Record 0 counts as the start number itself: a start of 100 and 5 records give 104. When the
// start record cannot be read as one, counting begins at 0. An empty log gives -1 without setting
// a status.
std::int32_t ConfMgrFuncCtree::lastLogSeqno() {
  TDatabase* db = store();
  if (!db) return -1;
  std::int64_t start = 0;
  if (std::unique_ptr<VString> first = db->readRel(kLogFile, 0, kLogRecord)) {
    ConfLog entry;
    if (entry.fromRecord(first->view()) && entry.type == kLogStartSeqno) start = entry.id;
  }
  std::int64_t count = db->numRecs(kLogFile);
  if (count <= 0) return -1;
  if (!possibleLog(start, count)) {
    setStatus(kMgrBadLog);
    return -1;
  }
  return static_cast<std::int32_t>(start + count - 1);
}

// Reading begins with the entry numbered `sequence` itself, not the one after it. A caller that
// wants just the news passes its last number plus one.
std::unique_ptr<VOrdCollect> ConfMgrFuncCtree::readLog(std::int32_t& sequence) {
  TDatabase* db = store();
  if (!db) {
    setStatus(dbErrUnusable);
    return nullptr;
  }
  std::unique_ptr<VString> first = db->readRel(kLogFile, 0, kLogRecord);
  ConfLog head;
  int failure = 0;
  if (!first || !head.fromRecord(first->view())) failure = db->getError() ? db->getError() : kMgrBadLog;
  else if (head.type != kLogStartSeqno) failure = kMgrBadLog;
  // With start 100, sequence 103 means record 3, while 100 or less is raised to record 1, the
  // first after the start record.
  std::int64_t start = head.id;
  if (!failure && !possibleLog(start, 1)) failure = kMgrBadLog;
  // A number at or before the start begins with record 1. The records are
  // counted (a walk of the whole log) only when neither the caller's entry
  // nor the one before it is there, to learn where the log ends: one past
  // the end, a poll that finds nothing, reads nothing.
  std::int64_t record = std::max<std::int64_t>(std::int64_t{sequence} - start, 1);
  std::unique_ptr<VString> read;
  // The limit keeps the record number times kLogRecord within half of the 32-bit range and the
  // cast exact. Larger numbers are not tried directly and go through the count below.
  bool tried = !failure && record <= std::numeric_limits<std::int32_t>::max() / kLogRecord / 2;
  if (tried) read = db->readRel(kLogFile, static_cast<std::int32_t>(record), kLogRecord);
  auto entries = std::make_unique<VOrdCollect>();
  auto entry = std::make_unique<ConfLog>();
  // True when the log ends right before the wanted record: that one is missing, but its
  // predecessor is there. For record 1 the predecessor is the start record, which was read above.
  bool endsHere =
      tried && !read && (record == 1 || db->readRel(kLogFile, static_cast<std::int32_t>(record - 1), kLogRecord));
  if (!failure && !endsHere && !(read && entry->fromRecord(read->view()))) {
    std::int64_t count = db->numRecs(kLogFile);
    if (count < 1) failure = db->getError() ? db->getError() : kMgrBadLog;
    else if (!possibleLog(start, count)) failure = kMgrBadLog;
    // Records run from 0 to count - 1, so this stops at most one past the end. With 5 records and
    // a wanted record 900, record 5 is tried, nothing is read and the last number comes out as
    // start + 4.
    record = std::min(record, count);
    // A fresh object, as the failed attempt above may have left the old one partly filled.
    entry = std::make_unique<ConfLog>();
    read = failure ? nullptr : db->readRel(kLogFile, static_cast<std::int32_t>(record), kLogRecord);
  }
  if (failure) {
    setStatus(failure);
    // Without a usable start record no entry can be numbered, so the whole database is marked
    // unusable and not just this call refused.
    db->setUnusable(true);
    return nullptr;
  }
  // On entry `read` holds the text of `record`; each round stores it and fetches the next. The
  // loop ends at the first record that is missing or does not decode, leaving `record` one past
  // the last entry taken.
  for (;; ++record) {
    if (!read || !entry->fromRecord(read->view())) break;
    entries->add(entry.release());
    entry = std::make_unique<ConfLog>();
    read = db->readRel(kLogFile, static_cast<std::int32_t>(record + 1), kLogRecord);
  }
  // Records appended meanwhile may carry the last number past 32 bits.
  if (!possibleLog(start, record)) {
    // The entries were released into the collection, so they have to be freed together with it.
    freeWithContents(entries.release());
    setStatus(kMgrBadLog);
    db->setUnusable(true);
    return nullptr;
  }
  // With start 100 and entries taken from records 3 and 4, `record` ends at 5 and the caller gets
  // 104. When nothing was found, the number of the log's last record comes back in the same way.
  sequence = static_cast<std::int32_t>(start + record - 1);
  setStatus(0);
  return entries;
}

int ConfMgrFuncCtree::postUpdateEvent(std::int32_t topic, std::int32_t comment) {
  if (!updateQueue_) return setStatus(dbErrUnusable);
  return setStatus(updateQueue_->push(CUpdateEvent(topic, comment)));
}

std::unique_ptr<CUpdateEvent> ConfMgrFuncCtree::takeUpdateEvent(bool take) {
  if (!updateQueue_) {
    setStatus(dbErrUnusable);
    return nullptr;
  }
  // pop removes the event, front leaves it for the next call.
  std::unique_ptr<CUpdateEvent> event = takeObjectOf<CUpdateEvent>(take ? updateQueue_->pop() : updateQueue_->front());
  if (!event) {
    TDatabase* db = store();
    // An empty queue may leave no database error, so dbErrNotFound is put in its place: a null
    // event does not come with status 0.
    setStatus(db && db->getError() ? db->getError() : dbErrNotFound);
    return nullptr;
  }
  setStatus(0);
  return event;
}

// --- the manager status ------------------------------------------------------------

std::unique_ptr<CMgrStatus> ConfMgrFuncCtree::getStatus() {
  TDatabase* db = store();
  if (!db) {
    setStatus(dbErrUnusable);
    return nullptr;
  }
  std::unique_ptr<CMgrStatus> read = db->get<CMgrStatus>(kControlKey, kControlFile, controlKey(".STATUS"), 40, 0);
  setStatus(db->getError());
  if (read) return read;
  // Only a missing record leads to a new one. After another error the stored options may still
  // exist, and defaults must not be put over them.
  if (status() != dbErrNotFound) return nullptr;
  // The first workstation to ask makes the record, under the lock it is
  // written under. Two that start together both find it missing: it is
  // read again inside the lock, so the second takes the first one's.
  std::unique_ptr<CMgrStatus> made;
  underTreeLock([&] {
    made = db->get<CMgrStatus>(kControlKey, kControlFile, controlKey(".STATUS"), 40, 0);
    int code = made ? 0 : db->getError();
    if (code != dbErrNotFound) return code;
    auto fresh = std::make_unique<CMgrStatus>();
    fresh->postMasterLog = VString(resString(549));
    // putStatus asks for the tree lock again; underTreeLock sees that it is held and simply runs
    // the write.
    code = putStatus(*fresh, true);
    if (code == 0) made = std::move(fresh);
    return code;
  });
  return made;
}

int ConfMgrFuncCtree::putStatus(const CMgrStatus& record, bool add) {
  TDatabase* db = store();
  if (!db) return setStatus(dbErrUnusable);
  return underTreeLock([&] {
    return add ? db->add(kControlFile, controlKey(".STATUS"), 40, record, nullptr)
               : db->replace(kControlKey, kControlFile, controlKey(".STATUS"), 40, record, 0);
  });
}

// Calls may nest: the outermost takes and releases the lock, and inner ones run their work
// directly. This is how changeStatus can call getStatus and putStatus without giving up the lock
// between the read and the write. When the lock cannot be had, the work does not run and the
// result is -1.
int ConfMgrFuncCtree::underTreeLock(const std::function<int()>& work) {
  if (treeLocked_) return setStatus(work());
  if (!lockTree()) return setStatus(-1);
  int result = work();
  unlockTree();
  // The status is set after unlocking, so that it holds the result of the work.
  return setStatus(result);
}

template <typename Change>
int ConfMgrFuncCtree::changeStatus(Change change) {
  // Read inside the lock the record is written under, so that a change made
  // meanwhile on another workstation is not lost.
  return underTreeLock([&] {
    // May create the record first, so an option can be set before anyone has asked for the status.
    // If there is still no record, `change` is not run.
    std::unique_ptr<CMgrStatus> record = getStatus();
    if (!record) return status();
    change(*record);
    return putStatus(*record, false);
  });
}

int ConfMgrFuncCtree::setAllowAnonymous(bool allow) {
  return changeStatus([&](CMgrStatus& s) { s.setAllowAnonymous(allow); });
}
// A status that cannot be read counts as not allowed. The two option queries below answer in the
// same way.
bool ConfMgrFuncCtree::allowAnonymous() {
  auto record = getStatus();
  return record && record->allowAnonymous();
}
int ConfMgrFuncCtree::setAllowUserCreation(bool allow) {
  return changeStatus([&](CMgrStatus& s) { s.setAllowUserCreation(allow); });
}
bool ConfMgrFuncCtree::allowUserCreation() {
  auto record = getStatus();
  return record && record->allowUserCreation();
}
int ConfMgrFuncCtree::setAllowTopicCreation(bool allow) {
  return changeStatus([&](CMgrStatus& s) { s.setAllowTopicCreation(allow); });
}
bool ConfMgrFuncCtree::allowTopicCreation() {
  auto record = getStatus();
  return record && record->allowTopicCreation();
}

// A copy, because the record read here is gone when the method returns.
std::unique_ptr<VOrdCollect> ConfMgrFuncCtree::mailSystems() {
  auto record = getStatus();
  return record ? record->copyMailSystems() : nullptr;
}

int ConfMgrFuncCtree::setMailSystems(std::unique_ptr<VOrdCollect> systems) {
  // The list is moved out inside the change, which changeStatus runs at most once. If the lock or
  // the status cannot be had, the list is freed with the argument.
  return changeStatus([&](CMgrStatus& s) { s.setMailSystems(std::move(systems)); });
}

std::unique_ptr<VString> ConfMgrFuncCtree::postMasterId() {
  auto record = getStatus();
  return record ? std::make_unique<VString>(record->postMasterId) : nullptr;
}

int ConfMgrFuncCtree::setPostMasterId(const VString& id) {
  int code = changeStatus([&](CMgrStatus& s) { s.postMasterId = id; });
  // Comments written before there was a PostMaster are not news to mail.
  if (code == 0 && !id.isEmpty()) notePostMasterSince(static_cast<std::uint32_t>(std::time(nullptr)));
  // notePostMasterSince sets the status through its own note calls, so the outcome of storing the
  // id is put back here. Clearing the id leaves the stored moment as it was.
  return setStatus(code);
}

// -1 tells a status that could not be read.
int ConfMgrFuncCtree::mailCheckMinutes() {
  auto record = getStatus();
  return record ? record->mailCheckMinutes : -1;
}

int ConfMgrFuncCtree::setMailCheckMinutes(int minutes) {
  // The record holds 16 bits, so the minutes must lie within that range.
  return changeStatus([&](CMgrStatus& s) { s.mailCheckMinutes = static_cast<std::int16_t>(minutes); });
}

int ConfMgrFuncCtree::setPostMasterLog(const VString& topic) {
  return changeStatus([&](CMgrStatus& s) { s.postMasterLog = topic; });
}

std::unique_ptr<VString> ConfMgrFuncCtree::postMasterLog() {
  auto record = getStatus();
  return record ? std::make_unique<VString>(record->postMasterLog) : nullptr;
}

int ConfMgrFuncCtree::setMailRouting(std::unique_ptr<VDictionary> routing) {
  return changeStatus([&](CMgrStatus& s) { s.setMailRouting(std::move(routing)); });
}

std::unique_ptr<VDictionary> ConfMgrFuncCtree::mailRouting() {
  auto record = getStatus();
  return record ? record->copyMailRouting() : nullptr;
}

// --- the PostMaster's own records ---------------------------------------------------

std::string ConfMgrFuncCtree::mailNoteKey(char kind, std::string_view key) const {
  // A key that is too long is refused, not cut, as two long keys cut at the same place would share
  // one record. The longest takes 3 + 1 + 28 = 32 of the 40 bytes and leaves 8 for the manager's
  // name. Callers recognise the refusal by the empty string.
  if (key.empty() || key.size() > kMailNoteKey) return {};
  return controlKey((".PM" + std::string(1, kind) + std::string(key)).c_str());
}

std::unique_ptr<VString> ConfMgrFuncCtree::mailNote(char kind, std::string_view key, std::uint32_t* written) {
  TDatabase* db = store();
  std::string control = mailNoteKey(kind, key);
  if (!db || control.empty()) {
    setStatus(db ? -1 : dbErrUnusable);
    return nullptr;
  }
  std::unique_ptr<CMailNote> note = db->get<CMailNote>(kControlKey, kControlFile, control, 40, 0);
  setStatus(note ? 0 : db->getError());
  if (!note) return nullptr;
  // Set only when the note was found; otherwise the caller's value stays as it was.
  if (written) *written = note->written;
  return std::make_unique<VString>(note->text);
}

int ConfMgrFuncCtree::putMailNote(char kind, std::string_view key, const VString& text) {
  TDatabase* db = store();
  std::string control = mailNoteKey(kind, key);
  if (!db) return setStatus(dbErrUnusable);
  if (control.empty()) return setStatus(-1);
  // The plain key is kept inside the note, since pruneMailNotes needs it to delete what its walk
  // finds. Rewriting a note also renews its time, so it counts as young again for pruning.
  CMailNote note(kind, VString(std::string(key)), static_cast<std::uint32_t>(std::time(nullptr)), text);
  int code = db->replace(kControlKey, kControlFile, control, 40, note, 0);
  if (code == dbErrNotFound) code = db->add(kControlFile, control, 40, note, nullptr);
  return setStatus(code);
}

int ConfMgrFuncCtree::deleteMailNote(char kind, std::string_view key) {
  TDatabase* db = store();
  std::string control = mailNoteKey(kind, key);
  if (!db) return setStatus(dbErrUnusable);
  if (control.empty()) return setStatus(-1);
  int code = db->del(kControlKey, kControlFile, control);
  return setStatus(code == dbErrNotFound ? 0 : code);
}

// A note written exactly at `before` stays. Notes that cannot be deleted end the run with -1,
// although the ones before them are already gone.
int ConfMgrFuncCtree::pruneMailNotes(char kind, std::uint32_t before) {
  TDatabase* db = store();
  if (!db) return setStatus(dbErrUnusable);
  std::string prefix = controlKey((".PM" + std::string(1, kind)).c_str());
  // controlKey pads to 40 bytes, and with the blanks left on, the prefix would match no note that
  // has a key. For a name of 4 characters the prefix is 8 bytes: the name, ".PM" and the kind
  // letter.
  prefix.erase(prefix.find_last_not_of(' ') + 1);
  // The walk only reads; the old notes go after it.
  std::vector<std::string> old;
  for (std::unique_ptr<VObject> read =
           db->firstInSet(kControlKey, kControlFile, prefix, static_cast<int>(prefix.size()), 40);
       read; read = db->nextInSet(kControlKey, kControlFile, 40)) {
    if (auto* note = dynamic_cast<CMailNote*>(read.get()); note && note->written < before)
      old.push_back(note->key.str());
  }
  int gone = 0;
  for (const std::string& key : old) {
    if (deleteMailNote(kind, key) != 0) return -1;
    ++gone;
  }
  setStatus(0);
  return gone;
}

// --- users' records ------------------------------------------------------------------

int ConfMgrFuncCtree::putPart(const VObject* part, const THandle& user, char letter) {
  TDatabase* db = store();
  if (!part) return setStatus(-1);
  if (!db) return setStatus(dbErrUnusable);
  std::string key = userRecordKey(user, letter);
  int code = db->replace(kUserKey, kUserFile, key, 13, *part, 0);
  if (code == dbErrNotFound) code = db->add(kUserFile, key, 13, *part, nullptr);
  return setStatus(code);
}

template <typename Part>
std::unique_ptr<Part> ConfMgrFuncCtree::getPart(const THandle& user, char letter) {
  // Cleared first, so a status left by an earlier call is not taken for this one's. A failed read
  // without a database error becomes dbErrNotFound, so null does not come with status 0.
  setStatus(0);
  TDatabase* db = store();
  if (!db) {
    setStatus(dbErrUnusable);
    return nullptr;
  }
  std::unique_ptr<Part> read = db->get<Part>(kUserKey, kUserFile, userRecordKey(user, letter), 13, 0);
  if (!read) setStatus(db->getError() ? db->getError() : dbErrNotFound);
  return read;
}

// The part is tested here already because its id is needed for the key. The three methods below do
// the same.
int ConfMgrFuncCtree::putUConfs(const CUserConfs* part) {
  return part ? putPart(part, part->id(), 'C') : setStatus(-1);
}
int ConfMgrFuncCtree::putUQuick(const CUserQuick* part) {
  return part ? putPart(part, part->id(), 'Q') : setStatus(-1);
}
int ConfMgrFuncCtree::putUBig(const CUserBig* part) { return part ? putPart(part, part->id(), 'B') : setStatus(-1); }
int ConfMgrFuncCtree::putUPict(const CUserPict* part) { return part ? putPart(part, part->id(), 'P') : setStatus(-1); }
std::unique_ptr<CUserQuick> ConfMgrFuncCtree::getUQuick(const THandle& user) { return getPart<CUserQuick>(user, 'Q'); }
std::unique_ptr<CUserConfs> ConfMgrFuncCtree::getUConfs(const THandle& user) { return getPart<CUserConfs>(user, 'C'); }
std::unique_ptr<CUserBig> ConfMgrFuncCtree::getUBig(const THandle& user) { return getPart<CUserBig>(user, 'B'); }
std::unique_ptr<CUserPict> ConfMgrFuncCtree::getUPict(const THandle& user) { return getPart<CUserPict>(user, 'P'); }

std::unique_ptr<CUserData> ConfMgrFuncCtree::getUser(const THandle& user, int parts, const VString* password) {
  std::unique_ptr<CUserData> record = getPart<CUserData>(user, 'U');
  if (!record) return nullptr;
  // Checked before the parts are read, so a wrong password costs one read and gives out nothing of
  // the record. A null password skips the check; an empty one does not.
  if (password && !record->passwordMatches(password->view())) {
    setStatus(kMgrWrongPassword);
    return nullptr;
  }
  // `parts` is a sum of flags: 5 asks for the big part (1) and the picture (4). A requested part
  // that cannot be read makes the whole answer null, with the status getPart left.
  if (parts & kPartBig) {
    auto part = getUBig(user);
    if (!part) return nullptr;
    record->setBigPart(std::move(part));
  }
  if (parts & kPartConfs) {
    auto part = getUConfs(user);
    if (!part) return nullptr;
    record->setConfs(std::move(part));
  }
  if (parts & kPartPict) {
    auto part = getUPict(user);
    if (!part) return nullptr;
    record->setPictPart(std::move(part));
  }
  if (parts & kPartQuick) {
    auto part = getUQuick(user);
    if (!part) return nullptr;
    record->setQuickPart(std::move(part));
  }
  setStatus(0);
  return record;
}

int ConfMgrFuncCtree::putUser(const CUserData* user, int parts) {
  TDatabase* db = store();
  if (!user) return setStatus(-1);
  if (!db) return setStatus(dbErrUnusable);
  // The main record is only replaced, so a user who was not added before gives an error and no
  // part is written. The parts themselves go through putPart, which adds a missing one.
  setStatus(db->replace(kUserKey, kUserFile, userRecordKey(user->id(), 'U'), 13, *user, 0));
  if (status() == 0 && (parts & kPartBig)) putUBig(user->bigPart());
  if (status() == 0 && (parts & kPartConfs)) putUConfs(user->confsPart());
  if (status() == 0 && (parts & kPartPict)) putUPict(user->pictPart());
  if (status() == 0 && (parts & kPartQuick)) putUQuick(user->quickPart());
  return status();
}

std::unique_ptr<CUserData> ConfMgrFuncCtree::addUser(const TUser& user) {
  TDatabase* db = store();
  if (!db) {
    setStatus(dbErrUnusable);
    return nullptr;
  }
  auto record = std::make_unique<CUserData>(user);
  const THandle& id = record->id();
  setStatus(db->add(kUserFile, userRecordKey(id, 'U'), 13, *record, nullptr));
  // Unlike putUser, this needs all four parts, because getUser fails when a requested part has no
  // record. The first part that is missing or cannot be added ends the loop, and the caller gets
  // null.
  const std::pair<const VObject*, char> parts[] = {
      {record->bigPart(), 'B'}, {record->confsPart(), 'C'}, {record->quickPart(), 'Q'}, {record->pictPart(), 'P'}};
  for (auto [part, letter] : parts) {
    if (status() != 0) break;
    if (!part) {
      setStatus(-1);
      break;
    }
    setStatus(db->add(kUserFile, userRecordKey(id, letter), 13, *part, nullptr));
  }
  return status() == 0 ? std::move(record) : nullptr;
}

int ConfMgrFuncCtree::deleteUser(const CUserData& user) {
  TDatabase* db = store();
  if (!db) return setStatus(dbErrUnusable);
  int code = 0;
  for (char letter : {'U', 'B', 'Q', 'C'}) code = db->del(kUserKey, kUserFile, userRecordKey(user.id(), letter));
  return setStatus(code);
}

// An object made through vCreate has no server, so store() is null and the stores are not opened
// for it.
V_REGISTER(ConfMgrFuncCtree, "ConfMgrFuncCtree", vCreate<ConfMgrFuncCtree>, &ConfMgrFunc::classRecord());
