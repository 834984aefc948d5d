// Record and file locks as non-blocking open-file-description byte-range
// locks: they exclude every other open of the lock file, in this process or
// another, and vanish with the process that holds them.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

// One open description of a lock file, owned by one engine instance.
class IsamLockFile {
 public:
  // Opens `path` for reading and writing, creating it (never truncating).
  static std::shared_ptr<IsamLockFile> open(const std::string& path, int& sysIo);
  // A description of its own for the file behind a descriptor someone else holds.
  static std::shared_ptr<IsamLockFile> reopen(int handle, int& sysIo);
  ~IsamLockFile();
  IsamLockFile(const IsamLockFile&) = delete;
  IsamLockFile& operator=(const IsamLockFile&) = delete;

  // 0 when taken, EAGAIN when another holds a conflicting lock, else errno.
  // Each covers `length` bytes from the offset.
  int lock(std::int64_t offset, bool exclusive, std::int64_t length = 1);
  void unlock(std::int64_t offset, std::int64_t length = 1);
  // Whether another description holds any lock there; takes none.
  bool heldElsewhere(std::int64_t offset, std::int64_t length = 1);
  // The file's identity, so two descriptors of one file share one description.
  std::uint64_t device() const { return device_; }
  std::uint64_t inode() const { return inode_; }

 private:
  explicit IsamLockFile(int fd);
  int fd_;
  std::uint64_t device_ = 0;
  std::uint64_t inode_ = 0;
};

// One wait for an exclusive lock that others may be waiting for too, taking
// its turn after those that waited longer (see isamlock::turnRegion).
class IsamTurn {
 public:
  IsamTurn(IsamLockFile& file, std::int64_t lock) : file_(file), lock_(lock) {}
  ~IsamTurn() { leave(); }
  IsamTurn(const IsamTurn&) = delete;
  IsamTurn& operator=(const IsamTurn&) = delete;

  // One try, having waited that long: 0 when the lock is taken (and the
  // wait over), EAGAIN when it is held or another's turn, else errno.
  int take(std::chrono::microseconds waited);
  // Whether, at the last try, none waited longer: the next to pass.
  bool next() const { return next_; }
  // Stops waiting; the lock, if taken, stays.
  void leave();

 private:
  void join();
  void moveTo(int level);
  IsamLockFile& file_;
  std::int64_t lock_;
  bool waiting_ = false;
  int level_ = -1;
  bool next_ = true;
};

// Regions of a lock file. Records of slot s (or of fixed file s) lie at
// (s + 1) << 32 onwards; files without a slot hash their name into the
// upper regions.
namespace isamlock {
constexpr std::int64_t kGate = std::int64_t{1} << 60;
// The locks of one file's records: a byte for each record's id from the base.
constexpr std::int64_t kRecordSpan = std::int64_t{1} << 31;
std::int64_t slotBase(int slot);
std::int64_t hashedBase(std::string_view name);
std::int64_t openRegion(std::string_view name);
// Beside each lock, the byte where those who found it taken say that they
// wait for it (shared locks, one per waiter). Whoever does not wait yet
// leaves the lock to them, so a holder that asks again at once cannot
// starve them: it comes after every waiter it finds.
constexpr std::int64_t waitRegion(std::int64_t lock) { return lock + kRecordSpan; }
// After the byte where they wait, the waiters' turns: each also holds the
// byte of how long it has waited so far (kTurnLevels steps, each about a
// fifth longer than the one before), and only who finds none waiting longer
// tries the lock. Ages are each waiter's own clock, never compared across
// machines; who has waited past the last step takes its chance with the
// others there, so a waiter that stopped cannot hold up the rest for long.
constexpr int kTurnLevels = 56;
constexpr std::int64_t turnRegion(std::int64_t lock) { return waitRegion(lock) + 1; }
// The step of a wait that has lasted that long.
int turnLevel(std::chrono::microseconds waited);
// A write lock through one description must refuse a second one; false where
// byte-range locks don't work (sysIo says why).
bool selfTest(const std::string& path, int& sysIo);
}  // namespace isamlock
