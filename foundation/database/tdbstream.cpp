// Database streams in logical files of 256-byte records: record 0 is the
// header (length and three times), record b holds bytes (b - 1) * 256 on.
#include "foundation/database/tdbstream.h"

#include <algorithm>
#include <cstring>
#include <ctime>

#include "foundation/database/tdatabase.h"
#include "platform/isam/ctifiledef.h"
#include "platform/views/core/varchiver.h"
#include "platform/views/core/vbyteorder.h"
#include "platform/win/winstring.h"

// --- TIntegerRange --------------------------------------------------------------

TIntegerRange::~TIntegerRange() = default;

// The class check has to come before the static_cast, so null or an object of another class counts
// as unequal. Both ends must match: 0 to 99 is not equal to 0 to 199.
bool TIntegerRange::isEqual(const VObject* other) const {
  if (!other || !other->isKindOf(TIntegerRange::classRecord())) return false;
  const auto& r = *static_cast<const TIntegerRange*>(other);
  return r.first == first && r.last == last;
}

// Ranges 0 to 99 and 0 to 199 tie on first, so last decides and the result is -1. Null or another
// class also gives -1 whichever side it is on, so the order means something only among ranges.
int TIntegerRange::compare(const VObject* other) const {
  if (!other || !other->isKindOf(TIntegerRange::classRecord())) return -1;
  const auto& r = *static_cast<const TIntegerRange*>(other);
  if (first != r.first) return first > r.first ? 1 : -1;
  if (last != r.last) return last > r.last ? 1 : -1;
  return 0;
}

void TIntegerRange::getFrom(VArchiver& archive) {
  VTextMode text(archive);
  first = archive.getLong();
  last = archive.getLong();
}

// The order first, then last has to stay the same as in getFrom, since both numbers go out without
// a label.
void TIntegerRange::putTo(VArchiver& archive) const {
  VTextMode text(archive);
  archive.putLong(first);
  archive.putLong(last);
}

V_REGISTER(TIntegerRange, "TIntegerRange", vCreate<TIntegerRange>, &VObject::classRecord());

// --- TDBStream ------------------------------------------------------------------

TDBStream::~TDBStream() = default;

// No creator is given because the class has pure virtual methods and cannot be instantiated.
V_REGISTER(TDBStream, "TDBStream", nullptr, &VObject::classRecord(), &TMessageable::classRecord());

// --- TDBStreamFunc ----------------------------------------------------------------

TDBStreamFunc::TDBStreamFunc(TDatabase* store, const TSHandle& handle, bool create)
    : TDBStream(handle), fileName_(wsprintf(64, "S%ld", static_cast<long>(handle.value))), store_(store) {
  // A constructor cannot return failure, so callers learn of it through isOpen().
  if (!store_) return;
  if (create) {
    auto definition = std::make_unique<TCtIFileDef>(std::make_unique<VString>(fileName_), 256, 1024, 1, 0, 0);
    std::int32_t file = store_->create(std::move(definition), handle_.value, 0, 0, 1);
    if (file == 0) return;
    fileHandle_ = file;
    // Record 0 has to exist before the header can be stored, because writeHeader reads the record
    // before it changes it.
    bool made = store_->append(file, std::string(kBlock, '\0')) == 0 && readHeader();
    if (made) {
      length_ = 0;
      modified_ = created_ = accessed_ = static_cast<std::uint32_t>(std::time(nullptr));
      made = writeHeader();
    }
    // Made in exclusive mode: closed here, opened shared below.
    store_->close(file);
    fileHandle_ = -1;
    if (!made) return;
  }
  // Opening does not fetch the length, so readHeader has to follow before reads and writes can
  // tell where the stream ends.
  if (open() && readHeader()) position(0);
}

TDBStreamFunc::~TDBStreamFunc() {
  close();
  // close() returns early when the file is not open, so ranges still in the list are freed here.
  held_.deleteAll();
}

bool TDBStreamFunc::open() {
  if (!store_) return false;
  std::int32_t file = store_->open(fileName_, 1, handle_.value, 0, 0, 1);
  // A failed result is kept as it is; isOpen() accepts only handles above 0, so 0 and negative
  // values both count as closed.
  fileHandle_ = file;
  return file > 0;
}

bool TDBStreamFunc::close() {
  if (!isOpen()) return true;
  // The flush and the unpinning both need a valid handle, so they come before the file is closed
  // and fileHandle_ is reset.
  flush();
  if (!held_.isEmpty()) pin(false);
  held_.deleteAll();
  bool closed = store_->close(fileHandle_) == 0;
  fileHandle_ = -1;
  // Forgetting the held record makes loadBlock read afresh after a later open.
  heldBlock_ = -1;
  return closed;
}

bool TDBStreamFunc::remove() {
  // The stream's own shared open has to go first, or it would stand in the way of the exclusive
  // one.
  close();
  // Only an exclusive open may delete: it fails while another has it open.
  std::int32_t alone = store_->open(fileName_, 0, -1, 0, 0, 1);
  if (alone > 0) {
    if (store_->deleteFile(alone) == 0) {
      fileHandle_ = -1;
      return true;
    }
    // The exclusive handle is given back before the stream is opened shared again, so a failed
    // removal tries to leave it usable.
    store_->close(alone);
  }
  open();
  readHeader();
  return false;
}

// Answers from the values kept in memory, without asking the store.
bool TDBStreamFunc::stat(TStreamStat& status) {
  status.size = length_;
  status.modified = modified_;
  status.created = created_;
  status.accessed = accessed_;
  status.mode = accessMode_;
  return true;
}

bool TDBStreamFunc::readHeader() {
  if (!isOpen()) return false;
  char header[kBlock];
  if (store_->readRel(fileHandle_, 0, header, kBlock) != 0) return false;
  // The fields change only after a successful read; a failed one leaves the earlier length and
  // times in place.
  length_ = vGet32(header);
  modified_ = vGet32(header + 4);
  created_ = vGet32(header + 8);
  accessed_ = vGet32(header + 12);
  return true;
}

bool TDBStreamFunc::writeHeader() {
  if (!isOpen()) return false;
  char header[kBlock];
  // Only the first 16 bytes are replaced, so the record is read first to carry its other 240 bytes
  // over unchanged.
  if (store_->readRel(fileHandle_, 0, header, kBlock) != 0) return false;
  vPut32(header, length_);
  vPut32(header + 4, modified_);
  vPut32(header + 8, created_);
  vPut32(header + 12, accessed_);
  return store_->writeRel(fileHandle_, 0, std::string_view(header, kBlock), kBlock) == 0;
}

// Only notes the target; loadBlock does the reading. Offset 600 gives record 600 / 256 + 1 = 3 and
// byte 88 within it.
void TDBStreamFunc::position(std::uint32_t offset) {
  wanted_ = blockOf(offset);
  inBlock_ = offset % kBlock;
  position_ = offset;
}

// With a length of 600, record 2 ends at 512 and is full, record 3 starts at 512 and has 88 valid
// bytes, and record 4 has 0. The 64-bit arithmetic keeps the record's end from wrapping near the
// top of the 32-bit range.
std::uint16_t TDBStreamFunc::validBytes(std::int32_t block) const {
  std::uint64_t end = static_cast<std::uint64_t>(block) * kBlock;
  if (end <= length_) return kBlock;
  std::uint64_t start = static_cast<std::uint64_t>(block - 1) * kBlock;
  return static_cast<std::uint16_t>(length_ > start ? length_ - start : 0);
}

bool TDBStreamFunc::loadBlock() {
  if (!isOpen()) return false;
  if (wanted_ == heldBlock_) return true;
  // There is one buffer for all records, so a changed record has to be written before the read
  // below overwrites it.
  flush();
  if (store_->readRel(fileHandle_, wanted_, buffer_.data(), kBlock) != 0) {
    heldBlock_ = -1;
    valid_ = 0;
    return false;
  }
  heldBlock_ = wanted_;
  valid_ = validBytes(wanted_);
  flags_ &= static_cast<std::uint16_t>(~1u);
  return true;
}

bool TDBStreamFunc::flush() {
  // Nothing to write counts as success: an unchanged record, one with no valid bytes, or a closed
  // stream.
  if (!(flags_ & 1) || valid_ == 0 || !isOpen()) return true;
  bool written = store_->writeRel(fileHandle_, heldBlock_, buffer_, kBlock) == 0;
  // The changed bit is cleared only after a successful write, so a later flush can try again.
  if (written) flags_ &= static_cast<std::uint16_t>(~1u);
  return written;
}

// Reads across records, clipped to the stream's end. With a length of 600, reading 200 bytes at
// 500 is cut to 100: 12 bytes from record 2, then 88 from record 3. The result is true because it
// is measured against the clipped count, so callers need `read` to notice a short read. Starting
// at or past the end gives true with 0 bytes.
bool TDBStreamFunc::readAt(std::uint32_t offset, void* buffer, std::uint32_t count, std::uint32_t* read) {
  if (read) *read = 0;
  if (offset >= length_ || count == 0) return true;
  count = std::min(count, length_ - offset);
  std::uint32_t done = 0;
  auto* out = static_cast<char*>(buffer);
  while (done < count) {
    position(offset + done);
    if (!loadBlock()) break;
    if (valid_ <= inBlock_) break;
    std::uint32_t take = std::min<std::uint32_t>(valid_ - inBlock_, count - done);
    std::memcpy(out + done, buffer_.data() + inBlock_, take);
    done += take;
  }
  if (read) *read = done;
  return done == count;
}

// Writing 400 bytes at 200 into an empty stream first grows it to 600, then puts 56 bytes in
// record 1, all 256 in record 2 and 88 in record 3. The last record touched stays in the buffer,
// marked as changed, until a flush.
bool TDBStreamFunc::writeAt(std::uint32_t offset, const void* buffer, std::uint32_t count, std::uint32_t* written) {
  if (written) *written = 0;
  if (count == 0) return true;
  if (!buffer) return false;
  std::uint64_t end = static_cast<std::uint64_t>(offset) + count;
  if (end > 0xFFFFFFFFu) return false;
  // Growth comes first because the loop copies only into valid bytes, and those are worked out
  // from length_.
  if (end > length_ && !setSize(static_cast<std::uint32_t>(end))) return false;
  std::uint32_t done = 0;
  const auto* in = static_cast<const char*>(buffer);
  while (done < count) {
    position(offset + done);
    if (inBlock_ == 0 && count - done >= kBlock) {
      // A whole block is overwritten: no need to read it first.
      if (heldBlock_ != wanted_) {
        flush();
        heldBlock_ = wanted_;
      }
      // The whole record lies within the length set above, so all its bytes are valid.
      valid_ = kBlock;
    } else if (!loadBlock()) {
      break;
    }
    if (valid_ <= inBlock_) break;
    std::uint32_t put = std::min<std::uint32_t>(valid_ - inBlock_, count - done);
    std::memcpy(buffer_.data() + inBlock_, in + done, put);
    flags_ |= 1;
    done += put;
  }
  if (written) *written = done;
  return done == count;
}

bool TDBStreamFunc::setSize(std::uint32_t size) {
  if (!isOpen()) return false;
  // Size 0 gives offset -1 and so record 0, the header alone. Growing from 600 to 1000 goes from
  // record 3 to record 4 and appends one zeroed record.
  std::int32_t newLast = blockOf(static_cast<std::int64_t>(size) - 1);
  std::int32_t oldLast = blockOf(static_cast<std::int64_t>(length_) - 1);
  if (newLast > oldLast) {
    // The buffer is reused as the blank record to append, so pending changes are written first and
    // the held record is then forgotten.
    flush();
    std::fill(buffer_.begin(), buffer_.end(), '\0');
    heldBlock_ = -1;
    for (std::int32_t b = oldLast; b < newLast; ++b) {
      if (store_->append(fileHandle_, buffer_) != 0) return false;
    }
  }
  if (size == length_) return true;
  if (size > length_ && length_ % kBlock != 0) {
    // Growing inside the old last block: the bytes after the old length may
    // hold data of an earlier, longer stream, so they are cleared.
    std::int32_t block = blockOf(static_cast<std::int64_t>(length_) - 1);
    std::uint32_t from = length_ % kBlock;
    std::int32_t keep = wanted_;
    // loadBlock works on wanted_, so the value is borrowed for the old last record and put back
    // afterwards. At length 600 this clears bytes 88 to 255 of record 3.
    wanted_ = block;
    if (!loadBlock()) {
      wanted_ = keep;
      return false;
    }
    std::fill(buffer_.begin() + from, buffer_.end(), '\0');
    flags_ |= 1;
    valid_ = kBlock;
    if (!flush()) return false;
    wanted_ = keep;
  }
  std::uint32_t old = length_;
  length_ = size;
  // The held record's valid bytes depend on the length. One lying wholly past a smaller size drops
  // to 0, and flush then does not write it.
  if (heldBlock_ > 0) valid_ = validBytes(heldBlock_);
  if (!writeHeader()) {
    length_ = old;
    return false;
  }
  return true;
}

int TDBStreamFunc::beginBatch() { return store_ && isOpen() ? store_->beginBatch() : -1; }

int TDBStreamFunc::endBatch(bool commit) {
  if (!store_) return -1;
  const bool wanted = commit;
  // The held record has to reach the store before the commit to be part of it. If that fails, the
  // group is rolled back instead and the caller gets -1.
  if (commit && !flush()) commit = false;
  int result = store_->endBatch(commit);
  if (!commit || result != 0) {
    // What the store rolled back must not live on in the held record or
    // the length.
    heldBlock_ = -1;
    valid_ = 0;
    flags_ &= static_cast<std::uint16_t>(~1u);
    readHeader();
  }
  return wanted && !commit ? -1 : result;
}

// Clears the top bit of both values in the caller's variables, so the range's ends fit the signed
// numbers of TIntegerRange. A count of 0x80000000 becomes 0 and is refused, as are types 1 and 4.
bool TDBStreamFunc::checkRange(std::uint32_t& offset, std::uint32_t& count, std::uint32_t type) const {
  offset &= 0x7FFFFFFFu;
  count &= 0x7FFFFFFFu;
  if (count == 0 || type == 1 || type == 4) return false;
  return static_cast<std::uint64_t>(offset) + count - 1 <= 0x7FFFFFFFu;
}

void TDBStreamFunc::sharedEnds(std::size_t index, std::int32_t firstBlock, std::int32_t lastBlock, bool& first,
                               bool& last) const {
  // Held ranges are sorted and never overlap, so only the direct neighbours need checking. With 0
  // to 99 and 100 to 299 held, both touch record 1, so the second range's first record is shared.
  first = index > 0 && blockOf(static_cast<TIntegerRange*>(held_.at(index - 1))->last) == firstBlock;
  last = index + 1 < held_.count() && blockOf(static_cast<TIntegerRange*>(held_.at(index + 1))->first) == lastBlock;
}

void TDBStreamFunc::releaseBlocks(std::int32_t firstBlock, std::int32_t lastBlock, bool sharedFirst, bool sharedLast) {
  if (firstBlock == lastBlock) {
    if (!sharedFirst && !sharedLast) store_->unlockRec(fileHandle_, firstBlock, kBlock);
    return;
  }
  if (!sharedFirst) store_->unlockRec(fileHandle_, firstBlock, kBlock);
  if (!sharedLast) store_->unlockRec(fileHandle_, lastBlock, kBlock);
  // Records between the two ends are covered entirely by this range, so no neighbour can share
  // them.
  for (std::int32_t b = firstBlock + 1; b < lastBlock; ++b) store_->unlockRec(fileHandle_, b, kBlock);
}

void TDBStreamFunc::pin(bool on) {
  if (store_ && isOpen()) store_->pinFile(fileHandle_, on);
}

bool TDBStreamFunc::lockRegion(std::uint32_t offset, std::uint32_t count, std::uint32_t type) {
  if (!checkRange(offset, count, type) || !isOpen()) return false;
  auto* range = new TIntegerRange(static_cast<std::int32_t>(offset), static_cast<std::int32_t>(offset + count - 1));
  for (VObject* o : held_) {
    if (static_cast<TIntegerRange*>(o)->overlaps(*range)) {
      delete range;
      return false;
    }
  }
  bool wasEmpty = held_.isEmpty();
  // The range joins the sorted list before any record is locked, because sharedEnds finds its
  // neighbours by position. Sorting may move it, hence the search for the same object afterwards.
  held_.add(range);
  held_.sort();
  std::size_t index = static_cast<std::size_t>(held_.indexOfSame(range));
  std::int32_t firstBlock = blockOf(range->first), lastBlock = blockOf(range->last);
  bool sharedFirst, sharedLast;
  sharedEnds(index, firstBlock, lastBlock, sharedFirst, sharedLast);
  std::vector<std::int32_t> taken;
  // Notes each record locked by this call, so a failure part way releases exactly those and leaves
  // records locked for neighbouring ranges alone.
  auto take = [&](std::int32_t block) {
    if (store_->lockRec(fileHandle_, block, kBlock) != 0) return false;
    taken.push_back(block);
    return true;
  };
  bool ok = true;
  if (firstBlock == lastBlock) {
    if (!sharedFirst && !sharedLast) ok = take(firstBlock);
  } else {
    if (!sharedFirst) ok = take(firstBlock);
    if (ok && !sharedLast) ok = take(lastBlock);
    for (std::int32_t b = firstBlock + 1; ok && b < lastBlock; ++b) ok = take(b);
  }
  if (!ok) {
    for (std::int32_t block : taken) store_->unlockRec(fileHandle_, block, kBlock);
    held_.removeSame(range);
    delete range;
    return false;
  }
  // The file is pinned with the first held range and unpinned when the last one goes.
  if (wasEmpty) pin(true);
  return true;
}

bool TDBStreamFunc::unLockRegion(std::uint32_t offset, std::uint32_t count, std::uint32_t type) {
  if (!checkRange(offset, count, type) || !isOpen()) return false;
  // The key's own ends decide which records are released below, so it has to be the same range
  // that was locked, not a part of it.
  TIntegerRange key(static_cast<std::int32_t>(offset), static_cast<std::int32_t>(offset + count - 1));
  long index = held_.indexOf(&key);
  if (index < 0) return false;
  delete held_.removeAt(static_cast<std::size_t>(index));
  std::int32_t firstBlock = blockOf(key.first), lastBlock = blockOf(key.last);
  // Neighbours now sit at index - 1 and index.
  bool sharedFirst =
      index > 0 &&
      blockOf(static_cast<TIntegerRange*>(held_.at(static_cast<std::size_t>(index - 1)))->last) == firstBlock;
  bool sharedLast = static_cast<std::size_t>(index) < held_.count() &&
                    blockOf(static_cast<TIntegerRange*>(held_.at(static_cast<std::size_t>(index)))->first) == lastBlock;
  // A record that a neighbouring range still touches stays locked until that range is released
  // too.
  releaseBlocks(firstBlock, lastBlock, sharedFirst, sharedLast);
  if (held_.isEmpty()) pin(false);
  return true;
}

// An object made by the default constructor has no store and no open file, so its reads past this
// point depend on isOpen() being false.
V_REGISTER(TDBStreamFunc, "TDBStreamFunc", vCreate<TDBStreamFunc>, &TDBStream::classRecord());
