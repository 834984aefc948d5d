// Open-file-description locks.
#include "platform/isam/detail/isamlocks.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <random>

namespace {

// The bytes from the offset, as a lock of that type.
struct flock lockAt(short type, std::int64_t offset, std::int64_t length) {
  struct flock fl {};
  fl.l_type = type;
  fl.l_whence = SEEK_SET;
  fl.l_start = offset;
  fl.l_len = length;
  fl.l_pid = 0;
  return fl;
}

int setLock(int fd, short type, std::int64_t offset, std::int64_t length = 1) {
  struct flock fl = lockAt(type, offset, length);
  if (fcntl(fd, F_OFD_SETLK, &fl) == 0) return 0;
  return (errno == EACCES || errno == EAGAIN) ? EAGAIN : errno;
}

std::uint64_t fnv1a(std::string_view text) {
  std::uint64_t h = 14695981039346656037ull;
  for (unsigned char c : text) {
    h ^= c;
    h *= 1099511628211ull;
  }
  return h;
}

}  // namespace

IsamLockFile::IsamLockFile(int fd) : fd_(fd) {
  struct stat st {};
  if (fstat(fd, &st) == 0) {
    device_ = st.st_dev;
    inode_ = st.st_ino;
  }
}

IsamLockFile::~IsamLockFile() { ::close(fd_); }

std::shared_ptr<IsamLockFile> IsamLockFile::open(const std::string& path, int& sysIo) {
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) {
    sysIo = errno;
    return nullptr;
  }
  return std::shared_ptr<IsamLockFile>(new IsamLockFile(fd));
}

std::shared_ptr<IsamLockFile> IsamLockFile::reopen(int handle, int& sysIo) {
  std::string path = "/proc/self/fd/" + std::to_string(handle);
  int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) {
    sysIo = errno;
    return nullptr;
  }
  return std::shared_ptr<IsamLockFile>(new IsamLockFile(fd));
}

int IsamLockFile::lock(std::int64_t offset, bool exclusive, std::int64_t length) {
  return setLock(fd_, exclusive ? F_WRLCK : F_RDLCK, offset, length);
}

void IsamLockFile::unlock(std::int64_t offset, std::int64_t length) { setLock(fd_, F_UNLCK, offset, length); }

bool IsamLockFile::heldElsewhere(std::int64_t offset, std::int64_t length) {
  struct flock fl = lockAt(F_WRLCK, offset, length);
  // A question that cannot be asked counts as held: nothing is done then.
  if (fcntl(fd_, F_OFD_GETLK, &fl) != 0) return true;
  return fl.l_type != F_UNLCK;
}

void IsamTurn::join() {
  if (waiting_) return;
  // The byte that every version of the engine looks at before it tries
  // the lock: none that comes later passes this one.
  waiting_ = file_.lock(isamlock::waitRegion(lock_), false) == 0;
}

void IsamTurn::moveTo(int level) {
  if (level == level_) return;
  const std::int64_t turns = isamlock::turnRegion(lock_);
  // The new step is held before the old one goes, so the wait is never
  // seen younger than it is.
  if (file_.lock(turns + level, false) != 0) return;
  if (level_ >= 0) file_.unlock(turns + level_);
  level_ = level;
}

void IsamTurn::leave() {
  if (level_ >= 0) file_.unlock(isamlock::turnRegion(lock_) + level_);
  if (waiting_) file_.unlock(isamlock::waitRegion(lock_));
  level_ = -1;
  waiting_ = false;
}

int IsamTurn::take(std::chrono::microseconds waited) {
  if (!waiting_ && file_.heldElsewhere(isamlock::waitRegion(lock_))) {
    // Others wait already: this one comes after them.
    join();
    moveTo(isamlock::turnLevel(waited));
    next_ = false;
    return EAGAIN;
  }
  if (waiting_) {
    int level = isamlock::turnLevel(waited);
    moveTo(level);
    const int above = isamlock::kTurnLevels - 1 - level_;
    next_ = level_ < 0 || above <= 0 || !file_.heldElsewhere(isamlock::turnRegion(lock_) + level_ + 1, above);
    if (!next_) return EAGAIN;
  }
  int rc = file_.lock(lock_, true);
  if (rc == 0) {
    leave();
  } else if (rc == EAGAIN && !waiting_) {
    join();
    moveTo(isamlock::turnLevel(waited));
  }
  return rc;
}

namespace isamlock {

int turnLevel(std::chrono::microseconds waited) {
  // Four steps to each doubling from a tenth of a millisecond: waits that
  // began a turn apart differ by a step or more.
  double units = static_cast<double>(waited.count()) / 100.0;
  if (units < 1.0) return 0;
  int level = 1 + static_cast<int>(4.0 * std::log2(units));
  return std::min(level, kTurnLevels - 1);
}

std::int64_t slotBase(int slot) { return (std::int64_t{slot} + 1) << 32; }

std::int64_t hashedBase(std::string_view name) {
  return (std::int64_t{1} << 61) + static_cast<std::int64_t>((fnv1a(name) & 0x1FFFFFFF) << 32);
}

std::int64_t openRegion(std::string_view name) {
  return (std::int64_t{1} << 62) + static_cast<std::int64_t>(fnv1a(name) & ((std::uint64_t{1} << 61) - 1));
}

bool selfTest(const std::string& path, int& sysIo) {
  int a = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  int b = a < 0 ? -1 : ::open(path.c_str(), O_RDWR | O_CLOEXEC);
  bool works = false;
  if (a < 0 || b < 0) {
    sysIo = errno;
  } else {
    // A region of its own, so instances testing at once don't see each other.
    std::random_device random;
    for (int attempt = 0; attempt < 4 && !works; ++attempt) {
      std::int64_t offset = kGate + 1 + (std::int64_t{random()} & 0xFFFFFFF);
      int first = setLock(a, F_WRLCK, offset);
      if (first == EAGAIN) continue;  // another instance's test region
      if (first != 0) {
        sysIo = first;
        break;
      }
      int second = setLock(b, F_WRLCK, offset);
      works = second == EAGAIN;
      if (second == 0) setLock(b, F_UNLCK, offset);
      sysIo = works ? 0 : second;
      setLock(a, F_UNLCK, offset);
      if (!works) break;
    }
  }
  if (b >= 0) ::close(b);
  if (a >= 0) ::close(a);
  return works;
}

}  // namespace isamlock
