// The state of one SQLite engine instance and the steps the engine's calls
// are made of: looking up files, opens and record locks, routing a call to
// its connection inside or outside a batch, reading and writing rows.
#include "platform/isam/detail/sqliteinstance.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <limits>

#include "platform/isam/detail/isamsql.h"

using namespace sqliteinstance;

namespace {

bool ordinaryAnswer(int error) {
  return error == kIsamOk || error == kIsamNotFound || error == kIsamDuplicateKey || error == kIsamLocked ||
         error == kIsamBeyondEnd || error == kIsamNoCurrent;
}

}  // namespace

namespace sqliteinstance {

std::string diskName(std::string_view name) {
  std::string out(name);
  std::size_t slash = out.rfind('/');
  for (std::size_t i = slash == std::string::npos ? 0 : slash + 1; i < out.size(); ++i)
    if (out[i] >= 'a' && out[i] <= 'z') out[i] = static_cast<char>(out[i] - 'a' + 'A');
  return out;
}

std::size_t copyOut(std::span<char> buffer, std::string_view bytes) {
  std::size_t n = std::min(buffer.size(), bytes.size());
  if (n) std::memcpy(buffer.data(), bytes.data(), n);
  return n;
}

}  // namespace sqliteinstance

// --- a data file ---------------------------------------------------------------

SqliteEngine::DataFile::DataFile() = default;

SqliteEngine::DataFile::~DataFile() {
  own.reset();
  if (db && !sharedDb) sqlite3_close_v2(db);
}

bool SqliteEngine::DataFile::idFits(std::int64_t id) const {
  return !shared || (id >= 0 && id <= std::int64_t{0xFFFFFFFF});
}

bool SqliteEngine::DataFile::fixed() const { return layout.kind == IsamFileLayout::kFixed; }

bool SqliteEngine::DataFile::isPosition(std::int32_t position) const {
  return position > 0 && (!fixed() || position % layout.recordLength == 0);
}

std::int64_t SqliteEngine::DataFile::idAt(std::int32_t position) const {
  return fixed() ? std::int64_t{position} / layout.recordLength - 1 : position;
}

bool SqliteEngine::DataFile::hasPosition(std::int64_t id) const {
  std::int64_t most = std::numeric_limits<std::int32_t>::max();
  return id >= 0 && id <= (fixed() ? most / layout.recordLength - 1 : most);
}

std::int32_t SqliteEngine::DataFile::positionOf(std::int64_t id) const {
  return static_cast<std::int32_t>(fixed() ? (id + 1) * layout.recordLength : id);
}

bool SqliteEngine::DataFile::changeCounter(std::uint32_t& counter) const {
  return sqlitefile::changeCounter(pages, counter);
}

void SqliteEngine::DataFile::forgetOpen() {
  number = -1;
  listed = false;
  hasCurrent = false;
  currentId = 0;
  currentBody.clear();
  cursors.clear();
  physical = KeyCursor{};
  serialFromAdd = false;
  lastSerial = 0;
  reserved = 0;
  forgetBatchSerial();
}

void SqliteEngine::DataFile::forgetBatchSerial() {
  batchSerialRead = false;
  batchSerialChanged = false;
  batchSerial = 0;
}

// --- an instance -----------------------------------------------------------------

SqliteEngine::Inst::Inst() = default;

SqliteEngine::Inst::~Inst() {
  files.clear();
  parked.clear();
  for (auto& [path, a] : batch.attached) a.sql.clear();
  if (batch.db && !batch.sharedDb) sqlite3_close_v2(batch.db);
  closeRecords();
  if (dirFd >= 0) ::close(dirFd);
}

int SqliteEngine::Inst::fail(int error, int file, int sysIo, std::string detail) {
  report.error = error;
  report.countError = error;
  report.file = file;
  report.sysIo = sysIo;
  report.detail = std::move(detail);
  report.name.clear();
  return error;
}

int SqliteEngine::Inst::failDamaged(sqlite3* db, int file) {
  std::string damaged, verdict;
  if (!sqlitefile::damagedFile(db, damaged, verdict)) return 0;
  fail(kIsamFileOpenFailed, file, 0, damaged + ": damaged, not rolled back whole from its journal (" + verdict + ")");
  std::size_t slash = damaged.rfind('/');
  report.name = slash == std::string::npos ? damaged : damaged.substr(slash + 1);
  return kIsamFileOpenFailed;
}

int SqliteEngine::Inst::sqlFail(sqlite3* db, int rc, int file) {
  if ((rc & 0xFF) == SQLITE_CORRUPT)
    if (int error = failDamaged(db, file)) return error;
  int error;
  switch (rc & 0xFF) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
      error = kIsamBusy;
      break;
    case SQLITE_CONSTRAINT:
      error = kIsamDuplicateKey;
      break;
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
      error = kIsamFileOpenFailed;
      break;
    case SQLITE_IOERR:
    case SQLITE_CANTOPEN:
    case SQLITE_READONLY:
    case SQLITE_PROTOCOL:
      error = kIsamReadFailed;
      break;
    default:
      error = kIsamWriteFailed;
      break;
  }
  if (directoryGone()) error = kIsamReadFailed;
  return fail(error, file, db ? sqlite3_system_errno(db) : 0, db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
}

void SqliteEngine::Inst::clear() {
  report.error = 0;
  report.file = -1;
  report.sysIo = 0;
  report.countError = 0;
  report.detail.clear();
  report.name.clear();
}

bool SqliteEngine::Inst::directoryGone() const {
  struct stat st {};
  return dirFd >= 0 && (fstat(dirFd, &st) != 0 || st.st_nlink == 0);
}

std::string SqliteEngine::Inst::resolve(std::string_view name) const {
  std::string n = diskName(name);
  return !n.empty() && n.front() == '/' ? n : dir + "/" + n;
}

std::string SqliteEngine::Inst::recordsPrefix(const std::string& path) const {
  // Only files of the database's own directory, by names that need no
  // quoting as part of a table's name.
  if (records.empty() || path.size() <= dir.size() + 1 || path.compare(0, dir.size(), dir) != 0 ||
      path[dir.size()] != '/')
    return {};
  std::string name = path.substr(dir.size() + 1);
  if (name.find_first_of("/\"'") != std::string::npos) return {};
  return name + "/";
}

int SqliteEngine::Inst::openRecords(int file) {
  if (recordsDb) return 0;
  int rc = sqlitefile::open(records, recordsDb);
  if (rc != SQLITE_OK) {
    int error = (rc & 0xFF) == SQLITE_CORRUPT ? failDamaged(recordsDb, file) : 0;
    if (!error)
      error = fail((rc & 0xFF) == SQLITE_BUSY ? kIsamBusy : kIsamFileOpenFailed, file,
                   recordsDb ? sqlite3_system_errno(recordsDb) : 0,
                   records + ": " + (recordsDb ? sqlite3_errmsg(recordsDb) : sqlite3_errstr(rc)));
    closeRecords();
    return error;
  }
  recordsPages = sqlitefile::mappedPages(recordsDb, records);
  // This one connection stands for what were a connection (and a page
  // cache) per data file, so its cache is as large as several of theirs.
  sqlitefile::exec(recordsDb, isamsql::kRecordsCache);
  // Where its first pages can be mapped (a disk of this machine), reads
  // of the records file come from the mapping too, not through copies.
  if (recordsPages) sqlitefile::exec(recordsDb, isamsql::kMapRecords);
  return 0;
}

int SqliteEngine::Inst::recordsBusy(int file) {
  auto a = batch.attached.find(records);
  if (batch.inTxn && (batch.sharedDb || (a != batch.attached.end() && a->second.touched)))
    return fail(kIsamBadBatch, file, 0, "inside a batch that writes the records file");
  return 0;
}

void SqliteEngine::Inst::closeRecords() {
  if (recordsDb) sqlite3_close_v2(recordsDb);
  recordsDb = nullptr;
  recordsPages = nullptr;
}

SqliteEngine::DataFile* SqliteEngine::Inst::lookup(int number, Wanted wanted, int& key, bool serialCall) {
  clear();
  bool known = number >= 0 && number < static_cast<int>(byNumber.size()) && byNumber[number];
  if (!known || (wanted == Wanted::kDataFile && keyOf[number] >= 0) || (wanted == Wanted::kKey && keyOf[number] < 0)) {
    fail(kIsamBadFileNumber, number);
    return nullptr;
  }
  DataFile* f = byNumber[number];
  if (!serialCall) f->serialFromAdd = false;
  key = keyOf[number];
  return f;
}

int SqliteEngine::Inst::ensureEngineLock() {
  if (engineLock) return 0;
  int sysIo = 0;
  engineLock = IsamLockFile::open(dir + "/" + kEngineLockName, sysIo);
  return engineLock ? 0 : fail(kIsamLocksUnsupported, -1, sysIo, "engine lock file");
}

// --- shared and exclusive opens ------------------------------------------
int SqliteEngine::Inst::acquireOpen(const std::string& path, bool exclusive, int file) {
  if (int rc = ensureEngineLock()) return rc;
  OpenRef& ref = openRefs[path];
  if (ref.count > 0) {
    if (exclusive || ref.exclusive) return fail(kIsamFileLocked, file, 0, "open here already");
    ++ref.count;
    return 0;
  }
  if (int rc = engineLock->lock(isamlock::openRegion(path), exclusive)) {
    openRefs.erase(path);
    return fail(kIsamFileLocked, file, rc == EAGAIN ? 0 : rc, "open elsewhere");
  }
  ref.count = 1;
  ref.exclusive = exclusive;
  return 0;
}

void SqliteEngine::Inst::releaseOpen(const std::string& path) {
  auto it = openRefs.find(path);
  if (it == openRefs.end()) return;
  if (--it->second.count <= 0) {
    engineLock->unlock(isamlock::openRegion(path));
    openRefs.erase(it);
  }
}

// --- record locks --------------------------------------------------------
std::pair<std::shared_ptr<IsamLockFile>, std::int64_t> SqliteEngine::Inst::lockPlace(const DataFile& f) {
  if (f.listed) return {engineLock, isamlock::slotBase(f.number)};
  const LockEntry& e = entries[f.number];
  if (e.file) return {e.file, isamlock::slotBase(e.slot)};
  return {engineLock, isamlock::hashedBase(f.path)};
}

bool SqliteEngine::Inst::holds(const DataFile& f, std::int64_t id) const { return f.held.contains(id); }

int SqliteEngine::Inst::lockRecord(DataFile& f, std::int64_t id) {
  if (holds(f, id)) return 0;
  if (int rc = ensureEngineLock()) return rc;
  auto [file, base] = lockPlace(f);
  std::int64_t at = base + id;
  auto waiting = std::find_if(f.waits.begin(), f.waits.end(), [&](const HeldLock& w) { return w.id == id; });
  bool waits = waiting != f.waits.end();
  // The kernel keeps a lock file's locks in one list, which every lock taken
  // or asked about walks: a batch that locks thousands of records one by one
  // spends most of its time there. Having locked many of one file, it locks
  // them all at once instead, as a deletion of all of them does, which folds
  // its own into one; a peer then finds any of them taken, as it would each
  // one that the batch writes, until the batch ends.
  const bool covered = spanned(f, file.get(), at) || (batch.depth > 0 && f.held.size() >= kSpanAfter &&
                                                      std::has_single_bit(f.held.size()) && spanInBatch(f, file, base));
  // A lock that others wait for is theirs first. Only who finds it taken
  // joins the waiters, so a holder asking again cannot overtake them.
  if (!covered && !waits && file->heldElsewhere(isamlock::waitRegion(at))) return fail(kIsamLocked, f.number);
  int rc = covered ? 0 : file->lock(at, true);
  if (rc == EAGAIN) {
    if (!waits && file->lock(isamlock::waitRegion(at), false) == 0)
      f.waits.push_back({file, isamlock::waitRegion(at), id});
    return fail(kIsamLocked, f.number);
  }
  if (rc) return fail(kIsamLocksUnsupported, f.number, rc, "record lock");
  if (waits) {
    waiting->file->unlock(waiting->offset);
    f.waits.erase(waiting);
  }
  f.held.emplace(id, HeldLock{file, at, id});
  return 0;
}

int SqliteEngine::Inst::lockAllRecords(DataFile& f) {
  if (int rc = ensureEngineLock()) return rc;
  auto [file, base] = lockPlace(f);
  if (file->heldElsewhere(isamlock::waitRegion(base), isamlock::kRecordSpan)) return fail(kIsamLocked, f.number);
  int rc = file->lock(base, true, isamlock::kRecordSpan);
  if (rc == EAGAIN) return fail(kIsamLocked, f.number);
  if (rc) return fail(kIsamLocksUnsupported, f.number, rc, "record lock");
  f.spans.push_back({file, base});
  return 0;
}

bool SqliteEngine::Inst::spanned(const DataFile& f, const IsamLockFile* file, std::int64_t at) const {
  return std::any_of(f.spans.begin(), f.spans.end(), [&](const HeldSpan& s) {
    return s.file.get() == file && at >= s.base && at < s.base + isamlock::kRecordSpan;
  });
}

bool SqliteEngine::Inst::spanInBatch(DataFile& f, const std::shared_ptr<IsamLockFile>& file, std::int64_t base) {
  if (file->heldElsewhere(isamlock::waitRegion(base), isamlock::kRecordSpan)) return false;
  if (file->lock(base, true, isamlock::kRecordSpan) != 0) return false;
  f.spans.push_back({file, base});
  return true;
}

void SqliteEngine::Inst::unlockRecord(DataFile& f, std::int64_t id) {
  auto it = f.held.find(id);
  if (it == f.held.end()) return;
  const HeldLock& h = it->second;
  // Under a lock over all the records the byte stays locked with the rest.
  if (!spanned(f, h.file.get(), h.offset)) h.file->unlock(h.offset);
  f.held.erase(it);
}

void SqliteEngine::Inst::releaseLocks(DataFile& f) {
  // A byte under a span goes with it: unlocked alone it would split the
  // span, and the list would grow again with every one.
  for (auto& [id, h] : f.held)
    if (!spanned(f, h.file.get(), h.offset)) h.file->unlock(h.offset);
  f.held.clear();
  for (auto& s : f.spans) s.file->unlock(s.base, isamlock::kRecordSpan);
  f.spans.clear();
  // Who lets go of its locks waits for none any more either.
  for (auto& w : f.waits) w.file->unlock(w.offset);
  f.waits.clear();
}

void SqliteEngine::Inst::releaseAllLocks() {
  for (auto& f : files) releaseLocks(*f);
}

// --- file numbers --------------------------------------------------------
void SqliteEngine::Inst::sizeTables(int count) {
  maxFiles = count;
  byNumber.assign(count, nullptr);
  keyOf.assign(count, -1);
  entries.assign(count, LockEntry{});
}

int SqliteEngine::Inst::freeRunAt(int count) const {
  for (int start = 0; start + count <= maxFiles; ++start) {
    bool free = true;
    for (int i = 0; i < count && free; ++i) free = byNumber[start + i] == nullptr;
    if (free) return start;
  }
  return -1;
}

int SqliteEngine::Inst::takeFreeRun(int count) {
  if (int start = freeRunAt(count); start >= 0) return start;
  int start = maxFiles;
  while (start > 0 && byNumber[start - 1] == nullptr) --start;
  if (start + count > kMostFileNumbers) return -1;
  // Grown in steps, so that many files opening in turn grow it seldom.
  int size = std::min(kMostFileNumbers, std::max(start + count, maxFiles + 64));
  maxFiles = size;
  byNumber.resize(size, nullptr);
  keyOf.resize(size, -1);
  entries.resize(size, LockEntry{});
  return start;
}

int SqliteEngine::Inst::longestFreeRun() const {
  int longest = 0, run = 0;
  for (int i = 0; i < maxFiles; ++i) {
    run = byNumber[i] ? 0 : run + 1;
    longest = std::max(longest, run);
  }
  return std::max(longest, run + kMostFileNumbers - maxFiles);
}

void SqliteEngine::Inst::place(DataFile* f, int number) {
  f->number = number;
  byNumber[number] = f;
  keyOf[number] = -1;
  for (std::size_t k = 0; k < f->layout.keys.size(); ++k) {
    byNumber[number + 1 + k] = f;
    keyOf[number + 1 + k] = static_cast<int>(k);
  }
  f->cursors.assign(f->layout.keys.size(), KeyCursor{});
}

int SqliteEngine::Inst::openData(const std::string& path, const std::string& name, int number, bool exclusive,
                                 bool listed, const IsamFileLayout* expected) {
  int rc = openNamed(path, name, number, exclusive, listed, expected);
  // A damaged records file is named itself, not the data file in it.
  if (rc && report.name.empty()) report.name = name;
  return rc;
}
std::unique_ptr<SqliteEngine::DataFile> SqliteEngine::Inst::unpark(const std::string& path, std::uint64_t device,
                                                                   std::uint64_t inode) {
  std::unique_ptr<DataFile> found;
  for (auto it = parked.begin(); it != parked.end();) {
    if ((*it)->path != path) {
      ++it;
      continue;
    }
    // One of a file deleted meanwhile is of no use any more.
    if (!found && (*it)->device == device && (*it)->inode == inode) found = std::move(*it);
    it = parked.erase(it);
  }
  return found;
}

int SqliteEngine::Inst::openNamed(const std::string& path, const std::string& name, int number, bool exclusive,
                                  bool listed, const IsamFileLayout* expected) {
  struct stat st {};
  std::string prefix;
  if (::stat(path.c_str(), &st) != 0) {
    int err = errno;
    prefix = err == ENOENT ? recordsPrefix(path) : std::string();
    if (prefix.empty() || ::stat(records.c_str(), &st) != 0)
      return fail(directoryGone() || err == ENOTDIR ? kIsamReadFailed : kIsamFileOpenFailed, number, err, path);
    if (int rc = openRecords(number)) return rc;
  }
  std::unique_ptr<DataFile> f = unpark(path, st.st_dev, st.st_ino);
  bool reused = f != nullptr;
  if (!f) {
    f = std::make_unique<DataFile>();
    f->file = prefix.empty() ? path : records;
    f->prefix = prefix;
    f->sharedDb = !prefix.empty();
    if (f->sharedDb) {
      f->db = recordsDb;
      f->pages = recordsPages;
    }
  }
  if (!reused) {
    // Another open of the same file here shares its count of writes.
    for (auto* list : {&files, &parked})
      for (auto& other : *list)
        if (other->path == path) f->writeCount = other->writeCount;
  }
  f->path = path;
  f->name = name;
  f->listed = listed;
  f->device = st.st_dev;
  f->inode = st.st_ino;
  // A kept connection reads the layout again when the file changed since
  // it was closed: a rebuild may have changed its keys.
  std::uint32_t counter = 0;
  bool unchanged = reused && f->parkedStamped && f->changeCounter(counter) && counter == f->parkedStamp;
  IsamFileLayout layout = unchanged ? f->layout : IsamFileLayout{};
  std::int64_t shared = unchanged ? f->shared : 0;
  int rc = reused || f->sharedDb ? SQLITE_OK : sqlitefile::open(path, f->db);
  // In the records file a file is rows of the shared tables, or, made
  // before those, tables of its own.
  bool inShared = false;
  if (rc == SQLITE_OK && !unchanged) {
    rc = f->sharedDb ? sqlitefile::readShared(f->db, sharedName(f->prefix), shared, layout) : SQLITE_NOTFOUND;
    inShared = rc != SQLITE_NOTFOUND;
    if (!inShared) {
      shared = 0;
      rc = sqlitefile::readLayout(f->db, "main", layout, f->prefix);
    }
  }
  if (rc != SQLITE_OK && f->sharedDb && !inShared) {
    // Tables that are not there are a file that is not there.
    bool has = true;
    if (sqlitefile::hasTables(f->db, f->prefix, has) == SQLITE_OK && !has)
      return fail(directoryGone() ? kIsamReadFailed : kIsamFileOpenFailed, number, ENOENT, path);
  }
  if ((rc & 0xFF) == SQLITE_CORRUPT)
    if (int error = failDamaged(f->db, number)) return error;
  if (rc != SQLITE_OK)
    return fail((rc & 0xFF) == SQLITE_BUSY ? kIsamBusy : kIsamFileOpenFailed, number,
                f->db ? sqlite3_system_errno(f->db) : 0,
                (f->file == path ? path : path + " in " + f->file) + ": not a data file (" +
                    (f->db ? sqlite3_errmsg(f->db) : sqlite3_errstr(rc)) + ")");
  if (expected && !(layout == *expected))
    return fail(kIsamFileOpenFailed, number, 0, path + ": layout differs from the parameter file");
  bool sameLayout = reused && layout == f->layout && shared == f->shared;
  f->layout = std::move(layout);
  f->shared = shared;
  if (number < 0) number = takeFreeRun(1 + static_cast<int>(f->layout.keys.size()));
  if (number < 0) return fail(kIsamNoFileNumbers, -1);
  for (std::size_t i = 0; i <= f->layout.keys.size(); ++i)
    if (number + static_cast<int>(i) >= maxFiles || byNumber[number + i])
      return fail(kIsamBadFileNumber, number, 0, "file number in use");
  if (int e = acquireOpen(path, exclusive, number)) return e;
  if (!sameLayout) {
    f->own = std::make_unique<SqlStatements>(f->db, "main", f->layout, f->prefix, f->shared);
    f->memo = Memo{};
  }
  if (!reused && !f->sharedDb) f->pages = sqlitefile::mappedPages(f->db, path);
  place(f.get(), number);
  files.push_back(std::move(f));
  return 0;
}

void SqliteEngine::Inst::closeData(DataFile& f) {
  releaseLocks(f);
  auto a = batch.attached.find(f.file);
  auto statements = a != batch.attached.end() ? a->second.sql.find(f.prefix) : decltype(a->second.sql.end()){};
  if (a != batch.attached.end() && statements != a->second.sql.end()) {
    if (batch.inTxn && a->second.touched) {
      // The counter kept for the batch goes into the file before the file
      // goes from this instance's view; a failure undoes the batch.
      if (f.batchSerialChanged && !batch.failed) {
        if (int rc = writeSerial(*statements->second, f, f.batchSerial)) doom(rc);
      }
      batch.heldOpens.push_back(f.path);  // nobody may delete it before the commit
      // The records file stays attached for the other files in it.
      if (f.prefix.empty()) a->second.detachAfter = true;
      else a->second.sql.erase(statements);
    } else {
      if (f.prefix.empty()) detach(a->first);
      else a->second.sql.erase(statements);
      releaseOpen(f.path);
    }
  } else {
    releaseOpen(f.path);
  }
  for (std::size_t i = 0; i <= f.layout.keys.size(); ++i) {
    byNumber[f.number + i] = nullptr;
    keyOf[f.number + i] = -1;
    entries[f.number + i] = LockEntry{};
  }
  auto it = std::find_if(files.begin(), files.end(), [&](const auto& p) { return p.get() == &f; });
  std::unique_ptr<DataFile> closed = std::move(*it);
  files.erase(it);
  // A file whose connection went with its deletion is simply gone.
  if (!closed->db) return;
  closed->forgetOpen();
  closed->parkedStamped = closed->changeCounter(closed->parkedStamp);
  parked.push_back(std::move(closed));
  if (parked.size() > kParkedFiles) parked.erase(parked.begin());
}

// --- batches -------------------------------------------------------------
void SqliteEngine::Inst::detach(const std::string& path) {
  auto it = batch.attached.find(path);
  if (it == batch.attached.end()) return;
  it->second.sql.clear();
  if (it->second.schema != "main")
    sqlitefile::exec(batch.db, sqlitefile::expand(isamsql::kDetach, it->second.schema, nullptr));
  batch.attached.erase(it);
}

int SqliteEngine::Inst::doom(int error) {
  if (!batch.failed) batch.failed = error;
  return error;
}

SqlStatements* SqliteEngine::Inst::route(DataFile& f) {
  if (batch.depth == 0) {
    // A batch learns of a lost directory when it commits.
    if (directoryGone()) {
      fail(kIsamReadFailed, f.number, ENOENT, "the database directory is gone");
      return nullptr;
    }
    return f.own.get();
  }
  if (batch.failed) {
    fail(batch.failed, f.number, 0, "the batch has failed");
    return nullptr;
  }
  auto it = batch.attached.find(f.file);
  if (it == batch.attached.end()) {
    if (batch.attached.size() >= kMaxAttached) {
      doom(fail(kIsamBadBatch, f.number, 0, "too many files in one batch"));
      return nullptr;
    }
    Attached a;
    // The batch's own connection holds the records file as its main file.
    bool main = batch.sharedDb && f.file == records;
    a.schema = main ? std::string("main") : "f" + std::to_string(++batch.nextSchema);
    int rc = SQLITE_OK;
    if (!main) {
      sqlite3_stmt* attach = nullptr;
      rc = sqlite3_prepare_v2(batch.db, sqlitefile::expand(isamsql::kAttach, a.schema, nullptr).c_str(), -1, &attach,
                              nullptr);
      if (rc == SQLITE_OK) {
        sqlite3_bind_text(attach, 1, f.file.c_str(), -1, SQLITE_TRANSIENT);
        rc = sqlite3_step(attach) == SQLITE_DONE ? SQLITE_OK : sqlite3_extended_errcode(batch.db);
      }
      sqlite3_finalize(attach);
      // Inside a transaction the file keeps SQLite's defaults, which are the
      // same: rollback journal, synchronous FULL.
      if (rc == SQLITE_OK && !batch.inTxn)
        rc = sqlitefile::exec(batch.db, sqlitefile::expand(isamsql::kPragmas, a.schema, nullptr));
    }
    if (rc != SQLITE_OK) {
      doom(sqlFail(batch.db, rc, f.number));
      return nullptr;
    }
    it = batch.attached.emplace(f.file, std::move(a)).first;
  }
  Attached& a = it->second;
  a.used = ++batch.clock;
  SqlStatements* s = attachedStatements(a, f);
  if (!a.touched) {
    int rc = SQLITE_OK;
    if (!batch.inTxn) {
      rc = sqlitefile::exec(batch.db, isamsql::kBegin);
      batch.inTxn = rc == SQLITE_OK;
    }
    if (rc == SQLITE_OK) {
      SqlUse touch(s->get(SqlStatements::kTouch));
      rc = touch.get() ? touch.step() : s->lastError();
      rc = rc == SQLITE_DONE ? SQLITE_OK : rc;
    }
    if (rc != SQLITE_OK) {
      doom(sqlFail(batch.db, rc, f.number));
      return nullptr;
    }
    a.touched = true;
  }
  return s;
}

SqlStatements* SqliteEngine::Inst::attachedStatements(Attached& a, DataFile& f) {
  std::unique_ptr<SqlStatements>& s = a.sql[f.prefix];
  // A file rebuilt since its statements were made has another number.
  if (!s || s->shared() != f.shared)
    s = std::make_unique<SqlStatements>(batch.db, a.schema, f.layout, f.prefix, f.shared);
  return s.get();
}

SqlStatements* SqliteEngine::Inst::beginWrite(DataFile& f) {
  // What this instance read of the file through any of its opens is no
  // longer the file: inside a batch no change counter would tell.
  f.wrote();
  SqlStatements* s = route(f);
  if (!s || batch.depth > 0) return s;
  SqlUse begin(s->get(SqlStatements::kBeginImmediate));
  int rc = begin.step();
  if (rc != SQLITE_DONE) {
    sqlFail(s->db(), rc, f.number);
    // A file found damaged as the transaction began is not written either.
    if (!sqlite3_get_autocommit(s->db())) {
      SqlUse rollback(s->get(SqlStatements::kRollback));
      rollback.step();
    }
    return nullptr;
  }
  return s;
}

int SqliteEngine::Inst::endWrite(DataFile& f, SqlStatements* s, int error) {
  if (batch.depth > 0) {
    if (!ordinaryAnswer(error) || sqlite3_get_autocommit(batch.db)) doom(error ? error : kIsamBadBatch);
    return error;
  }
  if (error == 0) {
    SqlUse commit(s->get(SqlStatements::kCommit));
    int rc = commit.step();
    if (rc == SQLITE_DONE) return 0;
    error = sqlFail(s->db(), rc, f.number);
  }
  if (!sqlite3_get_autocommit(s->db())) {
    SqlUse rollback(s->get(SqlStatements::kRollback));
    rollback.step();
  }
  return error;
}

int SqliteEngine::Inst::stepFail(DataFile& f, SqlStatements& s, int rc) {
  int error = sqlFail(s.db(), rc, f.number);
  if (batch.depth > 0 && (!ordinaryAnswer(error) || sqlite3_get_autocommit(batch.db))) doom(error);
  return error;
}

int SqliteEngine::Inst::prepareFail(DataFile& f, SqlStatements& s) { return stepFail(f, s, s.lastError()); }

int SqliteEngine::Inst::becomeCurrent(DataFile& f, std::int64_t id, std::string_view body, std::span<char> buffer) {
  std::string fresh;
  if (locking && !holds(f, id)) {
    SqlStatements* s = route(f);
    if (!s) return report.error;
    if (int rc = lockRecord(f, id)) return rc;
    SqlUse again(s->get(SqlStatements::kById));
    if (!again.get()) return prepareFail(f, *s);
    int rc = again.bind(1, id).step();
    if (rc == SQLITE_DONE) {
      unlockRecord(f, id);
      return fail(kIsamNotFound, f.number);
    }
    if (rc != SQLITE_ROW) return stepFail(f, *s, rc);
    fresh = again.bytes(0);
    body = fresh;
  }
  f.hasCurrent = true;
  f.currentId = id;
  // A walk makes every record it passes current: a plain copy into the
  // string as it is (of the same length, mostly) costs less than assign.
  f.currentBody.resize(body.size());
  if (!body.empty()) std::memmove(f.currentBody.data(), body.data(), body.size());
  copyOut(buffer, f.currentBody);
  return 0;
}

int SqliteEngine::Inst::readRow(DataFile& f, SqlStatements& s, SqlUse& use, std::span<char> buffer, KeyCursor* cursor) {
  int rc = use.step();
  if (rc == SQLITE_DONE) return fail(kIsamNotFound, f.number);
  if (rc != SQLITE_ROW) return stepFail(f, s, rc);
  std::int64_t id = use.integer(0);
  std::string key = cursor && sqlite3_column_count(use.get()) > 2 ? std::string(use.bytes(2)) : std::string();
  if (cursor && cursor->inSet && key.compare(0, cursor->prefix.size(), cursor->prefix) != 0)
    return fail(kIsamNotFound, f.number);
  if (int e = becomeCurrent(f, id, use.bytes(1), buffer)) return e;
  if (cursor) cursor->placeAt(std::move(key), id, cursor->inSet);
  return 0;
}

namespace {

// Rows read ahead at a time: few at first, since most walks are short,
// more as a walk goes on; never much more than a megabyte of records.
constexpr std::size_t kAheadFirst = 16;
constexpr std::size_t kAheadMost = 1024;
constexpr std::size_t kAheadBytes = std::size_t{1} << 20;

}  // namespace

namespace {

constexpr std::size_t kMemoAnswers = 1024;
constexpr std::size_t kMemoBytes = std::size_t{1} << 20;

}  // namespace

const Memo::Answer* SqliteEngine::Inst::recall(DataFile& f, const std::string& question) {
  if (f.memo.answers.empty()) return nullptr;
  std::uint32_t counter = 0;
  if (f.memo.writes != f.writes() || !f.changeCounter(counter) || counter != f.memo.stamp) {
    f.memo.answers.clear();
    f.memo.bytes = 0;
    return nullptr;
  }
  auto it = f.memo.answers.find(question);
  return it == f.memo.answers.end() ? nullptr : &it->second;
}

void SqliteEngine::Inst::remember(DataFile& f, std::string question, Memo::Answer answer, bool before,
                                  std::uint32_t counter) {
  std::uint32_t after = 0;
  if (!before || !f.changeCounter(after) || after != counter) return;
  Memo& m = f.memo;
  if (m.stamp != counter || m.writes != f.writes() || m.answers.size() >= kMemoAnswers || m.bytes >= kMemoBytes) {
    m.answers.clear();
    m.bytes = 0;
    m.stamp = counter;
    m.writes = f.writes();
  }
  m.bytes += question.size() + answer.bytes.size();
  m.answers.insert_or_assign(std::move(question), std::move(answer));
}

bool SqliteEngine::Inst::aheadHolds(const DataFile& f, const ReadAhead& ahead) const {
  std::uint32_t counter = 0;
  return ahead.stamped && ahead.writes == f.writes() && f.changeCounter(counter) && counter == ahead.stamp;
}

int SqliteEngine::Inst::readAhead(DataFile& f, SqlStatements& s, int k, KeyCursor& c, bool inSet) {
  ReadAhead& a = c.ahead;
  a.inSet = inSet;
  // Without the change counter nothing read ahead could be trusted later.
  std::uint32_t counter = 0;
  bool stamped = f.changeCounter(counter);
  // Rows left unread when the file changed (a walk that deletes as it
  // goes) were read for nothing: the next reading asks for about as many
  // as were used.
  std::size_t used = a.next < a.rows.size() ? a.next : a.want;
  a.want = stamped ? std::clamp(used * 2, kAheadFirst, kAheadMost) : 1;
  // Outside a batch the rows and the counter come from one read transaction;
  // inside one the batch holds the file's write lock.
  bool ownRead = batch.depth == 0 && stamped;
  if (ownRead) {
    SqlUse begin(s.get(SqlStatements::kBeginRead));
    int rc = begin.get() ? begin.step() : s.lastError();
    if (rc != SQLITE_DONE) return stepFail(f, s, rc);
  }
  int rc = 0;
  if (c.keyPending) {
    // Where the cursor stands: the record's key as stored, or, when it was
    // deleted meanwhile, as its body gives it (its row is still read ahead).
    SqlUse stored(s.key(SqlStatements::kKeyOf, k));
    int step = stored.get() ? stored.bind(1, c.id).step() : s.lastError();
    if (step == SQLITE_ROW) c.key.assign(stored.bytes(0));
    else c.key = f.layout.keys[k].of(a.body(a.rows[a.next - 1]));
    if (step != SQLITE_ROW && step != SQLITE_DONE) rc = stepFail(f, s, step);
    c.keyPending = false;
  }
  a.clear();
  std::size_t bytes = 0;
  bool first = true, setEnded = false;
  // Takes the rows of one statement; true when it gave all it was asked for.
  auto take = [&](SqlUse& q, std::size_t asked, int& rc, bool rowIds) {
    std::size_t got = 0;
    for (;;) {
      int step = q.step();
      if (first && stamped) stamped = f.changeCounter(counter);  // read under the read lock
      first = false;
      if (step == SQLITE_DONE) return false;
      if (step != SQLITE_ROW) {
        rc = stepFail(f, s, step);
        return false;
      }
      // Only a set needs each row's key, to find where it ends.
      std::string_view key = inSet ? q.bytes(2) : std::string_view();
      if (inSet && key.compare(0, c.prefix.size(), c.prefix) != 0) {
        setEnded = true;
        return false;
      }
      std::string_view body = q.bytes(1);
      std::int64_t id = q.integer(0);
      a.add(rowIds ? s.ownId(id) : id, key, body);
      bytes += body.size();
      if (++got >= asked || bytes >= kAheadBytes) return true;
    }
  };
  bool full = false;
  if (!rc && k < 0) {
    SqlUse next(s.get(SqlStatements::kPhysicalNext));
    if (!next.get()) rc = prepareFail(f, s);
    else full = take(next.bind(1, c.id).bind(2, static_cast<std::int64_t>(a.want)), a.want, rc, false);
  } else if (!rc) {
    if (f.layout.keys[k].duplicates) {
      SqlUse same(s.key(inSet ? SqlStatements::kSameAfter : SqlStatements::kSameAfterBodies, k));
      if (!same.get()) rc = prepareFail(f, s);
      else full = take(same.bind(1, std::string_view(c.key)).bind(2, c.id), a.want, rc, true);
    }
    if (!rc && !full && !setEnded) {
      std::size_t asked = a.want - a.rows.size();
      SqlUse after(s.key(inSet ? SqlStatements::kAfter : SqlStatements::kAfterBodies, k));
      if (!after.get()) rc = prepareFail(f, s);
      else full = take(after.bind(1, std::string_view(c.key)), asked, rc, true);
    }
  }
  if (ownRead) {
    SqlUse end(s.get(SqlStatements::kCommit));
    int ended = end.get() ? end.step() : s.lastError();
    if (!rc && ended != SQLITE_DONE) rc = stepFail(f, s, ended);
  }
  if (rc) {
    a.clear();
    return rc;
  }
  a.ends = !full;
  a.stamped = stamped;
  a.stamp = counter;
  a.writes = f.writes();
  return 0;
}

int SqliteEngine::Inst::nextInOrder(DataFile& f, int k, KeyCursor& c, bool inSet, std::span<char> buffer) {
  ReadAhead& a = c.ahead;
  if (a.inSet != inSet || a.empty() || !aheadHolds(f, a)) {
    SqlStatements* s = route(f);
    if (!s) return report.error;
    if (int rc = readAhead(f, *s, k, c, inSet)) return rc;
  }
  if (a.next >= a.rows.size()) return fail(kIsamNotFound, f.number);
  const ReadAhead::Row& row = a.rows[a.next];
  if (int rc = becomeCurrent(f, row.id, a.body(row), buffer)) return rc;
  c.valid = true;
  c.id = row.id;
  c.keyPending = k >= 0 && !inSet;
  if (inSet) c.key.assign(a.key(row));
  ++a.next;
  return 0;
}

int SqliteEngine::Inst::readSerial(SqlStatements& s, DataFile& f, std::int64_t& serial) {
  SqlUse get(s.get(SqlStatements::kGetSerial));
  if (!get.get()) return prepareFail(f, s);
  int rc = get.step();
  if (rc != SQLITE_ROW) return stepFail(f, s, rc);
  serial = get.integer(0);
  return 0;
}

int SqliteEngine::Inst::writeSerial(SqlStatements& s, DataFile& f, std::int64_t serial) {
  SqlUse set(s.get(SqlStatements::kSetSerial));
  if (!set.get()) return prepareFail(f, s);
  int rc = set.bind(1, serial).step();
  return rc == SQLITE_DONE ? 0 : stepFail(f, s, rc);
}

int SqliteEngine::Inst::takeSerial(SqlStatements& s, DataFile& f, std::int64_t& serial) {
  if (batch.depth == 0) {
    int rc = readSerial(s, f, serial);
    return rc ? rc : writeSerial(s, f, ++serial);
  }
  if (!f.batchSerialRead) {
    if (int rc = readSerial(s, f, f.batchSerial)) return rc;
    f.batchSerialRead = true;
  }
  serial = ++f.batchSerial;
  f.batchSerialChanged = true;
  return 0;
}

int SqliteEngine::Inst::writeBatchSerials() {
  for (auto& f : files) {
    if (!f->batchSerialChanged) continue;
    SqlStatements* s = route(*f);
    if (!s) return report.error;
    if (int rc = writeSerial(*s, *f, f->batchSerial)) return doom(rc);
    f->batchSerialChanged = false;
  }
  return 0;
}

std::span<const std::string_view> SqliteEngine::Inst::keysOf(const DataFile& f, std::string_view body) {
  const std::size_t count = f.layout.keys.size();
  keyValues.resize(count);
  keyViews.resize(count);
  for (std::size_t i = 0; i < count; ++i) keyViews[i] = f.layout.keys[i].of(body, keyValues[i]);
  return keyViews;
}

int SqliteEngine::Inst::insert(SqlStatements& s, DataFile& f, std::int64_t id, const std::string& body) {
  if (!f.idFits(id)) return fail(kIsamWriteFailed, f.number, 0, "no record id is left for another record");
  SqlUse ins(s.get(SqlStatements::kInsert));
  if (!ins.get()) return prepareFail(f, s);
  std::span<const std::string_view> keys = keysOf(f, body);
  ins.bind(1, id).bind(2, std::string_view(body));
  for (std::size_t i = 0; i < keys.size(); ++i) ins.bind(int(i) + 3, keys[i]);
  int rc = ins.step();
  return rc == SQLITE_DONE ? 0 : stepFail(f, s, rc);
}

int SqliteEngine::Inst::update(SqlStatements& s, DataFile& f, std::int64_t id, const std::string& body) {
  SqlUse upd(s.get(SqlStatements::kUpdate));
  if (!upd.get()) return prepareFail(f, s);
  std::span<const std::string_view> keys = keysOf(f, body);
  upd.bind(1, id).bind(2, std::string_view(body));
  for (std::size_t i = 0; i < keys.size(); ++i) upd.bind(int(i) + 3, keys[i]);
  int rc = upd.step();
  if (rc != SQLITE_DONE) return stepFail(f, s, rc);
  return sqlite3_changes(s.db()) ? 0 : fail(kIsamNotFound, f.number);
}

int SqliteEngine::Inst::maxId(SqlStatements& s, DataFile& f, std::int64_t& id) {
  SqlUse max(s.get(SqlStatements::kMaxId));
  if (!max.get()) return prepareFail(f, s);
  int rc = max.step();
  if (rc != SQLITE_ROW) return stepFail(f, s, rc);
  id = sqlite3_column_type(max.get(), 0) == SQLITE_NULL ? -1 : max.integer(0);
  return 0;
}

std::string SqliteEngine::Inst::fixedBody(const DataFile& f, std::string_view record) const {
  std::string body(record.substr(0, f.layout.recordLength));
  body.resize(f.layout.recordLength, '\0');
  return body;
}
