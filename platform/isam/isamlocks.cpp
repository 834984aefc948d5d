// Open-file-description locks.
#include "platform/isam/detail/isamlocks.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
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

namespace isamlock {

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
