// The engine's SQLite file layer over the system's own.
//
// SQLite rolls a file back from a journal left behind by a dead writer at
// the file's next use, and trusts what it can read of the journal: one cut
// short or changed since leaves the file rolled back in part. This layer
// notes such files, so that the engine checks them whole before use.
//
// The system layer syncs a journal's directory at the journal's first sync
// whenever it made the file, so that the file's name is durable before any
// page of the database is overwritten. This layer makes journals itself
// and keeps, per directory, when its last sync began: a journal made
// before that needs no sync of its own. Everything else, and every file
// other than a journal, is the system layer's, untouched.
#include "platform/isam/detail/sqlitevfs.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>
#include <new>
#include <set>
#include <string>
#include <string_view>

namespace {

constexpr char kName[] = "konferra";

sqlite3_vfs* gSystem = nullptr;
sqlite3_vfs gVfs{};

// Opens and deletes go to whatever layer is the default at the time, so a
// layer put in front of the system's later still sees them; one whose
// files would not fit is passed over.
sqlite3_vfs* below() {
  sqlite3_vfs* now = sqlite3_vfs_find(nullptr);
  return now && now != &gVfs && now->szOsFile <= gSystem->szOsFile ? now : gSystem;
}

std::mutex gMutex;
std::uint64_t gTick = 0;
// Per directory, the tick at which its latest finished sync began.
std::map<std::string, std::uint64_t> gSynced;
std::uint64_t gDirectorySyncs = 0;
std::set<std::string> gLeftBehind;
std::atomic<bool> gAnyLeftBehind{false};

void noteLeft(std::string file) {
  std::lock_guard<std::mutex> hold(gMutex);
  gLeftBehind.insert(std::move(file));
  gAnyLeftBehind.store(true, std::memory_order_release);
}

std::string directoryOf(std::string_view path) {
  std::size_t slash = path.rfind('/');
  if (slash == std::string_view::npos) return ".";
  return slash == 0 ? "/" : std::string(path.substr(0, slash));
}

std::uint64_t nextTick() {
  std::lock_guard<std::mutex> hold(gMutex);
  return ++gTick;
}

bool syncedSince(const std::string& directory, std::uint64_t tick) {
  std::lock_guard<std::mutex> hold(gMutex);
  auto it = gSynced.find(directory);
  return it != gSynced.end() && it->second > tick;
}

void noteSynced(const std::string& directory, std::uint64_t begun) {
  std::lock_guard<std::mutex> hold(gMutex);
  std::uint64_t& at = gSynced[directory];
  at = std::max(at, begun);
  ++gDirectorySyncs;
}

// A journal or super-journal made here, over the system layer's file.
struct Journal {
  sqlite3_file base;
  std::string directory;
  std::uint64_t madeAt = 0;
  bool dirPending = true;
};

constexpr std::size_t kSystemAt = (sizeof(Journal) + 15) / 16 * 16;

sqlite3_file* systemFile(sqlite3_file* file) {
  return reinterpret_cast<sqlite3_file*>(reinterpret_cast<char*>(file) + kSystemAt);
}
Journal* journal(sqlite3_file* file) { return reinterpret_cast<Journal*>(file); }

int jClose(sqlite3_file* file) {
  sqlite3_file* sys = systemFile(file);
  int rc = sys->pMethods ? sys->pMethods->xClose(sys) : SQLITE_OK;
  journal(file)->~Journal();
  file->pMethods = nullptr;
  return rc;
}
int jRead(sqlite3_file* f, void* b, int n, sqlite3_int64 at) {
  return systemFile(f)->pMethods->xRead(systemFile(f), b, n, at);
}
int jWrite(sqlite3_file* f, const void* b, int n, sqlite3_int64 at) {
  return systemFile(f)->pMethods->xWrite(systemFile(f), b, n, at);
}
int jTruncate(sqlite3_file* f, sqlite3_int64 size) { return systemFile(f)->pMethods->xTruncate(systemFile(f), size); }
int jFileSize(sqlite3_file* f, sqlite3_int64* size) { return systemFile(f)->pMethods->xFileSize(systemFile(f), size); }
int jLock(sqlite3_file* f, int level) { return systemFile(f)->pMethods->xLock(systemFile(f), level); }
int jUnlock(sqlite3_file* f, int level) { return systemFile(f)->pMethods->xUnlock(systemFile(f), level); }
int jCheckReserved(sqlite3_file* f, int* out) {
  return systemFile(f)->pMethods->xCheckReservedLock(systemFile(f), out);
}
int jFileControl(sqlite3_file* f, int op, void* arg) {
  return systemFile(f)->pMethods->xFileControl(systemFile(f), op, arg);
}
int jSectorSize(sqlite3_file* f) { return systemFile(f)->pMethods->xSectorSize(systemFile(f)); }
int jDevice(sqlite3_file* f) { return systemFile(f)->pMethods->xDeviceCharacteristics(systemFile(f)); }

int jSync(sqlite3_file* file, int flags) {
  sqlite3_file* sys = systemFile(file);
  int rc = sys->pMethods->xSync(sys, flags);
  Journal& j = *journal(file);
  if (rc != SQLITE_OK || !j.dirPending) return rc;
  j.dirPending = false;
  if (syncedSince(j.directory, j.madeAt)) return SQLITE_OK;
  std::uint64_t begun = nextTick();
  // As the system layer does, a directory that cannot be opened or synced
  // does not fail the sync; it is only not taken as synced.
  int dir = ::open(j.directory.c_str(), O_RDONLY | O_CLOEXEC);
  if (dir < 0) return SQLITE_OK;
  bool synced = ::fdatasync(dir) == 0;
  ::close(dir);
  if (synced) noteSynced(j.directory, begun);
  return SQLITE_OK;
}

const sqlite3_io_methods kJournalMethods = {1,         jClose,  jRead,   jWrite,         jTruncate,    jSync,
                                            jFileSize, jLock,   jUnlock, jCheckReserved, jFileControl, jSectorSize,
                                            jDevice,   nullptr, nullptr, nullptr,        nullptr,      nullptr,
                                            nullptr};

int vOpen(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags, int* outFlags) {
  bool journalMade = name && (flags & (SQLITE_OPEN_MAIN_JOURNAL | SQLITE_OPEN_SUPER_JOURNAL)) &&
                     (flags & SQLITE_OPEN_CREATE) && (flags & SQLITE_OPEN_READWRITE) &&
                     !(flags & SQLITE_OPEN_DELETEONCLOSE);
  // A journal opened without being made is one found left behind: SQLite
  // opens it so only to see whether it is hot and to roll its file back.
  constexpr std::string_view kJournalEnd = "-journal";
  if (name && (flags & SQLITE_OPEN_MAIN_JOURNAL) && !(flags & SQLITE_OPEN_CREATE)) {
    std::string_view journalName(name);
    if (journalName.size() > kJournalEnd.size() && journalName.ends_with(kJournalEnd))
      noteLeft(std::string(journalName.substr(0, journalName.size() - kJournalEnd.size())));
  }
  sqlite3_vfs* layer = below();
  if (!journalMade) return layer->xOpen(layer, name, file, flags, outFlags);
  std::uint64_t madeAt = nextTick();
  bool alone = (flags & SQLITE_OPEN_EXCLUSIVE) != 0;
  // The system layer still gives the file its database's permissions and
  // owner when it opens it: it does so for any empty journal.
  int fd = ::open(name, O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC | (alone ? O_EXCL : 0), 0644);
  // Whatever this layer cannot make, the system layer tries as ever.
  if (fd < 0) return layer->xOpen(layer, name, file, flags, outFlags);
  ::close(fd);
  auto* j = new (file) Journal();
  j->directory = directoryOf(name);
  j->madeAt = madeAt;
  sqlite3_file* sys = systemFile(file);
  sys->pMethods = nullptr;
  int rc = layer->xOpen(layer, name, sys, flags & ~(SQLITE_OPEN_CREATE | SQLITE_OPEN_EXCLUSIVE), outFlags);
  if (rc != SQLITE_OK) {
    if (sys->pMethods) sys->pMethods->xClose(sys);
    j->~Journal();
    file->pMethods = nullptr;
    if (alone) ::unlink(name);
    return rc;
  }
  file->pMethods = &kJournalMethods;
  return SQLITE_OK;
}

int vDelete(sqlite3_vfs*, const char* name, int syncDir) {
  std::uint64_t begun = nextTick();
  sqlite3_vfs* layer = below();
  int rc = layer->xDelete(layer, name, syncDir);
  if (rc == SQLITE_OK && syncDir) noteSynced(directoryOf(name), begun);
  return rc;
}

int vAccess(sqlite3_vfs*, const char* name, int flags, int* out) { return gSystem->xAccess(gSystem, name, flags, out); }
int vFullPathname(sqlite3_vfs*, const char* name, int n, char* out) {
  return gSystem->xFullPathname(gSystem, name, n, out);
}
void* vDlOpen(sqlite3_vfs*, const char* name) { return gSystem->xDlOpen(gSystem, name); }
void vDlError(sqlite3_vfs*, int n, char* out) { gSystem->xDlError(gSystem, n, out); }
void (*vDlSym(sqlite3_vfs*, void* handle, const char* symbol))(void) {
  return gSystem->xDlSym(gSystem, handle, symbol);
}
void vDlClose(sqlite3_vfs*, void* handle) { gSystem->xDlClose(gSystem, handle); }
int vRandomness(sqlite3_vfs*, int n, char* out) { return gSystem->xRandomness(gSystem, n, out); }
int vSleep(sqlite3_vfs*, int micro) { return gSystem->xSleep(gSystem, micro); }
int vCurrentTime(sqlite3_vfs*, double* out) { return gSystem->xCurrentTime(gSystem, out); }
int vGetLastError(sqlite3_vfs*, int n, char* out) { return gSystem->xGetLastError(gSystem, n, out); }
int vCurrentTimeInt64(sqlite3_vfs*, sqlite3_int64* out) { return gSystem->xCurrentTimeInt64(gSystem, out); }

bool registerLayer() {
  gSystem = sqlite3_vfs_find(nullptr);
  if (!gSystem || gSystem->iVersion < 2 || !gSystem->xCurrentTimeInt64) return false;
  gVfs.iVersion = 2;
  gVfs.szOsFile = static_cast<int>(std::max<std::size_t>(kSystemAt + gSystem->szOsFile, gSystem->szOsFile));
  gVfs.mxPathname = gSystem->mxPathname;
  gVfs.zName = kName;
  gVfs.xOpen = vOpen;
  gVfs.xDelete = vDelete;
  gVfs.xAccess = vAccess;
  gVfs.xFullPathname = vFullPathname;
  gVfs.xDlOpen = vDlOpen;
  gVfs.xDlError = vDlError;
  gVfs.xDlSym = vDlSym;
  gVfs.xDlClose = vDlClose;
  gVfs.xRandomness = vRandomness;
  gVfs.xSleep = vSleep;
  gVfs.xCurrentTime = vCurrentTime;
  gVfs.xGetLastError = vGetLastError;
  gVfs.xCurrentTimeInt64 = vCurrentTimeInt64;
  return sqlite3_vfs_register(&gVfs, 0) == SQLITE_OK;
}

}  // namespace

namespace sqlitevfs {

const char* name() {
  static const bool registered = registerLayer();
  return registered ? kName : nullptr;
}

std::uint64_t directorySyncs() {
  std::lock_guard<std::mutex> hold(gMutex);
  return gDirectorySyncs;
}

bool anyLeftBehind() { return gAnyLeftBehind.load(std::memory_order_acquire); }

bool takeLeftBehind(const std::string& file) {
  std::lock_guard<std::mutex> hold(gMutex);
  bool noted = gLeftBehind.erase(file) > 0;
  gAnyLeftBehind.store(!gLeftBehind.empty(), std::memory_order_release);
  return noted;
}

void noteLeftBehind(const std::string& file) { noteLeft(file); }

}  // namespace sqlitevfs
