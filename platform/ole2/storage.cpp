// Storages and streams of compound files. A compound file is read whole
// when it opens; its storages and streams work on that tree in memory. The
// file is written at a commit (and, in direct mode, when the last
// reference goes): the image is laid out afresh and only the sectors that
// differ from what the lock bytes hold are written, as one batch where the
// lock bytes can make one.
#include <algorithm>
#include <chrono>
#include <cstring>
#include <map>
#include <memory>
#include <thread>
#include <vector>

#include "platform/ole2/detail/compoundfile.h"
#include "platform/ole2/detail/olelockbytes.h"
#include "platform/ole2/olestorage.h"

namespace {

using cfb::Node;

// 0x70000000 is 1,879,048,192 bytes, which is below 2^31, so a size that passed this limit fits
// the ULONG casts made for ReadAt and Write. It bounds both one stream and the whole file image
// read in load().
constexpr std::uint64_t kMaxStreamSize = 0x70000000;

// The low two bits hold the access mode as a number, not as flags: reading is the zero value, so
// it has to be told apart by comparing the pair and cannot be tested as a bit.
bool writable(DWORD mode) { return (mode & 3) != STGM_READ; }
// The result must be compared as a whole value. In OLE2 deny-read is 0x30, which contains the bits
// of both exclusive (0x10) and deny-write (0x20), so a plain bit test would mix them up.
DWORD share(DWORD mode) { return mode & 0x70; }

// Runs before a file or an element is opened, so later code can rely on a meaningful access mode.
// An access value of 3 is refused, a share value of 0 (none given) passes, and conversion of a
// plain file is not offered.
HRESULT checkMode(DWORD mode) {
  if ((mode & 3) == 3) return STG_E_INVALIDFLAG;
  DWORD s = share(mode);
  if (s != 0 && s != STGM_SHARE_DENY_NONE && s != STGM_SHARE_DENY_READ && s != STGM_SHARE_DENY_WRITE &&
      s != STGM_SHARE_EXCLUSIVE)
    return STG_E_INVALIDFLAG;
  if (mode & STGM_CONVERT) return STG_E_INVALIDFLAG;
  return S_OK;
}

// --- the sharing locks ----------------------------------------------------------
//
// Lock bytes grant exclusive locks only, so sharing is built from a gate
// record and a row of reader records, each 256 bytes apart (a database
// stream locks whole 256-byte records) and well below 2^31. A reader takes
// the gate for a moment, takes one free reader record and lets the gate go;
// any other opener takes the gate and every reader record and keeps them.
// Two readers therefore share, while a writer excludes everyone.

class ShareLocks {
 public:
  ~ShareLocks() { release(); }

  // Called once, before the content is read. On a share violation whatever was locked on the way
  // is given back, so a failed open does not block others.
  HRESULT take(ILockBytes* bytes, DWORD mode) {
    STATSTG status;
    // Lock bytes that cannot report their state or grant exclusive locks are opened without
    // sharing control. bytes_ then stays null, which makes release() do nothing.
    if (failed(bytes->Stat(&status, STATFLAG_NONAME)) || !(status.grfLocksSupported & LOCK_EXCLUSIVE)) return S_OK;
    bytes_ = bytes;
    // Reading alone does not make a reader here: a read-only open that asks for exclusive or
    // deny-read sharing must keep other readers out, so it takes the writer's path and locks every
    // record.
    bool reader = !writable(mode) && share(mode) != STGM_SHARE_EXCLUSIVE && share(mode) != STGM_SHARE_DENY_READ;
    if (!lockGate()) return STG_E_SHAREVIOLATION;
    if (reader) {
      // The loop stops at the first record it gets. With two readers already in slots 0 and 1, a
      // third fails on those and ends up holding slot 2.
      for (ULONG i = 0; i < kShareLockReaders; ++i) {
        if (lock(slot(i))) break;
      }
      // held_ contains the gate plus at most one reader record at this point, so a size of 2 means
      // a record was found and a size of 1 means they were all taken. This must be worked out
      // before the gate is dropped from the list.
      bool haveSlot = held_.size() == 2;
      unlock(kShareLockBase);
      if (!haveSlot) {
        release();
        return STG_E_SHAREVIOLATION;
      }
      return S_OK;
    }
    // The gate stays locked while the records are taken and afterwards, so no new reader can slip
    // in between. One record held by an existing reader is enough to fail the open.
    for (ULONG i = 0; i < kShareLockReaders; ++i) {
      if (!lock(slot(i))) {
        release();
        return STG_E_SHAREVIOLATION;
      }
    }
    return S_OK;
  }

  void release() {
    if (!bytes_) return;
    // Unlocks exactly what was recorded in held_ and then empties it, so a second call, such as
    // the one from the destructor, makes no calls on the lock bytes.
    for (std::uint64_t at : held_) bytes_->UnlockRegion(at, 1, LOCK_EXCLUSIVE);
    held_.clear();
  }

 private:
  // The gate sits at the base itself, so the reader records start one step later: slot(0) is base
  // + 256 and slot(2) is base + 768. One byte is locked in each.
  static std::uint64_t slot(ULONG i) { return kShareLockBase + 256 * (std::uint64_t{i} + 1); }

  bool lock(std::uint64_t at) {
    if (failed(bytes_->LockRegion(at, 1, LOCK_EXCLUSIVE))) return false;
    held_.push_back(at);
    return true;
  }
  void unlock(std::uint64_t at) {
    bytes_->UnlockRegion(at, 1, LOCK_EXCLUSIVE);
    held_.erase(std::remove(held_.begin(), held_.end(), at), held_.end());
  }
  // Another reader may hold the gate for the moment of its own open.
  bool lockGate() {
    // Twenty tries with a 5 ms pause after each failure wait about 100 ms. That outlasts a
    // reader's short hold on the gate, while a writer keeps it and the caller then reports a share
    // violation.
    for (int attempt = 0; attempt < 20; ++attempt) {
      if (lock(kShareLockBase)) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
  }

  // Borrowed without a reference of its own; the Docfile that owns this object holds one and
  // releases the locks before giving it up.
  ILockBytes* bytes_ = nullptr;
  std::vector<std::uint64_t> held_;
};

// --- one open compound file -------------------------------------------------------

class Docfile {
 public:
  Docfile(ILockBytes* bytes, DWORD mode) : bytes_(bytes), mode_(mode) { bytes_->AddRef(); }
  // Runs when the last storage or stream of the file has gone. Direct mode writes pending changes
  // here, while transacted changes that were not committed are lost. The result of this write
  // reaches nobody, so a caller who must know of a failure has to call Commit first.
  ~Docfile() {
    if (!(mode_ & STGM_TRANSACTED) && dirty_) flush();
    // Must come before bytes_ is released, because unlocking calls into the lock bytes. The
    // member's own destructor runs later and finds nothing left to unlock.
    locks_.release();
    bytes_->Release();
  }
  Docfile(const Docfile&) = delete;
  Docfile& operator=(const Docfile&) = delete;

  HRESULT lock() { return locks_.take(bytes_, mode_); }

  // Either load() or makeNew() has to succeed before root() or flush() is used, since both
  // dereference root_.
  HRESULT load() {
    STATSTG status;
    if (HRESULT hr = bytes_->Stat(&status, STATFLAG_NONAME); failed(hr)) return hr;
    // Tested before the buffer is allocated, so an absurd size is answered with an error instead
    // of a huge allocation.
    if (status.cbSize > kMaxStreamSize) return STG_E_DOCFILECORRUPT;
    std::string image(static_cast<std::size_t>(status.cbSize), '\0');
    ULONG read = 0;
    if (!image.empty()) {
      if (HRESULT hr = bytes_->ReadAt(0, image.data(), static_cast<ULONG>(image.size()), &read); failed(hr)) return hr;
    }
    // ReadAt may deliver less than Stat promised; the image is cut to what arrived so that the
    // parser does not take the zero filling for file content.
    image.resize(read);
    auto root = std::make_unique<Node>();
    if (HRESULT hr = cfb::read(image, *root); failed(hr)) return hr;
    // The members are set after the parse succeeded. The raw image is kept beside the tree because
    // flush() compares the next image with it.
    root_ = std::move(root);
    image_ = std::move(image);
    return S_OK;
  }

  // image_ stays empty here, so the first flush() treats every sector as changed and replaces
  // whatever the lock bytes held before.
  void makeNew() {
    root_ = std::make_unique<Node>();
    root_->kind = cfb::Kind::root;
    root_->modified = coFileTimeNow();
    dirty_ = true;
  }

  // Writes the tree out: only the sectors that changed, as one batch.
  HRESULT flush() {
    std::string image = cfb::write(*root_);
    ILockBytesBatch* batch = nullptr;
    // Batching is optional. Without the interface the sectors are written one run at a time
    // directly to the lock bytes.
    if (failed(bytes_->QueryInterface(IID_ILockBytesBatch, reinterpret_cast<void**>(&batch)))) batch = nullptr;
    if (batch && failed(batch->BeginBatch())) {
      batch->Release();
      return STG_E_WRITEFAULT;
    }
    HRESULT hr = writeChanges(image);
    if (batch) {
      // The batch is ended after a failure too, and is told whether the writes succeeded. An error
      // from ending it counts as the error of the whole flush, but does not hide an earlier one.
      HRESULT ended = batch->EndBatch(succeeded(hr));
      if (succeeded(hr) && failed(ended)) hr = ended;
      batch->Release();
    }
    // After a failure dirty_ stays set, so a file in direct mode is tried again when its last
    // reference goes.
    if (succeeded(hr)) {
      image_ = std::move(image);
      dirty_ = false;
    }
    return hr;
  }

  Node& root() { return *root_; }
  DWORD mode() const { return mode_; }
  void touch() { dirty_ = true; }

  // Elements open now; one may not be opened twice, nor destroyed while open.
  bool isOpen(const Node* node) const { return open_.count(node) != 0; }
  void opened(const Node* node) { ++open_[node]; }
  void closed(const Node* node) {
    auto it = open_.find(node);
    if (it != open_.end() && --it->second == 0) open_.erase(it);
  }

 private:
  HRESULT writeChanges(const std::string& image) {
    const std::size_t unit = cfb::kSectorSize;
    // Growth comes before the writes, so that they land inside the file. For a new file image_ is
    // empty, so this call also sets the right size when the old content was longer.
    if (image.size() > image_.size()) {
      if (HRESULT hr = bytes_->SetSize(image.size()); failed(hr)) return hr;
    }
    for (std::size_t at = 0; at < image.size();) {
      // A sector that reaches past the end of the old image counts as changed, which also keeps
      // the comparison inside image_.
      auto same = [&](std::size_t p) {
        return p + unit <= image_.size() && std::memcmp(image.data() + p, image_.data() + p, unit) == 0;
      };
      if (same(at)) {
        at += unit;
        continue;
      }
      // Neighbouring changed sectors are joined into one write. If sectors 2, 3 and 5 differ, the
      // loop writes 2 and 3 together, skips 4 and then writes 5.
      std::size_t end = at + unit;
      while (end < image.size() && !same(end)) end += unit;
      end = std::min(end, image.size());
      ULONG written = 0;
      HRESULT hr = bytes_->WriteAt(at, image.data() + at, static_cast<ULONG>(end - at), &written);
      if (failed(hr)) return hr;
      // A short write is treated as a failure even though the call succeeded, because the image on
      // disk would be incomplete.
      if (written != end - at) return STG_E_WRITEFAULT;
      at = end;
    }
    // Shrinking waits until the new content is written, so a failed write does not also cost the
    // old tail.
    if (image.size() < image_.size()) {
      if (HRESULT hr = bytes_->SetSize(image.size()); failed(hr)) return hr;
    }
    return bytes_->Flush();
  }

  ILockBytes* bytes_;
  DWORD mode_;
  ShareLocks locks_;
  std::unique_ptr<Node> root_;
  // The content as last read or successfully written, the yardstick for finding changed sectors.
  // It costs a second copy of the file in memory.
  std::string image_;
  bool dirty_ = false;
  // Counts by node address, since a cloned stream opens the same node again. With a stream and one
  // clone the count is 2, and the node is free for another open after both are released. The root
  // is not entered here.
  std::map<const Node*, int> open_;
};

// --- streams -----------------------------------------------------------------------

struct StorageState;

// A position over a node's data. Reads and writes go straight to the node, without a buffer of
// their own, so a stream and its clones see each other's bytes at once. Each operation on the node
// first asks usable(), because a revert above frees the node.
class StreamImpl final : public IStream {
 public:
  StreamImpl(std::shared_ptr<StorageState> parent, Node* node, DWORD mode);
  HRESULT QueryInterface(const IID& iid, void** out) override {
    return queryOnly(static_cast<IStream*>(this), IID_IStream, iid, out);
  }
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override;

  HRESULT Read(void* buffer, ULONG count, ULONG* read) override {
    if (read) *read = 0;
    if (HRESULT hr = usable(); failed(hr)) return hr;
    if (!buffer && count) return STG_E_INVALIDPOINTER;
    const std::string& data = node_->data;
    // Reading at or past the end gives 0 bytes and S_OK, so callers must look at the count. With
    // 10 bytes of data and the position at 8, asking for 5 gives 2.
    ULONG n =
        position_ >= data.size() ? 0 : static_cast<ULONG>(std::min<std::uint64_t>(count, data.size() - position_));
    if (n) std::memcpy(buffer, data.data() + position_, n);
    position_ += n;
    if (read) *read = n;
    return S_OK;
  }
  HRESULT Write(const void* buffer, ULONG count, ULONG* written) override {
    if (written) *written = 0;
    if (HRESULT hr = usable(); failed(hr)) return hr;
    if (!writable(mode_)) return STG_E_ACCESSDENIED;
    if (!buffer && count) return STG_E_INVALIDPOINTER;
    // Checked before the data is touched, so a refused write changes neither the stream nor the
    // position.
    if (position_ + count > kMaxStreamSize) return STG_E_MEDIUMFULL;
    std::string& data = node_->data;
    // A gap before the position reads as zeros; the bytes written go in
    // without zeroing their place first (whole pictures come through here).
    auto at = static_cast<std::size_t>(position_);
    if (at > data.size()) data.resize(at, '\0');
    // Overwrites what is there and appends the rest in one step. With 10 bytes, position 8 and 5
    // bytes to write, the last 2 are replaced and the stream ends up 13 long.
    if (count)
      data.replace(at, std::min<std::size_t>(count, data.size() - at), static_cast<const char*>(buffer), count);
    position_ += count;
    if (written) *written = count;
    changed();
    return S_OK;
  }
  HRESULT Seek(std::int64_t move, DWORD origin, std::uint64_t* newPosition) override {
    if (HRESULT hr = usable(); failed(hr)) return hr;
    std::int64_t base = origin == STREAM_SEEK_SET   ? 0
                        : origin == STREAM_SEEK_CUR ? static_cast<std::int64_t>(position_)
                        : origin == STREAM_SEEK_END ? static_cast<std::int64_t>(node_->data.size())
                                                    : -1;
    // Covers an unknown origin, which was given the base -1. The next test refuses a move before
    // the start, whereas a move past the end is allowed and leaves the size alone until something
    // is written.
    if (base < 0) return STG_E_INVALIDFUNCTION;
    if (move < 0 && -move > base) return STG_E_INVALIDFUNCTION;
    position_ = static_cast<std::uint64_t>(base + move);
    if (newPosition) *newPosition = position_;
    return S_OK;
  }
  HRESULT SetSize(std::uint64_t size) override {
    if (HRESULT hr = usable(); failed(hr)) return hr;
    if (!writable(mode_)) return STG_E_ACCESSDENIED;
    if (size > kMaxStreamSize) return STG_E_MEDIUMFULL;
    // New bytes are zero. The position is not moved, so after a cut it may lie past the end, where
    // Read returns 0 bytes.
    node_->data.resize(static_cast<std::size_t>(size), '\0');
    changed();
    return S_OK;
  }
  HRESULT CopyTo(IStream* target, std::uint64_t count, std::uint64_t* read, std::uint64_t* written) override {
    if (read) *read = 0;
    if (written) *written = 0;
    if (HRESULT hr = usable(); failed(hr)) return hr;
    if (!target) return STG_E_INVALIDPOINTER;
    const std::string& data = node_->data;
    std::uint64_t n = position_ >= data.size() ? 0 : std::min<std::uint64_t>(count, data.size() - position_);
    std::string chunk = data.substr(static_cast<std::size_t>(position_), static_cast<std::size_t>(n));
    // The source position moves by what was taken from it, whatever the target then does; read and
    // written are reported separately so the caller can see a difference.
    position_ += n;
    if (read) *read = n;
    ULONG put = 0;
    HRESULT hr = target->Write(chunk.data(), static_cast<ULONG>(n), &put);
    if (written) *written = put;
    return hr;
  }
  // Writes are already in the node, so a stream has nothing of its own to commit or discard.
  // Undoing them takes a transacted storage above.
  HRESULT Commit(DWORD) override { return usable(); }
  HRESULT Revert() override { return usable(); }
  HRESULT LockRegion(std::uint64_t, std::uint64_t, DWORD) override { return STG_E_INVALIDFUNCTION; }
  HRESULT UnlockRegion(std::uint64_t, std::uint64_t, DWORD) override { return STG_E_INVALIDFUNCTION; }
  HRESULT Stat(STATSTG* status, DWORD flag) override {
    if (HRESULT hr = usable(); failed(hr)) return hr;
    if (!status) return STG_E_INVALIDPOINTER;
    *status = STATSTG{};
    if (flag != STATFLAG_NONAME) {
      status->name = node_->name;
      status->pwcsName = status->name.c_str();
    }
    status->type = STGTY_STREAM;
    status->cbSize = node_->data.size();
    status->grfMode = mode_;
    return S_OK;
  }
  HRESULT Clone(IStream** out) override;

 private:
  ~StreamImpl() = default;
  HRESULT usable() const;
  void changed();

  ULONG refs_ = 1;
  std::shared_ptr<StorageState> parent_;
  Node* node_;
  DWORD mode_;
  std::uint64_t position_ = 0;
  // Declared after parent_, as it is initialised from it. It is the parent's revert count at the
  // time of opening, and a mismatch later means node_ no longer exists.
  std::uint32_t generation_;
};

// --- storages ------------------------------------------------------------------------

class EnumImpl final : public IEnumSTATSTG {
 public:
  explicit EnumImpl(std::vector<STATSTG> items) : items_(std::move(items)) {}
  HRESULT QueryInterface(const IID& iid, void** out) override {
    return queryOnly(static_cast<IEnumSTATSTG*>(this), IID_IEnumSTATSTG, iid, out);
  }
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override {
    ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
  }
  HRESULT Next(ULONG count, STATSTG* elements, ULONG* fetched) override {
    ULONG n = 0;
    for (; n < count && next_ < items_.size(); ++n, ++next_) {
      elements[n] = items_[next_];
      // pwcsName points into the name string of its own record. After a copy it would still point
      // into the source, so it is set again for the caller's record.
      elements[n].pwcsName = elements[n].name.c_str();
    }
    if (fetched) *fetched = n;
    // S_FALSE means fewer than asked for, not none. With 3 items and requests for 2, the first
    // call gives 2 and S_OK, the second gives 1 and S_FALSE.
    return n == count ? S_OK : S_FALSE;
  }
  HRESULT Skip(ULONG count) override {
    std::size_t left = items_.size() - next_;
    next_ += std::min<std::size_t>(count, left);
    return count <= left ? S_OK : S_FALSE;
  }
  HRESULT Reset() override {
    next_ = 0;
    return S_OK;
  }
  HRESULT Clone(IEnumSTATSTG** out) override {
    auto* copy = new EnumImpl(items_);
    copy->next_ = next_;
    *out = copy;
    return S_OK;
  }

 private:
  ~EnumImpl() = default;
  ULONG refs_ = 1;
  std::vector<STATSTG> items_;
  std::size_t next_ = 0;
};

// A storage as its elements see it: where it lives in the tree, its mode
// and its working copy when it is transacted.
struct StorageState {
  // Streams and child storages reach the file through their parent's state, so the file stays
  // open, locked and unwritten in direct mode until the last of them is released, even if the root
  // storage went first.
  std::shared_ptr<Docfile> file;
  // Keeps the parent's working copy alive as well, which matters because base points into the
  // parent's tree.
  std::shared_ptr<StorageState> parent;
  DWORD mode = 0;
  // The node in the parent's tree, or the file's root. In a transacted storage it is what Commit
  // writes to and Revert copies from.
  Node* base = nullptr;
  // Set for a transacted storage and null in direct mode; node() picks between the two, so the
  // other methods need not care.
  std::unique_ptr<Node> working;
  // Counts this storage's reverts; what is opened in it keeps the count it
  // was opened at.
  std::uint32_t generation = 0;
  // The parent's count when this storage was opened in it.
  std::uint32_t openedAt = 0;

  Node& node() { return working ? *working : *base; }
  // STG_E_REVERTED once a transacted storage above discarded the copy this
  // one was opened on; its own revert leaves it usable.
  HRESULT usable() const {
    // The whole chain is checked because a revert two levels up frees this node too. If a storage
    // at count 0 opens a child and then reverts to count 1, the child's openedAt of 0 no longer
    // matches. The child's own count is not compared here.
    for (const StorageState* s = this; s->parent; s = s->parent.get()) {
      if (s->openedAt != s->parent->generation) return STG_E_REVERTED;
    }
    return S_OK;
  }
  // Something below changed: in direct mode the file owes a write.
  void changed() {
    node().modified = coFileTimeNow();
    // The climb ends at the nearest transacted storage, because its changes are private until it
    // commits. Without one it reaches the root and marks the file for writing.
    if (working) return;
    if (parent) {
      parent->changed();
    } else {
      file->touch();
    }
  }
};

class StorageImpl final : public IStorage {
 public:
  // The root of a compound file.
  StorageImpl(std::shared_ptr<Docfile> file, DWORD mode) : s_(std::make_shared<StorageState>()) {
    s_->file = std::move(file);
    s_->mode = mode;
    s_->base = &s_->file->root();
    // The root's tree must exist by now. The clone takes the edits, and the file's own tree stays
    // as it was until Commit.
    if (mode & STGM_TRANSACTED) s_->working = s_->base->clone();
  }
  // A child storage of `parent`, on `node`.
  StorageImpl(const std::shared_ptr<StorageState>& parent, Node* node, DWORD mode)
      : s_(std::make_shared<StorageState>()) {
    s_->file = parent->file;
    s_->parent = parent;
    s_->mode = mode;
    s_->base = node;
    s_->openedAt = parent->generation;
    // Registers the node in the parent's tree, not the working copy, as that is the address
    // openElement looks up. Release reports the same address back.
    s_->file->opened(node);
    if (mode & STGM_TRANSACTED) s_->working = node->clone();
  }

  HRESULT QueryInterface(const IID& iid, void** out) override {
    return queryOnly(static_cast<IStorage*>(this), IID_IStorage, iid, out);
  }
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override {
    ULONG left = --refs_;
    if (left == 0) {
      // A root storage was not counted as open, so there is nothing to take back for it.
      if (s_->parent) s_->file->closed(s_->base);
      delete this;
    }
    return left;
  }

  HRESULT CreateStream(const char* name, DWORD mode, DWORD, DWORD, IStream** out) override {
    Node* node = nullptr;
    if (HRESULT hr = createElement(name, mode, cfb::Kind::stream, node); failed(hr)) return fail(out, hr);
    *out = new StreamImpl(s_, node, mode);
    return S_OK;
  }
  HRESULT OpenStream(const char* name, void*, DWORD mode, DWORD, IStream** out) override {
    Node* node = nullptr;
    if (HRESULT hr = openElement(name, mode, cfb::Kind::stream, node); failed(hr)) return fail(out, hr);
    *out = new StreamImpl(s_, node, mode);
    return S_OK;
  }
  HRESULT CreateStorage(const char* name, DWORD mode, DWORD, DWORD, IStorage** out) override {
    Node* node = nullptr;
    if (HRESULT hr = createElement(name, mode, cfb::Kind::storage, node); failed(hr)) return fail(out, hr);
    node->created = node->modified = coFileTimeNow();
    *out = new StorageImpl(s_, node, mode);
    return S_OK;
  }
  HRESULT OpenStorage(const char* name, IStorage*, DWORD mode, const char* const*, DWORD, IStorage** out) override {
    Node* node = nullptr;
    if (HRESULT hr = openElement(name, mode, cfb::Kind::storage, node); failed(hr)) return fail(out, hr);
    *out = new StorageImpl(s_, node, mode);
    return S_OK;
  }
  // Merges into the target: elements there with other names stay, and those with the same name are
  // replaced. The exclusions apply to the direct children; inside a storage that is copied,
  // everything goes along.
  HRESULT CopyTo(DWORD excludeCount, const IID* exclude, const char* const* excludeNames, IStorage* target) override {
    if (HRESULT hr = usable(); failed(hr)) return hr;
    if (!target) return STG_E_INVALIDPOINTER;
    bool skipStreams = false, skipStorages = false;
    for (DWORD i = 0; exclude && i < excludeCount; ++i) {
      skipStreams |= exclude[i] == IID_IStream;
      skipStorages |= exclude[i] == IID_IStorage;
    }
    auto excluded = [&](const std::string& name) {
      // The list of names ends with a null pointer, and a null list excludes nothing.
      for (const char* const* n = excludeNames; n && *n; ++n) {
        if (cfb::compareNames(*n, name) == 0) return true;
      }
      return false;
    };
    if (HRESULT hr = target->SetClass(node().clsid); failed(hr)) return hr;
    for (const auto& child : node().children) {
      if (excluded(child->name)) continue;
      if (child->kind == cfb::Kind::stream ? skipStreams : skipStorages) continue;
      if (HRESULT hr = copyElement(*child, target, child->name); failed(hr)) return hr;
    }
    return S_OK;
  }
  HRESULT MoveElementTo(const char* name, IStorage* target, const char* newName, DWORD flags) override {
    if (HRESULT hr = usable(); failed(hr)) return hr;
    if (!name || !target || !newName) return STG_E_INVALIDPOINTER;
    Node* node = this->node().find(name);
    if (!node) return STG_E_FILENOTFOUND;
    if (s_->file->isOpen(node)) return STG_E_ACCESSDENIED;
    // The copy is complete before the source is destroyed, so a failed copy leaves the source in
    // place.
    if (HRESULT hr = copyElement(*node, target, newName); failed(hr)) return hr;
    // Flag 1 copies, 0 moves.
    return (flags & 1) ? S_OK : DestroyElement(name);
  }
  HRESULT Commit(DWORD) override {
    if (HRESULT hr = usable(); failed(hr)) return hr;
    if (!writable(s_->mode)) return S_OK;
    if (s_->working) {
      // The working copy becomes what the parent (or the file) holds.
      auto copy = s_->working->clone();
      // The contents are taken from a second clone, so the working copy survives and elements
      // opened in it keep valid nodes. The base node itself stays where it is and just gets new
      // contents, because the parent's tree owns it.
      s_->base->children = std::move(copy->children);
      s_->base->clsid = copy->clsid;
      s_->base->stateBits = copy->stateBits;
      s_->base->modified = copy->modified;
    }
    // A child's commit goes one level up. It reaches the disk when the storages above commit or,
    // if they are all direct, at the root's commit or the last release.
    if (s_->parent) {
      s_->parent->changed();
      return S_OK;
    }
    // The root's commit always writes, even if nothing was marked, and returns the result of that
    // write.
    s_->file->touch();
    return s_->file->flush();
  }
  HRESULT Revert() override {
    if (HRESULT hr = usable(); failed(hr)) return hr;
    if (!s_->working) return S_OK;
    // This frees the nodes that open elements point to, which is why the count has to go up with
    // it. The storage itself remains usable and new opens take the new count.
    s_->working = s_->base->clone();
    // Elements opened on the discarded copy answer STG_E_REVERTED.
    ++s_->generation;
    return S_OK;
  }
  HRESULT EnumElements(DWORD, void*, DWORD, IEnumSTATSTG** out) override {
    if (HRESULT hr = usable(); failed(hr)) return fail(out, hr);
    std::vector<STATSTG> items;
    for (const auto& child : node().children) items.push_back(statOf(*child, STATFLAG_DEFAULT, 0));
    *out = new EnumImpl(std::move(items));
    return S_OK;
  }
  HRESULT DestroyElement(const char* name) override {
    if (HRESULT hr = writableHere(); failed(hr)) return hr;
    if (!name) return STG_E_INVALIDPOINTER;
    auto& children = node().children;
    const std::u16string key = cfb::nameKey(name);
    // Elements are matched by the key that nameKey builds, not by the spelling of the name.
    auto it = std::find_if(children.begin(), children.end(), [&](const auto& c) { return c->key == key; });
    if (it == children.end()) return STG_E_FILENOTFOUND;
    if (s_->file->isOpen(it->get())) return STG_E_ACCESSDENIED;
    children.erase(it);
    changed();
    return S_OK;
  }
  HRESULT RenameElement(const char* oldName, const char* newName) override {
    if (HRESULT hr = writableHere(); failed(hr)) return hr;
    if (!oldName || !newName) return STG_E_INVALIDPOINTER;
    if (!cfb::validName(newName)) return STG_E_INVALIDNAME;
    Node* node = this->node().find(oldName);
    if (!node) return STG_E_FILENOTFOUND;
    // Finding the element itself under the new name is fine: it means both spellings share one
    // key, and the rename just changes how the name is written.
    if (Node* other = this->node().find(newName); other && other != node) return STG_E_ACCESSDENIED;
    if (s_->file->isOpen(node)) return STG_E_ACCESSDENIED;
    node->setName(newName);
    changed();
    return S_OK;
  }
  HRESULT SetElementTimes(const char* name, const FILETIME* created, const FILETIME*,
                          const FILETIME* modified) override {
    if (HRESULT hr = writableHere(); failed(hr)) return hr;
    Node* node = name ? this->node().find(name) : &this->node();
    if (!node) return STG_E_FILENOTFOUND;
    if (created) node->created = *created;
    if (modified) node->modified = *modified;
    changed();
    return S_OK;
  }
  HRESULT SetClass(const CLSID& clsid) override {
    if (HRESULT hr = writableHere(); failed(hr)) return hr;
    node().clsid = clsid;
    changed();
    return S_OK;
  }
  HRESULT SetStateBits(DWORD bits, DWORD mask) override {
    if (HRESULT hr = writableHere(); failed(hr)) return hr;
    // Bits outside the mask keep their value. With old bits 0101, mask 0011 and new bits 0010, the
    // result is 0110.
    node().stateBits = (node().stateBits & ~mask) | (bits & mask);
    changed();
    return S_OK;
  }
  HRESULT Stat(STATSTG* status, DWORD flag) override {
    if (HRESULT hr = usable(); failed(hr)) return hr;
    if (!status) return STG_E_INVALIDPOINTER;
    *status = statOf(node(), flag, s_->mode);
    // The root reports an empty name rather than the one stored in its node.
    if (!s_->parent && flag != STATFLAG_NONAME) status->name.clear();
    // Set again here because the record was returned by value and the name may have been cleared;
    // the pointer must refer to the caller's own string.
    status->pwcsName = flag == STATFLAG_NONAME ? nullptr : status->name.c_str();
    return S_OK;
  }

  HRESULT usable() const { return s_->usable(); }
  Node& node() { return s_->node(); }
  void changed() { s_->changed(); }

 private:
  ~StorageImpl() = default;

  template <class T>
  static HRESULT fail(T** out, HRESULT hr) {
    if (out) *out = nullptr;
    return hr;
  }

  HRESULT writableHere() const {
    if (HRESULT hr = usable(); failed(hr)) return hr;
    return writable(s_->mode) ? S_OK : STG_E_ACCESSDENIED;
  }

  // The checks come first, so a refused call leaves the tree as it was. The new node is reported
  // through made and remains owned by the tree; the caller wraps it in a stream or storage object,
  // which then registers it as open.
  HRESULT createElement(const char* name, DWORD mode, cfb::Kind kind, Node*& made) {
    if (HRESULT hr = usable(); failed(hr)) return hr;
    if (!name) return STG_E_INVALIDPOINTER;
    if (HRESULT hr = checkMode(mode); failed(hr)) return hr;
    if (!writable(s_->mode) || !writable(mode)) return STG_E_ACCESSDENIED;
    // New elements must be asked for with exclusive sharing, which matches the rule that an
    // element inside a file is open once at a time.
    if (share(mode) != STGM_SHARE_EXCLUSIVE) return STG_E_INVALIDFLAG;
    if (!cfb::validName(name)) return STG_E_INVALIDNAME;
    auto& children = node().children;
    const std::u16string key = cfb::nameKey(name);
    auto it = std::find_if(children.begin(), children.end(), [&](const auto& c) { return c->key == key; });
    if (it != children.end()) {
      // With STGM_CREATE an existing element is dropped whatever its kind, so a stream can take
      // the place of a storage with its whole contents.
      if (!(mode & STGM_CREATE)) return STG_E_FILEALREADYEXISTS;
      if (s_->file->isOpen(it->get())) return STG_E_ACCESSDENIED;
      children.erase(it);
    }
    auto node = std::make_unique<Node>();
    node->setName(name);
    node->kind = kind;
    // The address is taken before ownership moves into the tree. Moving the pointer does not move
    // the node, so it stays valid.
    made = node.get();
    children.push_back(std::move(node));
    changed();
    return S_OK;
  }

  HRESULT openElement(const char* name, DWORD mode, cfb::Kind kind, Node*& found) {
    if (HRESULT hr = usable(); failed(hr)) return hr;
    if (!name) return STG_E_INVALIDPOINTER;
    if (HRESULT hr = checkMode(mode); failed(hr)) return hr;
    if (mode & STGM_CREATE) return STG_E_INVALIDFLAG;
    // An element cannot have more access than its storage. Reading inside a writable storage is
    // fine, writing inside a read-only one is refused.
    if (writable(mode) && !writable(s_->mode)) return STG_E_ACCESSDENIED;
    Node* node = this->node().find(name);
    // An element of the other kind is reported as not found, so a caller cannot open a storage as
    // a stream.
    if (!node || node->kind != kind) return STG_E_FILENOTFOUND;
    // Elements inside a file are opened one at a time.
    if (s_->file->isOpen(node)) return STG_E_ACCESSDENIED;
    found = node;
    return S_OK;
  }

  // Works through the target's interface, so the target may belong to another file or another
  // implementation. Storages are copied by recursion, and the first error ends the work, leaving
  // what was copied so far in the target.
  static HRESULT copyElement(const Node& from, IStorage* target, const std::string& name) {
    const DWORD mode = STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE;
    if (from.kind == cfb::Kind::stream) {
      IStream* stream = nullptr;
      if (HRESULT hr = target->CreateStream(name.c_str(), mode, 0, 0, &stream); failed(hr)) return hr;
      ULONG written = 0;
      HRESULT hr = stream->Write(from.data.data(), static_cast<ULONG>(from.data.size()), &written);
      stream->Release();
      return hr;
    }
    IStorage* storage = nullptr;
    if (HRESULT hr = target->CreateStorage(name.c_str(), mode, 0, 0, &storage); failed(hr)) return hr;
    HRESULT hr = storage->SetClass(from.clsid);
    for (const auto& child : from.children) {
      if (succeeded(hr)) hr = copyElement(*child, storage, child->name);
    }
    if (succeeded(hr)) hr = storage->SetStateBits(from.stateBits, 0xFFFFFFFF);
    // Commits the inner storage before it is released, so its contents are handed to the target.
    // Whether they become permanent is still up to the target's own commit.
    if (succeeded(hr)) hr = storage->Commit(STGC_DEFAULT);
    storage->Release();
    return hr;
  }

  static STATSTG statOf(const Node& node, DWORD flag, DWORD mode) {
    STATSTG status;
    if (flag != STATFLAG_NONAME) {
      status.name = node.name;
      status.pwcsName = status.name.c_str();
    }
    status.type = node.kind == cfb::Kind::stream ? STGTY_STREAM : STGTY_STORAGE;
    // Storages report size 0; the size of their contents is not added up.
    status.cbSize = node.kind == cfb::Kind::stream ? node.data.size() : 0;
    status.mtime = node.modified;
    status.ctime = node.created;
    status.clsid = node.clsid;
    status.grfStateBits = node.stateBits;
    status.grfMode = mode;
    return status;
  }

  ULONG refs_ = 1;
  // What elements opened below share, and keep while they live: the COM
  // object may go first.
  std::shared_ptr<StorageState> s_;
};

StreamImpl::StreamImpl(std::shared_ptr<StorageState> parent, Node* node, DWORD mode)
    : parent_(std::move(parent)), node_(node), mode_(mode), generation_(parent_->generation) {
  parent_->file->opened(node_);
}

ULONG StreamImpl::Release() {
  ULONG left = --refs_;
  if (left == 0) {
    parent_->file->closed(node_);
    delete this;
  }
  return left;
}

HRESULT StreamImpl::usable() const {
  if (generation_ != parent_->generation) return STG_E_REVERTED;
  return parent_->usable();
}

void StreamImpl::changed() { parent_->changed(); }

HRESULT StreamImpl::Clone(IStream** out) {
  if (HRESULT hr = usable(); failed(hr)) return hr;
  // The constructor counts the node as open once more, which bypasses the one-at-a-time check of
  // OpenStream on purpose. The copy shares the data but moves its position independently.
  auto* copy = new StreamImpl(parent_, node_, mode_);
  copy->position_ = position_;
  *out = copy;
  return S_OK;
}

// The common path for opening and creating: check the mode, lock, then fill the tree, then hand
// out the root. On an early return the shared pointer destroys the Docfile, which gives back the
// locks and its reference to the lock bytes.
HRESULT openOn(ILockBytes* bytes, DWORD mode, bool create, IStorage** out) {
  if (!out) return STG_E_INVALIDPOINTER;
  *out = nullptr;
  if (!bytes) return STG_E_INVALIDPOINTER;
  if (HRESULT hr = checkMode(mode); failed(hr)) return hr;
  if (create && !writable(mode)) return STG_E_INVALIDFLAG;
  auto file = std::make_shared<Docfile>(bytes, mode);
  // Locking precedes Stat and the reading of the file, so that another opener who respects the
  // locks cannot change the content in between.
  if (HRESULT hr = file->lock(); failed(hr)) return hr;
  if (create) {
    STATSTG status;
    if (HRESULT hr = bytes->Stat(&status, STATFLAG_NONAME); failed(hr)) return hr;
    // Empty lock bytes can be used without STGM_CREATE; existing content is replaced when the
    // caller asked for that.
    if (status.cbSize > 0 && !(mode & STGM_CREATE)) return STG_E_FILEALREADYEXISTS;
    file->makeNew();
    // An empty compound file is written at once, in transacted mode too, so what is on disk can be
    // opened even if nothing is committed later.
    if (HRESULT hr = file->flush(); failed(hr)) return hr;
  } else if (HRESULT hr = file->load(); failed(hr)) {
    return hr;
  }
  // STGM_CREATE said how to open; the storage's mode is the rest.
  *out = new StorageImpl(std::move(file), mode & ~STGM_CREATE);
  return S_OK;
}

}  // namespace

HRESULT StgCreateDocfileOnILockBytes(ILockBytes* bytes, DWORD mode, DWORD, IStorage** out) {
  return openOn(bytes, mode, true, out);
}

HRESULT StgOpenStorageOnILockBytes(ILockBytes* bytes, IStorage*, DWORD mode, const char* const*, DWORD,
                                   IStorage** out) {
  // Opening an existing file and creating one exclude each other. The out pointer is cleared here
  // because this return comes before openOn would do it.
  if (mode & STGM_CREATE) {
    if (out) *out = nullptr;
    return STG_E_INVALIDFLAG;
  }
  return openOn(bytes, mode, false, out);
}

HRESULT StgIsStorageILockBytes(ILockBytes* bytes) {
  if (!bytes) return STG_E_INVALIDPOINTER;
  unsigned char head[8] = {};
  ULONG read = 0;
  if (HRESULT hr = bytes->ReadAt(0, head, 8, &read); failed(hr)) return hr;
  static const unsigned char signature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
  // Content shorter than 8 bytes is answered with S_FALSE, not an error; failures are left to a
  // ReadAt that fails. The rest of the file is not examined.
  return read == 8 && std::memcmp(head, signature, 8) == 0 ? S_OK : S_FALSE;
}

HRESULT StgCreateDocfile(const char* name, DWORD mode, DWORD, IStorage** out) {
  if (!out) return STG_E_INVALIDPOINTER;
  *out = nullptr;
  ILockBytes* bytes = nullptr;
  // A null name asks for a temporary file. The lock bytes get the caller's mode unaltered, before
  // STGM_CREATE is added below.
  HRESULT hr = name ? createFileLockBytes(name, mode, true, &bytes) : createTempFileLockBytes(mode, &bytes);
  if (failed(hr)) return hr;
  // STGM_CREATE is added so that content already in the lock bytes is replaced instead of refused.
  hr = StgCreateDocfileOnILockBytes(bytes, mode | STGM_CREATE, 0, out);
  // The open storage holds its own reference, so this one is dropped in both cases; if the call
  // failed, nothing here keeps the lock bytes any longer.
  bytes->Release();
  return hr;
}

HRESULT StgOpenStorage(const char* name, IStorage* priority, DWORD mode, const char* const* exclude, DWORD reserved,
                       IStorage** out) {
  if (!out) return STG_E_INVALIDPOINTER;
  *out = nullptr;
  if (!name) return STG_E_INVALIDNAME;
  ILockBytes* bytes = nullptr;
  if (HRESULT hr = createFileLockBytes(name, mode, false, &bytes); failed(hr)) return hr;
  HRESULT hr = StgOpenStorageOnILockBytes(bytes, priority, mode, exclude, reserved, out);
  // As in StgCreateDocfile, the storage keeps the lock bytes alive from here on.
  bytes->Release();
  return hr;
}
