// Lock bytes over a file descriptor and over memory.
#include "platform/ole2/detail/olelockbytes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

namespace {

// The offsets this layer hands to lock bytes stay below 2^63, so they fit
// the system's signed offsets.
constexpr std::uint64_t kMaxOffset = std::uint64_t{1} << 62;

// FILETIME counts 100-nanosecond ticks from 1601, timespec seconds from 1970, so the seconds are
// shifted by the gap between the two before scaling. For 1 s and 250 ns after the 1970 epoch: (1 +
// 11644473600) * 10000000 + 2 = 116444736010000002; the 50 ns left over are dropped.
FILETIME fileTimeOf(const timespec& t) {
  std::uint64_t ticks = (static_cast<std::uint64_t>(t.tv_sec) + 11644473600ull) * 10000000ull +
                        static_cast<std::uint64_t>(t.tv_nsec) / 100;
  // The low half goes first; the cast cuts off the upper 32 bits, which the shift then supplies.
  return {static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
}

// Reference counting shared by both kinds of lock bytes. An object starts with one reference, its
// creator's, and the protected destructor leaves Release as the way to end it.
class LockBytesBase : public ILockBytes {
 public:
  HRESULT QueryInterface(const IID& iid, void** out) override {
    return queryOnly(static_cast<ILockBytes*>(this), IID_ILockBytes, iid, out);
  }
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override {
    // The count is copied out first, since refs_ is gone once the object has deleted itself.
    ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
  }

 protected:
  virtual ~LockBytesBase() = default;
  ULONG refs_ = 1;
};

// Owns the descriptor: it is closed with the last reference. The low two bits of the mode decide
// whether writes are let through, whatever the descriptor itself allows.
class FileLockBytes final : public LockBytesBase {
 public:
  FileLockBytes(int fd, std::string name, DWORD mode) : fd_(fd), name_(std::move(name)), mode_(mode) {}

  HRESULT ReadAt(std::uint64_t offset, void* buffer, ULONG count, ULONG* read) override {
    if (read) *read = 0;
    if (offset > kMaxOffset) return STG_E_READFAULT;
    ULONG done = 0;
    // pread may return less than asked, so the loop goes on until the count is met or the file
    // ends. Reaching the end is no error: reading 100 bytes at offset 60 of an 80-byte file gives
    // S_OK with 20 read.
    while (done < count) {
      ssize_t n = pread(fd_, static_cast<char*>(buffer) + done, count - done, static_cast<off_t>(offset + done));
      // A signal that interrupts the call before any byte moved is no failure; the same piece is
      // asked for again.
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return STG_E_READFAULT;
      if (n == 0) break;
      done += static_cast<ULONG>(n);
    }
    if (read) *read = done;
    return S_OK;
  }
  HRESULT WriteAt(std::uint64_t offset, const void* buffer, ULONG count, ULONG* written) override {
    if (written) *written = 0;
    // Checked here because the descriptor is usually open for writing even when the mode is
    // read-only.
    if ((mode_ & 3) == STGM_READ) return STG_E_ACCESSDENIED;
    if (offset > kMaxOffset) return STG_E_WRITEFAULT;
    ULONG done = 0;
    while (done < count) {
      ssize_t n = pwrite(fd_, static_cast<const char*>(buffer) + done, count - done, static_cast<off_t>(offset + done));
      if (n < 0 && errno == EINTR) continue;
      // A full disk is told apart from other failures. Pieces written before the failure stay in
      // the file, while the caller's count remains 0.
      if (n <= 0) return errno == ENOSPC ? STG_E_MEDIUMFULL : STG_E_WRITEFAULT;
      done += static_cast<ULONG>(n);
    }
    if (written) *written = done;
    return S_OK;
  }
  HRESULT Flush() override { return fdatasync(fd_) == 0 ? S_OK : STG_E_WRITEFAULT; }
  HRESULT SetSize(std::uint64_t size) override {
    if ((mode_ & 3) == STGM_READ) return STG_E_ACCESSDENIED;
    if (size > kMaxOffset) return STG_E_MEDIUMFULL;
    // ftruncate both cuts and extends; an extended file reads as zeros in the new part.
    return ftruncate(fd_, static_cast<off_t>(size)) == 0 ? S_OK : STG_E_MEDIUMFULL;
  }
  HRESULT LockRegion(std::uint64_t offset, std::uint64_t count, DWORD type) override {
    return lock(offset, count, type, F_WRLCK);
  }
  HRESULT UnlockRegion(std::uint64_t offset, std::uint64_t count, DWORD type) override {
    return lock(offset, count, type, F_UNLCK);
  }
  // Size and times come from the descriptor, so they hold even if the file was renamed since it
  // was opened; the name is the one it was opened with.
  HRESULT Stat(STATSTG* status, DWORD flag) override {
    struct stat info {};
    if (fstat(fd_, &info) != 0) return E_FAIL;
    *status = STATSTG{};
    if (flag != STATFLAG_NONAME) {
      status->name = name_;
      // Points into the name held by this same status, so it is valid only while that status lives
      // and its name is unchanged.
      status->pwcsName = status->name.c_str();
    }
    status->type = STGTY_LOCKBYTES;
    status->cbSize = static_cast<std::uint64_t>(info.st_size);
    status->mtime = fileTimeOf(info.st_mtim);
    status->ctime = fileTimeOf(info.st_ctim);
    status->atime = fileTimeOf(info.st_atim);
    status->grfMode = mode_;
    status->grfLocksSupported = LOCK_EXCLUSIVE;
    return S_OK;
  }
  const std::string& name() const { return name_; }

 private:
  ~FileLockBytes() override {
    ::close(fd_);
    // The name is removed only now, so a temporary file can be found by its path as long as a
    // reference is held.
    if (mode_ & STGM_DELETEONRELEASE) ::unlink(name_.c_str());
  }

  HRESULT lock(std::uint64_t offset, std::uint64_t count, DWORD type, short how) {
    // A count of 0 is refused because fcntl takes a zero length to mean everything up to the end
    // of the file and beyond.
    if (type != LOCK_EXCLUSIVE || count == 0 || offset > kMaxOffset || count > kMaxOffset) return STG_E_LOCKVIOLATION;
    struct flock region {};
    region.l_type = how;
    region.l_whence = SEEK_SET;
    region.l_start = static_cast<off_t>(offset);
    region.l_len = static_cast<off_t>(count);
    // An open-file-description lock belongs to this open of the file, not to the process: two
    // objects on one file exclude each other even within the program, and closing one does not
    // drop the other's locks. The call does not wait; a region held elsewhere fails at once. The
    // zeroed struct matters, as l_pid must be 0 here.
    return fcntl(fd_, F_OFD_SETLK, &region) == 0 ? S_OK : STG_E_LOCKVIOLATION;
  }

  int fd_;
  std::string name_;
  DWORD mode_;
};

class MemoryLockBytes final : public LockBytesBase {
 public:
  HRESULT ReadAt(std::uint64_t offset, void* buffer, ULONG count, ULONG* read) override {
    if (read) *read = 0;
    if (offset >= bytes_.size()) return S_OK;
    // Cut to what is there: with 10 bytes held, a read of 8 at offset 6 yields 4.
    ULONG n = static_cast<ULONG>(std::min<std::uint64_t>(count, bytes_.size() - offset));
    std::memcpy(buffer, bytes_.data() + offset, n);
    if (read) *read = n;
    return S_OK;
  }
  HRESULT WriteAt(std::uint64_t offset, const void* buffer, ULONG count, ULONG* written) override {
    if (written) *written = 0;
    // The offset is tested alone first, so that the sum in the second test cannot wrap around.
    if (offset > 0x7FFFFFFF || offset + count > 0x7FFFFFFF) return STG_E_MEDIUMFULL;
    // A write past the end fills the gap with zeros: 4 bytes at offset 16 of a 10-byte block make
    // it 20 long, with bytes 10 to 15 zero.
    if (offset + count > bytes_.size()) bytes_.resize(static_cast<std::size_t>(offset + count), '\0');
    std::memcpy(bytes_.data() + offset, buffer, count);
    if (written) *written = count;
    return S_OK;
  }
  HRESULT Flush() override { return S_OK; }
  HRESULT SetSize(std::uint64_t size) override {
    if (size > 0x7FFFFFFF) return STG_E_MEDIUMFULL;
    bytes_.resize(static_cast<std::size_t>(size), '\0');
    return S_OK;
  }
  // Memory is nobody else's: there is nothing to lock against.
  HRESULT LockRegion(std::uint64_t, std::uint64_t, DWORD) override { return STG_E_INVALIDFUNCTION; }
  HRESULT UnlockRegion(std::uint64_t, std::uint64_t, DWORD) override { return STG_E_INVALIDFUNCTION; }
  HRESULT Stat(STATSTG* status, DWORD) override {
    *status = STATSTG{};
    status->type = STGTY_LOCKBYTES;
    status->cbSize = bytes_.size();
    status->grfMode = STGM_READWRITE | STGM_SHARE_EXCLUSIVE;
    return S_OK;
  }
  const std::string& bytes() const { return bytes_; }

 private:
  std::string bytes_;
};

// Readers open for writing too where they may: a lock that excludes needs
// a descriptor that can write. The mode still refuses their writes.
int openFlags(bool create, DWORD mode) {
  int flags = O_RDWR | O_CLOEXEC;
  // Creating either empties an existing file (STGM_CREATE) or insists that there is none, in which
  // case open fails with EEXIST.
  if (create) flags |= O_CREAT | ((mode & STGM_CREATE) ? O_TRUNC : O_EXCL);
  return flags;
}

}  // namespace

HRESULT createFileLockBytes(const char* name, DWORD mode, bool create, ILockBytes** out) {
  *out = nullptr;
  int fd = ::open(name, openFlags(create, mode), 0600);
  // A file the user may only read is opened again read-only, if reading is all that was asked.
  // Such a descriptor cannot take a write lock.
  if (fd < 0 && errno == EACCES && !create && (mode & 3) == STGM_READ) fd = ::open(name, O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    if (errno == EEXIST) return STG_E_FILEALREADYEXISTS;
    if (errno == ENOENT) return STG_E_FILENOTFOUND;
    return STG_E_ACCESSDENIED;
  }
  *out = new FileLockBytes(fd, name, mode);
  return S_OK;
}

HRESULT createTempFileLockBytes(DWORD mode, ILockBytes** out) {
  *out = nullptr;
  // The file gets a made-up name, so without deletion on release it would be left behind on disk.
  if (!(mode & STGM_DELETEONRELEASE)) return STG_E_INVALIDFLAG;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  std::string dir = runtime && *runtime ? runtime : "";
  struct stat info {};
  // The runtime directory is used only if it exists and is a directory; otherwise TMPDIR, and /tmp
  // when that is unset or empty.
  if (dir.empty() || stat(dir.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
    const char* tmp = std::getenv("TMPDIR");
    dir = tmp && *tmp ? tmp : "/tmp";
  }
  std::string pattern = dir + "/konferra-ole-XXXXXX";
  // mkostemp writes the chosen name over the X's, so it needs a writable, NUL-ended copy; the name
  // is read back from it below.
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  int fd = mkostemp(name.data(), O_CLOEXEC);  // mode 0600
  if (fd < 0) return STG_E_ACCESSDENIED;
  *out = new FileLockBytes(fd, name.data(), mode | STGM_READWRITE);
  return S_OK;
}

// Empty for null and for lock bytes that are not over a file.
std::string fileLockBytesName(ILockBytes* bytes) {
  auto* file = dynamic_cast<FileLockBytes*>(bytes);
  return file ? file->name() : std::string();
}

HRESULT CreateILockBytesOnMemory(ILockBytes** out) {
  if (!out) return STG_E_INVALIDPOINTER;
  *out = new MemoryLockBytes;
  return S_OK;
}

// A copy of the whole block, empty for null or for lock bytes of another kind; later writes do not
// show in it.
std::string memoryLockBytesContents(ILockBytes* bytes) {
  auto* memory = dynamic_cast<MemoryLockBytes*>(bytes);
  return memory ? memory->bytes() : std::string();
}
