// The abstract record store: the base answers every operation it cannot do
// with its failure value.
#include "foundation/database/tdatabase.h"

#include "platform/isam/ctifiledef.h"
#include "foundation/database/tdbstream.h"
#include "foundation/thandle.h"
#include "platform/views/core/varchiver.h"

// Holds the parts of TDatabase that work on top of its virtual methods: the archived version,
// addRecs and the two ways to a stream. The rest are defaults for a derived store to override, and
// the return type tells the failure: null for objects and records, false for reads into a string,
// -1 for codes and counts, 0 for file handles. These defaults leave error_ alone, so after one of
// them getError() still tells of something earlier.
TDatabaseOwner::~TDatabaseOwner() = default;

TDatabase::~TDatabase() = default;

void TDatabase::getFrom(VArchiver& archive) {
  VTextMode text(archive);
  version_ = archive.getLong();
  // 102 passes and 103 sets 901. The version read is kept either way, so getVersion() can still
  // tell it.
  if (version_ > kDbVersion) error_ = dbErrNewerVersion;
}

void TDatabase::putTo(VArchiver& archive) const {
  // Has to match the mode in getFrom, or the version would not read back.
  VTextMode text(archive);
  archive.putLong(version_);
}

VObject* TDatabase::get(std::int32_t, std::int32_t, std::string_view, int, VObject*, std::int32_t) { return nullptr; }
VObject* TDatabase::get(std::int32_t, std::string_view, int, VObject*) { return nullptr; }
// On null, lockedAs takes it that nothing was found and so does not call endUpdate.
VObject* TDatabase::getUpdate(std::int32_t, std::int32_t, std::string_view, int, VObject*, std::int32_t) {
  return nullptr;
}
VObject* TDatabase::getUpdate(std::int32_t, std::string_view, int, VObject*) { return nullptr; }
std::unique_ptr<VObject> TDatabase::firstInSet(std::int32_t, std::int32_t, std::string_view, int, int) {
  return nullptr;
}
std::unique_ptr<VObject> TDatabase::nextInSet(std::int32_t, std::int32_t, int) { return nullptr; }
std::unique_ptr<VObject> TDatabase::getFirst(std::int32_t, std::int32_t, int, bool) { return nullptr; }
std::unique_ptr<VObject> TDatabase::getFirst(std::int32_t, int, bool) { return nullptr; }
std::unique_ptr<VObject> TDatabase::getNext(std::int32_t, std::int32_t, int) { return nullptr; }
std::unique_ptr<VObject> TDatabase::getNext(std::int32_t, int) { return nullptr; }
VObject* TDatabase::readFirst(std::int32_t, int, VObject*) { return nullptr; }
bool TDatabase::readFirstInSet(std::int32_t, std::string_view, int, std::string&) { return false; }
bool TDatabase::readNextInSet(std::int32_t, std::string&) { return false; }
VObject* TDatabase::readNext(std::int32_t, int, VObject*) { return nullptr; }
int TDatabase::add(std::int32_t, std::string_view, int, const VObject&, std::int32_t*) { return -1; }
int TDatabase::replace(std::int32_t, std::int32_t, std::string_view, int, const VObject&, std::int32_t) { return -1; }
int TDatabase::replace(std::int32_t, std::string_view, int, const VObject&) { return -1; }
int TDatabase::updateRec(std::int32_t, std::string_view, int, const VObject&) { return -1; }
int TDatabase::endUpdate() { return -1; }
int TDatabase::del(std::int32_t, std::int32_t, std::string_view) { return -1; }
int TDatabase::del(std::int32_t, std::string_view) { return -1; }
int TDatabase::deleteSet(std::int32_t, std::int32_t, std::string_view, int) { return -1; }
int TDatabase::deleteSet(std::int32_t, std::string_view, int) { return -1; }
std::unique_ptr<VString> TDatabase::getRec(std::int32_t, std::int32_t, std::string_view) { return nullptr; }
std::unique_ptr<VString> TDatabase::getRec(std::int32_t, std::string_view) { return nullptr; }
std::unique_ptr<VString> TDatabase::getUpdateRec(std::int32_t, std::int32_t, std::string_view) { return nullptr; }
std::unique_ptr<VString> TDatabase::getUpdateRec(std::int32_t, std::string_view) { return nullptr; }
std::unique_ptr<VString> TDatabase::firstInSetRec(std::int32_t, std::int32_t, std::string_view, int) { return nullptr; }
std::unique_ptr<VString> TDatabase::firstInSetRec(std::int32_t, std::string_view, int) { return nullptr; }
std::unique_ptr<VString> TDatabase::nextInSetRec(std::int32_t, std::int32_t) { return nullptr; }
std::unique_ptr<VString> TDatabase::nextInSetRec(std::int32_t) { return nullptr; }
int TDatabase::addRec(std::int32_t, std::string_view, std::int32_t*) { return -1; }
int TDatabase::addSerialRec(std::int32_t, std::string&, std::int32_t*, int) { return -1; }
// The offsets are either empty or one for each record. If the second of three records fails, its
// code is returned, added is 1 and the third is not tried; the first stays added unless a batch
// around the call rolls it back. No records at all is success.
int TDatabase::addRecs(std::int32_t file, std::vector<std::string>& records, const std::vector<int>& offsets,
                       std::vector<std::int32_t>* serials, std::size_t& added) {
  added = 0;
  // Sized before the loop, which hands out pointers to the elements; growing the vector later
  // could move them.
  if (serials) serials->assign(records.size(), 0);
  for (std::string& record : records) {
    // The count of records added is also the index of the current one, since it advances only
    // after a success.
    std::int32_t* serial = serials ? &(*serials)[added] : nullptr;
    int code = offsets.empty() ? addRec(file, record, serial) : addSerialRec(file, record, serial, offsets[added]);
    if (code != 0) return code;
    ++added;
  }
  return 0;
}
int TDatabase::updateRec(std::int32_t, std::string_view) { return -1; }
int TDatabase::append(std::int32_t, std::string_view) { return -1; }
std::unique_ptr<VString> TDatabase::readRel(std::int32_t, std::int32_t, std::int32_t) { return nullptr; }
int TDatabase::readRel(std::int32_t, std::int32_t, char*, std::int32_t) { return -1; }
int TDatabase::writeRel(std::int32_t, std::int32_t, std::string_view, std::int32_t) { return -1; }
// By lockRec's codes -1 means held by another, so a caller does not take the record as locked for
// itself.
int TDatabase::lockRec(std::int32_t, std::int32_t, std::int32_t) { return -1; }
int TDatabase::unlockRec(std::int32_t, std::int32_t, std::int32_t) { return -1; }
// Negative, so that a count that cannot be had differs from an empty file's 0.
std::int32_t TDatabase::numRecs(std::int32_t) { return -1; }
std::int32_t TDatabase::numKeys(std::int32_t) { return -1; }
int TDatabase::getFirstKey(std::int32_t, std::string&) { return -1; }
int TDatabase::getLastKey(std::int32_t, std::string&) { return -1; }
int TDatabase::getKeyAtOrAbove(std::int32_t, std::string&) { return -1; }
int TDatabase::getKeyAtOrBelow(std::int32_t, std::string&) { return -1; }
// Logical handles start at kFirstLogicalHandle, so 0 cannot be mistaken for one.
std::int32_t TDatabase::open(std::string_view, int, std::int32_t, int, std::int32_t, int) { return 0; }
// The definition is passed by value and is freed with the call, although no file comes of it.
std::int32_t TDatabase::create(std::unique_ptr<TCtIFileDef>, std::int32_t, int, std::int32_t, int) { return 0; }
int TDatabase::rebuild(std::unique_ptr<TCtIFileDef>) { return -1; }
int TDatabase::close(std::int32_t) { return -1; }
int TDatabase::deleteFile(std::int32_t) { return -1; }
bool TDatabase::isFileOpen(std::int32_t) { return false; }
// TDbBatch keeps this code: it then skips endBatch on leaving scope, and commit() returns the -1.
int TDatabase::beginBatch() { return -1; }
bool TDatabase::setMissingExpected(bool expected) { return expected; }
int TDatabase::endBatch(bool) { return -1; }
void TDatabase::pinFile(std::int32_t, bool) {}
void TDatabase::logFault(const char*, std::int32_t) {}
void TDatabase::showError(int, const VString&) {}

// Null has three causes: no owner, which leaves error_ as it was, no usable handle from the owner,
// or a stream that did not open.
std::unique_ptr<TDBStream> TDatabase::createStream() {
  if (!owner_) return nullptr;
  std::unique_ptr<TSHandle> handle = owner_->newTSHandle();
  // An empty handle means the server had no fresh id: a stream of value 0
  // would be one file that every such failure shares.
  if (!handle || handle->value <= 0) {
    // A code already set says more than -1 and is kept.
    if (error_ == 0) error_ = -1;
    return nullptr;
  }
  auto stream = std::make_unique<TDBStreamFunc>(this, *handle, true);
  if (!stream->isOpen()) return nullptr;
  return stream;
}

// Passes false for an existing stream where createStream passes true for a new one. A stream that
// is not open is freed here, so the caller gets either an open one or null.
std::unique_ptr<TDBStream> TDatabase::openStream(const TSHandle& handle) {
  auto stream = std::make_unique<TDBStreamFunc>(this, handle, false);
  if (!stream->isOpen()) return nullptr;
  return stream;
}

// Registered without a creator, since the class has pure virtual methods and no object of it can
// be made.
V_REGISTER(TDatabase, "TDatabase", nullptr, &VObject::classRecord());
