// The SQLite record engine.
//
// Each instance opens its own connections (one to the records file, one per
// data file that is a file of its own), so instances behave like separate
// workstations. A call outside a batch is one transaction on its file's
// connection. A batch runs on the records file's connection, or, in a
// database with a file for each data file, on one more connection whose
// main database is the marker file; the other files it touches are attached,
// so SQLite commits them together. With every data file in the records file
// that is one SQLite file and its journal, and no super-journal. Record
// locks never touch SQLite: they are byte-range locks in lock files and
// never wait.
#include "platform/isam/sqliteengine.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <sstream>
#include <thread>

#include "platform/isam/ctifiledef.h"
#include "platform/isam/isamlayout.h"
#include "platform/isam/detail/isamlocks.h"
#include "platform/isam/detail/isamsql.h"
#include "platform/isam/detail/sqliteinstance.h"
#include "platform/views/core/vbyteorder.h"

using namespace sqliteinstance;

namespace {

constexpr auto kBusyWait = std::chrono::milliseconds(sqlitefile::kBusyMilliseconds);

std::string absolute(std::string_view path) {
  if (!path.empty() && path.front() == '/') return std::string(path);
  char cwd[4096];
  std::string base = getcwd(cwd, sizeof cwd) ? cwd : ".";
  return base + "/" + std::string(path);
}

std::string directoryOf(const std::string& path) {
  std::size_t slash = path.rfind('/');
  return slash == 0 ? "/" : path.substr(0, slash);
}

// The serial number, big-endian, into the record bytes of the serial key.
void putSerial(std::string& record, const IsamKeyLayout& k, std::int64_t serial) {
  if (record.size() < static_cast<std::size_t>(k.offset + k.segmentLength))
    record.resize(k.offset + k.segmentLength, '\0');
  vPutBigEndian(record.data() + k.offset, static_cast<std::uint64_t>(serial),
                static_cast<std::size_t>(k.segmentLength));
}

}  // namespace

namespace {

// What a remembered answer answers: the kind of read, the key, the value.
std::string memoQuestion(char kind, int key, std::string_view value) {
  std::string question(1, kind);
  question += static_cast<char>(key);
  question += value;
  return question;
}

}  // namespace

SqliteEngine::SqliteEngine() = default;
SqliteEngine::~SqliteEngine() = default;

// --- instances ---------------------------------------------------------------

IsamEngine::Instance SqliteEngine::newInstance() {
  Instance id = next_++;
  auto inst = std::make_unique<Inst>();
  inst->dir = absolute(".");
  inst->dir.resize(inst->dir.size() - 2);
  inst->sizeTables(50);
  instances_.emplace(id, std::move(inst));
  return id;
}

int SqliteEngine::selectInstance(Instance instance) {
  auto it = instances_.find(instance);
  selected_ = it == instances_.end() ? nullptr : it->second.get();
  unselected_ = IsamReport{};
  if (!selected_) unselected_.error = kIsamNoInstance;
  return selected_ ? 0 : kIsamNoInstance;
}

int SqliteEngine::freeInstance(Instance instance) {
  auto it = instances_.find(instance);
  if (it == instances_.end()) return kIsamNoInstance;
  Inst* previous = selected_;
  selected_ = it->second.get();
  closeSession();
  selected_ = previous == it->second.get() ? nullptr : previous;
  instances_.erase(it);
  return 0;
}

const IsamReport& SqliteEngine::report() const { return selected_ ? selected_->report : unselected_; }

void SqliteEngine::setError(int error) {
  if (selected_) selected_->report.error = error;
}

int SqliteEngine::noInstance(int failure) {
  unselected_.error = kIsamNoInstance;
  return failure;
}

SqliteEngine::Inst* SqliteEngine::opened() {
  if (!selected_) {
    noInstance(0);
    return nullptr;
  }
  selected_->clear();
  return selected_;
}

SqliteEngine::DataFile* SqliteEngine::opened(int number, Wanted wanted, int& key, bool serialCall) {
  if (!selected_) {
    noInstance(0);
    return nullptr;
  }
  return selected_->lookup(number, wanted, key, serialCall);
}

SqliteEngine::DataFile* SqliteEngine::opened(int dataFile, bool serialCall) {
  int key = 0;
  return opened(dataFile, Wanted::kDataFile, key, serialCall);
}

// --- session -----------------------------------------------------------------

int SqliteEngine::initDefault(int, int files, int) {
  if (!selected_) return noInstance(kIsamNoInstance);
  Inst& in = *selected_;
  closeSession();
  in.dir = absolute(".");
  in.dir.resize(in.dir.size() - 2);
  in.sizeTables(std::clamp(files, 1, 4096));
  return 0;
}

namespace {

// Reads and parses the parameter file: 0, 102 or 103.
int readParameterFile(const std::string& path, IsamParameterFile& out, int& sysIo, std::string& detail) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    sysIo = errno;
    detail = path;
    return kIsamNoParameterFile;
  }
  std::ostringstream text;
  text << in.rdbuf();
  return out.parse(text.str(), detail);
}

// A batch's commit over several files goes through a super-journal beside
// the main file of the batch's connection, named in each file's journal; deleting it commits the
// batch. SQLite removes one when it rolls back the last file that names it,
// but a batch killed before any file named it leaves one that nothing ever
// looks at again.

constexpr unsigned char kJournalMagic[8] = {0xd9, 0xd5, 0x05, 0xf9, 0x20, 0xa1, 0x63, 0xd7};

std::string fileNameOf(std::string_view path) {
  std::size_t slash = path.rfind('/');
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

bool readAt(int fd, void* into, std::size_t count, off_t at) {
  return ::pread(fd, into, count, at) == static_cast<ssize_t>(count);
}

// Whether the journal still names the super-journal of that file name: its
// last 16 bytes are the name's length, a checksum and the journal magic,
// the name before them. A journal that cannot be read counts as naming it.
bool namesSuperJournal(const std::string& journal, const std::string& superName) {
  int fd = ::open(journal.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errno != ENOENT;
  struct stat st {};
  bool names = fstat(fd, &st) != 0;
  unsigned char tail[16] = {};
  if (!names && st.st_size >= 16) {
    if (!readAt(fd, tail, 16, st.st_size - 16)) {
      names = true;
    } else {
      auto length = static_cast<std::uint32_t>(vBigEndianAt(tail));
      if (std::memcmp(tail + 8, kJournalMagic, 8) == 0 && length > 0 && length <= st.st_size - 16) {
        std::string name(length, '\0');
        names = !readAt(fd, name.data(), length, st.st_size - 16 - length) || fileNameOf(name.c_str()) == superName;
      }
    }
  }
  ::close(fd);
  return names;
}

// Whether no journal that the super-journal lists still names it.
bool abandoned(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::string list((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return false;
  std::string superName = fileNameOf(path);
  for (std::size_t at = 0; at < list.size();) {
    std::size_t end = list.find('\0', at);
    if (end == std::string::npos) end = list.size();
    if (end > at && namesSuperJournal(list.substr(at, end - at), superName)) return false;
    at = end + 1;
  }
  return true;
}

// Removes the super-journals that no journal names any more, but only while
// no batch can begin (the gate is held) and no other instance has the
// database open; otherwise they wait for a later start.
void removeAbandonedSuperJournals(SqliteEngine::Inst& in) {
  if (!in.engineLock || in.markerPath.empty()) return;
  if (in.engineLock->lock(isamlock::kGate, true) != 0) return;
  if (!in.engineLock->heldElsewhere(isamlock::openRegion(in.markerPath))) {
    // A batch's super-journal lies beside its connection's main file: the
    // marker, or the records file.
    std::vector<std::string> prefixes{fileNameOf(in.markerPath) + "-mj", std::string(kRecordsName) + "-mj"};
    std::string dir = in.markerPath.substr(0, in.markerPath.size() - fileNameOf(in.markerPath).size());
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(dir.empty() ? "." : dir, ignored)) {
      std::string name = entry.path().filename().string();
      for (const std::string& prefix : prefixes)
        if (name.compare(0, prefix.size(), prefix) == 0 && abandoned(entry.path().string()))
          ::unlink(entry.path().c_str());
    }
  }
  in.engineLock->unlock(isamlock::kGate);
}

}  // namespace

namespace {

// The files of every topic a search walks stay open, each with its lock
// file and, in a database of a file for each, its own connection: more
// descriptors than the usual default of 1024 allows. The limit is raised
// as far as the system lets.
void allowManyDescriptors() {
  constexpr rlim_t kWanted = 8192;
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur >= kWanted) return;
  limit.rlim_cur = limit.rlim_max == RLIM_INFINITY ? kWanted : std::min(kWanted, limit.rlim_max);
  setrlimit(RLIMIT_NOFILE, &limit);
}

}  // namespace

int SqliteEngine::openDatabase(std::string_view parameterFile) {
  if (!selected_) return noInstance(kIsamNoInstance);
  Inst& in = *selected_;
  allowManyDescriptors();
  closeSession();
  std::string path = absolute(parameterFile);
  IsamParameterFile config;
  int sysIo = 0;
  std::string detail;
  if (int rc = readParameterFile(path, config, sysIo, detail)) return in.fail(rc, -1, sysIo, detail);
  in.dir = directoryOf(path);
  in.dirFd = ::open(in.dir.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  std::string records = in.dir + "/" + kRecordsName;
  if (::access(records.c_str(), F_OK) == 0) in.records = records;
  in.sizeTables(config.files);
  if (!isamlock::selfTest(in.dir + "/" + kEngineLockName, sysIo)) {
    int rc = in.fail(kIsamLocksUnsupported, 0, sysIo, "byte-range locks don't work here");
    closeSession();
    in.report.error = rc;
    return rc;
  }
  if (int rc = in.ensureEngineLock()) return rc;
  for (const auto& e : config.entries) {
    std::string file = in.resolve(e.name);
    if (int rc = in.openData(file, diskName(e.name), e.number, false, true, &e.layout)) {
      IsamReport failed = in.report;
      closeSession();
      in.report = failed;
      return rc;
    }
  }
  in.markerPath = in.resolve(config.entries.front().name);
  removeAbandonedSuperJournals(in);
  in.clear();
  return 0;
}

namespace {

int createdFailure(sqlite3* db, int rc, const std::string& path, int& sysIo, std::string& detail) {
  sysIo = db ? sqlite3_system_errno(db) : 0;
  detail = path + ": " + (db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
  return (rc & 0xFF) == SQLITE_BUSY ? kIsamBusy : (rc & 0xFF) == SQLITE_NOTADB ? kIsamFileExists : kIsamWriteFailed;
}

// Creates one data file unless it exists; `existed` tells which. A file left
// empty by a creator that died gets its tables now. Given the records file's
// connection, the file is made as rows of its shared tables (or, with
// `ownTables`, as tables of its own under `prefix`).
int createOne(const std::string& path, const IsamFileLayout& layout, bool& existed, int& sysIo, std::string& detail,
              sqlite3* records = nullptr, const std::string& prefix = {}, bool ownTables = false) {
  if (records) {
    int rc = ownTables ? sqlitefile::ensureSchema(records, layout, existed, prefix)
                       : sqlitefile::ensureShared(records, layout, sharedName(prefix), existed);
    return rc == SQLITE_OK ? 0 : createdFailure(records, rc, path, sysIo, detail);
  }
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0 && errno != EEXIST) {
    sysIo = errno;
    detail = path;
    return sysIo == ENOENT || sysIo == ENOTDIR ? kIsamReadFailed : kIsamWriteFailed;
  }
  if (fd >= 0) ::close(fd);
  sqlite3* db = nullptr;
  int rc = sqlitefile::open(path, db);
  if (rc == SQLITE_OK) rc = sqlitefile::ensureSchema(db, layout, existed);
  int error = rc == SQLITE_OK ? 0 : createdFailure(db, rc, path, sysIo, detail);
  sqlite3_close_v2(db);
  return error;
}

bool exists(const std::string& path) { return ::access(path.c_str(), F_OK) == 0; }

}  // namespace

int SqliteEngine::createDatabase(std::string_view parameterFile) {
  if (!opened()) return kIsamNoInstance;
  Inst& in = *selected_;
  std::string path = absolute(parameterFile);
  IsamParameterFile config;
  int sysIo = 0;
  std::string detail;
  if (int rc = readParameterFile(path, config, sysIo, detail)) return in.fail(rc, -1, sysIo, detail);
  std::string dir = directoryOf(path);
  // The marker last: a database whose creation was cut short still reads
  // as no database, and the next creation completes it.
  std::vector<const IsamParameterFile::Entry*> order;
  for (const auto& e : config.entries)
    if (e.layout.kind != IsamFileLayout::kMarker) order.push_back(&e);
  order.push_back(&config.entries.front());
  // A database begun with a file for each data file is completed so; any
  // other keeps its data files in the records file, the marker apart.
  std::string records = dir + "/" + kRecordsName;
  bool apart = filesApart_ && !exists(records);
  for (const auto* e : order) apart = apart || (!exists(records) && exists(dir + "/" + diskName(e->name)));
  Inst scratch;
  if (!apart) {
    int fd = ::open(records.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0)
      return in.fail(errno == ENOENT || errno == ENOTDIR ? kIsamReadFailed : kIsamWriteFailed, -1, errno, records);
    ::close(fd);
    scratch.dir = dir;
    scratch.records = records;
    if (int rc = scratch.openRecords()) return in.fail(rc, -1, scratch.report.sysIo, scratch.report.detail);
  }
  for (const auto* e : order) {
    bool existed = false;
    std::string file = dir + "/" + diskName(e->name);
    std::string prefix = e == order.back() || exists(file) ? std::string() : scratch.recordsPrefix(file);
    if (int rc = createOne(file, e->layout, existed, sysIo, detail, prefix.empty() ? nullptr : scratch.recordsDb,
                           prefix, tablesApart_))
      return in.fail(rc, e->number, sysIo, detail);
  }
  return 0;
}

int SqliteEngine::closeSession() {
  if (!selected_) return noInstance(kIsamNoInstance);
  Inst& in = *selected_;
  if (in.batch.depth > 0) {
    in.batch.depth = 1;
    rollbackBatch();
  }
  in.releaseAllLocks();
  while (!in.files.empty()) in.closeData(*in.files.back());
  in.parked.clear();
  in.lockFiles.clear();
  for (auto& [path, a] : in.batch.attached) a.sql.clear();
  in.batch.attached.clear();
  if (in.batch.db && !in.batch.sharedDb) sqlite3_close_v2(in.batch.db);
  in.batch = Inst::Batch{};
  in.closeRecords();
  in.records.clear();
  in.entries.assign(in.maxFiles, LockEntry{});
  in.engineLock.reset();
  in.openRefs.clear();
  in.markerPath.clear();
  in.locking = false;
  if (in.dirFd >= 0) ::close(in.dirFd);
  in.dirFd = -1;
  in.clear();
  return 0;
}

// --- records by key ------------------------------------------------------------

int SqliteEngine::getRecord(int keyNumber, std::string_view key, std::span<char> buffer) {
  int k = 0;
  DataFile* f = opened(keyNumber, Wanted::kKey, k);
  if (!f) return report().error;
  Inst& in = *selected_;
  std::string wanted = f->layout.keys[k].normalise(key);
  // Reads that lock go to the file each time: the lock is taken there.
  std::string question;
  if (!in.locking) {
    question = memoQuestion('g', k, wanted);
    if (const Memo::Answer* known = in.recall(*f, question)) {
      if (!known->found) return in.fail(kIsamNotFound, f->number);
      if (int rc = in.becomeCurrent(*f, known->number, known->bytes, buffer)) return rc;
      f->cursors[k].placeAt(std::move(wanted), f->currentId, false);
      return 0;
    }
  }
  SqlStatements* s = in.route(*f);
  if (!s) return in.report.error;
  std::uint32_t counter = 0;
  bool before = !in.locking && f->changeCounter(counter);
  int rc = 0;
  {
    SqlUse exact(s->key(SqlStatements::kExact, k));
    if (!exact.get()) return in.prepareFail(*f, *s);
    exact.bind(1, std::string_view(wanted));
    rc = in.readRow(*f, *s, exact, buffer, nullptr);
  }
  if (before && (rc == 0 || rc == kIsamNotFound))
    in.remember(*f, std::move(question), {rc == 0, f->currentId, rc == 0 ? f->currentBody : std::string()}, before,
                counter);
  if (rc == 0) f->cursors[k].placeAt(std::move(wanted), f->currentId, false);
  return rc;
}

std::int32_t SqliteEngine::varLength(int dataFile) {
  DataFile* f = opened(dataFile);
  if (!f || !f->hasCurrent) return 0;
  return static_cast<std::int32_t>(f->currentBody.size());
}

int SqliteEngine::reReadVRecord(int dataFile, std::span<char> buffer, std::int32_t length) {
  DataFile* f = opened(dataFile);
  if (!f) return report().error;
  Inst& in = *selected_;
  if (!f->hasCurrent) return in.fail(kIsamNoCurrent, dataFile);
  copyOut(buffer.first(std::min<std::size_t>(buffer.size(), std::max(length, 0))), f->currentBody);
  return 0;
}

int SqliteEngine::addVRecord(int dataFile, std::string_view record) {
  DataFile* f = opened(dataFile);
  if (!f) return report().error;
  Inst& in = *selected_;
  if (f->fixed()) return addRecord(dataFile, record);
  SqlStatements* s = in.beginWrite(*f);
  if (!s) return in.report.error;
  std::int64_t serial = f->reserved;
  int rc = serial ? 0 : in.takeSerial(*s, *f, serial);
  // Built in the instance's buffer, which then trades places with the
  // current record: neither string is allocated anew.
  std::string& body = in.body;
  body.assign(record);
  if (const IsamKeyLayout* k = f->layout.serialKey()) putSerial(body, *k, serial);
  if (!rc) rc = in.insert(*s, *f, serial, body);
  rc = in.endWrite(*f, s, rc);
  // A number handed out before serves the one add that follows, whatever
  // becomes of it; an add that used none answers for its own afterwards.
  bool usedReserved = f->reserved != 0;
  f->reserved = 0;
  if (rc) return rc;
  f->serialFromAdd = !usedReserved;
  f->lastSerial = serial;
  f->hasCurrent = true;
  f->currentId = serial;
  f->currentBody.swap(body);
  return 0;
}

int SqliteEngine::reWriteVRecord(int dataFile, std::string_view record) {
  DataFile* f = opened(dataFile);
  if (!f) return report().error;
  Inst& in = *selected_;
  if (!f->hasCurrent) return in.fail(kIsamNoCurrent, dataFile);
  SqlStatements* s = in.beginWrite(*f);
  if (!s) return in.report.error;
  std::string body = f->fixed() ? in.fixedBody(*f, record) : std::string(record);
  int rc = in.endWrite(*f, s, in.update(*s, *f, f->currentId, body));
  if (rc == 0) f->currentBody = std::move(body);
  return rc;
}

int SqliteEngine::deleteRecord(int dataFile) {
  DataFile* f = opened(dataFile);
  if (!f) return report().error;
  Inst& in = *selected_;
  if (!f->hasCurrent) return in.fail(kIsamNoCurrent, dataFile);
  SqlStatements* s = in.beginWrite(*f);
  if (!s) return in.report.error;
  SqlUse del(s->get(SqlStatements::kDelete));
  int rc = del.get() ? 0 : in.prepareFail(*f, *s);
  if (!rc) {
    int step = del.bind(1, f->currentId).step();
    rc = step != SQLITE_DONE             ? in.stepFail(*f, *s, step)
         : sqlite3_changes(s->db()) == 0 ? in.fail(kIsamNotFound, dataFile)
                                         : 0;
  }
  rc = in.endWrite(*f, s, rc);
  if (rc == 0) f->hasCurrent = false;
  return rc;
}

int SqliteEngine::deleteSet(int keyNumber, int dataFile, std::string_view key, int significant) {
  int k = 0;
  DataFile* f = opened(keyNumber, Wanted::kKey, k);
  if (!f) return report().error;
  if (significant != 0 || f->number != dataFile) return IsamEngine::deleteSet(keyNumber, dataFile, key, significant);
  Inst& in = *selected_;
  // Locking reads would have locked each record as it came; the lock over
  // them all stands for those, and is refused as the first of them would be.
  if (in.locking)
    if (int rc = in.lockAllRecords(*f)) return rc;
  SqlStatements* s = in.beginWrite(*f);
  if (!s) return in.report.error;
  SqlUse del(s->get(SqlStatements::kDeleteAll));
  int rc = del.get() ? 0 : in.prepareFail(*f, *s);
  if (!rc) {
    int step = del.step();
    if (step != SQLITE_DONE) rc = in.stepFail(*f, *s, step);
  }
  bool deleted = rc == 0 && sqlite3_changes(s->db()) > 0;
  if ((rc = in.endWrite(*f, s, rc))) return rc;
  if (deleted) f->hasCurrent = false;
  f->cursors[k] = KeyCursor{};
  return in.fail(kIsamNotFound, f->number);
}

std::int32_t SqliteEngine::serialNumber(int dataFile) {
  DataFile* f = opened(dataFile, true);
  if (!f) return 0;
  Inst& in = *selected_;
  if (f->serialFromAdd) return static_cast<std::int32_t>(f->lastSerial);
  if (f->reserved) return static_cast<std::int32_t>(f->reserved);
  // A fresh number, taken now so that another workstation cannot take it too.
  SqlStatements* s = in.beginWrite(*f);
  if (!s) return 0;
  std::int64_t serial = 0;
  int rc = in.takeSerial(*s, *f, serial);
  if (in.endWrite(*f, s, rc)) return 0;
  f->reserved = serial;
  return static_cast<std::int32_t>(serial);
}

int SqliteEngine::addVRecords(int dataFile, std::span<std::string> records, std::span<const int> serialAt,
                              std::span<std::int32_t> serials, std::size_t& added) {
  added = 0;
  DataFile* f = opened(dataFile);
  if (!f) return report().error;
  Inst& in = *selected_;
  // Outside a batch each add is a transaction of its own; a number handed
  // out before serves the next add alone.
  if (in.batch.depth == 0 || f->fixed() || f->reserved || records.empty())
    return IsamEngine::addVRecords(dataFile, records, serialAt, serials, added);
  // Within the batch the file is routed once for all the records, and they
  // go in many rows to a statement. A duplicate key undoes its statement
  // alone; its rows then go in one by one, to stop at the duplicate.
  SqlStatements* s = in.beginWrite(*f);
  if (!s) return in.report.error;
  constexpr std::size_t kRowsAtOnce = 64;
  const IsamKeyLayout* serialKey = f->layout.serialKey();
  const std::size_t keyCount = f->layout.keys.size();
  const int width = 2 + static_cast<int>(keyCount);
  std::vector<std::int64_t> ids;
  std::vector<std::string> keys;
  std::int64_t last = 0;
  int rc = 0;
  while (!rc && added < records.size()) {
    // The last few, fewer than a statement's rows, one by one.
    const std::size_t rows = records.size() - added >= kRowsAtOnce ? kRowsAtOnce : 1;
    ids.clear();
    keys.resize(rows * keyCount);
    for (std::size_t r = 0; r < rows && !rc; ++r) {
      std::string& body = records[added + r];
      std::int64_t serial = 0;
      if ((rc = in.takeSerial(*s, *f, serial))) break;
      if (!f->idFits(serial)) {
        rc = in.fail(kIsamWriteFailed, dataFile, 0, "no record id is left for another record");
        break;
      }
      if (!serialAt.empty()) isamPutSerial(body, serialAt[added + r], static_cast<std::int32_t>(serial));
      if (serialKey) putSerial(body, *serialKey, serial);
      ids.push_back(serial);
      for (std::size_t k = 0; k < keyCount; ++k) keys[r * keyCount + k] = f->layout.keys[k].of(body);
    }
    if (rc) break;
    bool inserted = false;
    if (rows > 1) {
      if (sqlite3_stmt* many = s->insertRows(static_cast<int>(rows))) {
        SqlUse use(many);
        for (std::size_t r = 0; r < rows; ++r) {
          const int at = static_cast<int>(r) * width;
          use.bind(at + 1, ids[r]).bind(at + 2, std::string_view(records[added + r]));
          for (std::size_t k = 0; k < keyCount; ++k)
            use.bind(at + 3 + static_cast<int>(k), std::string_view(keys[r * keyCount + k]));
        }
        int step = use.step();
        inserted = step == SQLITE_DONE;
        if (!inserted && (step & 0xFF) != SQLITE_CONSTRAINT) rc = in.stepFail(*f, *s, step);
      }
    }
    for (std::size_t r = 0; r < rows && !rc; ++r) {
      if (!inserted && (rc = in.insert(*s, *f, ids[r], records[added]))) {
        // The numbers taken for the rows after it were not spent.
        f->batchSerial = ids[r];
        break;
      }
      if (!serials.empty()) serials[added] = static_cast<std::int32_t>(ids[r]);
      last = ids[r];
      ++added;
    }
  }
  rc = in.endWrite(*f, s, rc);
  // As after the same adds one by one: the last one added is current, and
  // its number is the serial number unless an add failed after it.
  if (added > 0) {
    f->serialFromAdd = rc == 0;
    f->lastSerial = last;
    f->hasCurrent = true;
    f->currentId = last;
    f->currentBody = records[added - 1];
  }
  return rc;
}

// --- walking an order ----------------------------------------------------------

int SqliteEngine::firstRecord(int keyOrFile, std::span<char> buffer) {
  int k = -1;
  DataFile* f = opened(keyOrFile, Wanted::kEither, k);
  if (!f) return report().error;
  Inst& in = *selected_;
  SqlStatements* s = in.route(*f);
  if (!s) return in.report.error;
  if (k < 0) {
    SqlUse next(s->get(SqlStatements::kPhysicalNext));
    if (!next.get()) return in.prepareFail(*f, *s);
    next.bind(1, std::numeric_limits<std::int64_t>::min()).bind(2, std::int64_t{1});
    int rc = in.readRow(*f, *s, next, buffer, nullptr);
    if (rc == 0) f->physical.placeAt({}, f->currentId, false);
    return rc;
  }
  KeyCursor c;
  SqlUse from(s->key(SqlStatements::kFrom, k));
  if (!from.get()) return in.prepareFail(*f, *s);
  from.bind(1, std::string_view());
  int rc = in.readRow(*f, *s, from, buffer, &c);
  if (rc == 0) f->cursors[k] = std::move(c);
  return rc;
}

int SqliteEngine::nextRecord(int keyOrFile, std::span<char> buffer) {
  int k = -1;
  DataFile* f = opened(keyOrFile, Wanted::kEither, k);
  if (!f) return report().error;
  Inst& in = *selected_;
  KeyCursor& c = k < 0 ? f->physical : f->cursors[k];
  if (!c.valid) return in.fail(kIsamNoCurrent, keyOrFile);
  // A set walked on by nextRecord goes on in the key's whole order.
  int rc = in.nextInOrder(*f, k, c, false, buffer);
  if (rc == 0) c.inSet = false;
  return rc;
}

int SqliteEngine::firstInSet(int keyNumber, std::string_view key, std::span<char> buffer, int significant) {
  int k = 0;
  DataFile* f = opened(keyNumber, Wanted::kKey, k);
  if (!f) return report().error;
  Inst& in = *selected_;
  if (significant < 0) return in.fail(kIsamBadArgument, keyNumber);
  SqlStatements* s = in.route(*f);
  if (!s) return in.report.error;
  KeyCursor c;
  c.inSet = true;
  c.prefix = std::string(key.substr(0, std::min<std::size_t>(significant, key.size())));
  c.prefix.resize(std::min<std::size_t>(significant, f->layout.keys[k].length), '\0');
  SqlUse from(s->key(SqlStatements::kFrom, k));
  if (!from.get()) return in.prepareFail(*f, *s);
  from.bind(1, std::string_view(c.prefix));
  int rc = in.readRow(*f, *s, from, buffer, &c);
  f->cursors[k] = rc == 0 ? std::move(c) : KeyCursor{};
  return rc;
}

int SqliteEngine::nextInSet(int keyNumber, std::span<char> buffer) {
  int k = 0;
  DataFile* f = opened(keyNumber, Wanted::kKey, k);
  if (!f) return report().error;
  Inst& in = *selected_;
  KeyCursor& c = f->cursors[k];
  if (!c.valid || !c.inSet) return in.fail(kIsamNoCurrent, keyNumber);
  return in.nextInOrder(*f, k, c, true, buffer);
}

// --- fixed-length records by position ------------------------------------------

int SqliteEngine::addRecord(int dataFile, std::string_view record) {
  DataFile* f = opened(dataFile);
  if (!f) return report().error;
  Inst& in = *selected_;
  if (!f->fixed()) return addVRecord(dataFile, record);
  SqlStatements* s = in.beginWrite(*f);
  if (!s) return in.report.error;
  std::int64_t last = -1;
  std::string body = in.fixedBody(*f, record);
  int rc = in.maxId(*s, *f, last);
  // A record after the last one that could have a position would be out of
  // reach, as would one after a damaged file's impossible last id.
  if (!rc && !f->hasPosition(std::min<std::int64_t>(last, std::numeric_limits<std::int32_t>::max()) + 1))
    rc = in.fail(kIsamWriteFailed, dataFile, 0, "no 32-bit position is left for another record");
  if (!rc) rc = in.insert(*s, *f, last + 1, body);
  rc = in.endWrite(*f, s, rc);
  if (rc) return rc;
  f->hasCurrent = true;
  f->currentId = last + 1;
  f->currentBody = std::move(body);
  return 0;
}

std::int32_t SqliteEngine::currentPosition(int dataFile) {
  DataFile* f = opened(dataFile);
  if (!f) return 0;
  Inst& in = *selected_;
  if (!f->hasCurrent) {
    in.fail(kIsamNoCurrent, dataFile);
    return 0;
  }
  if (!f->hasPosition(f->currentId)) {
    in.fail(kIsamFileOpenFailed, dataFile, 0,
            "record " + std::to_string(f->currentId) + " has no 32-bit position: the file is damaged");
    return 0;
  }
  return f->positionOf(f->currentId);
}

int SqliteEngine::readAtPosition(int dataFile, std::int32_t position, std::span<char> buffer) {
  DataFile* f = opened(dataFile);
  if (!f) return report().error;
  Inst& in = *selected_;
  if (!f->isPosition(position)) return in.fail(kIsamBadArgument, dataFile, 0, "not a record's position");
  SqlStatements* s = in.route(*f);
  if (!s) return in.report.error;
  std::int64_t id = f->idAt(position);
  SqlUse byId(s->get(SqlStatements::kById));
  if (!byId.get()) return in.prepareFail(*f, *s);
  int rc = byId.bind(1, id).step();
  if (rc == SQLITE_ROW) return in.becomeCurrent(*f, id, byId.bytes(0), buffer);
  if (rc != SQLITE_DONE) return in.stepFail(*f, *s, rc);
  std::int64_t last = -1;
  if (int e = in.maxId(*s, *f, last)) return e;
  return in.fail(id > last ? kIsamBeyondEnd : kIsamNotFound, dataFile);
}

int SqliteEngine::writeAtPosition(int dataFile, std::int32_t position, std::string_view record) {
  DataFile* f = opened(dataFile);
  if (!f) return report().error;
  Inst& in = *selected_;
  if (!f->isPosition(position)) return in.fail(kIsamBadArgument, dataFile, 0, "not a record's position");
  SqlStatements* s = in.beginWrite(*f);
  if (!s) return in.report.error;
  std::int64_t id = f->idAt(position);
  std::string body = f->fixed() ? in.fixedBody(*f, record) : std::string(record);
  int rc = in.update(*s, *f, id, body);
  if (rc == kIsamNotFound) {
    // A gap left by a deletion is filled; past the last record is refused.
    std::int64_t last = -1;
    in.clear();
    rc = in.maxId(*s, *f, last);
    if (!rc) rc = id > last || !f->fixed() ? in.fail(kIsamBeyondEnd, dataFile) : in.insert(*s, *f, id, body);
  }
  rc = in.endWrite(*f, s, rc);
  if (rc == 0 && f->hasCurrent && f->currentId == id) f->currentBody = std::move(body);
  return rc;
}

// --- locks -----------------------------------------------------------------------

int SqliteEngine::lockRecord(int dataFile, int mode, std::int32_t position) {
  DataFile* f = opened(dataFile);
  if (!f) return report().error;
  Inst& in = *selected_;
  if (!f->isPosition(position)) return in.fail(kIsamBadArgument, dataFile, 0, "not a record's position");
  std::int64_t id = f->idAt(position);
  if (mode == kLockRecord) return in.lockRecord(*f, id);
  if (mode == kLockFree) {
    in.unlockRecord(*f, id);
    return 0;
  }
  return in.fail(kIsamBadArgument, dataFile, 0, "lock mode");
}

int SqliteEngine::lockMode(int mode) {
  if (!opened()) return kIsamNoInstance;
  Inst& in = *selected_;
  switch (mode) {
    case kLockReads:
    case kLockResume:
      in.locking = true;
      return 0;
    case kLockSuspend:
      in.locking = false;
      return 0;
    case kLockFree:
      in.locking = false;
      in.releaseAllLocks();
      return 0;
    default:
      return in.fail(kIsamBadArgument, -1, 0, "lock mode");
  }
}

void SqliteEngine::setLockEntry(int fileNumber, int handle, int slot) {
  if (!selected_) return;
  Inst& in = *selected_;
  if (fileNumber < 0 || fileNumber >= in.maxFiles) return;
  // Locks taken through the old entry go with it.
  if (DataFile* f = in.byNumber[fileNumber]; f && f->number == fileNumber) in.releaseLocks(*f);
  LockEntry& e = in.entries[fileNumber];
  e = LockEntry{};
  if (handle < 0) return;
  struct stat st {};
  if (fstat(handle, &st) != 0) return;
  e.slot = slot;
  // One description per lock file and instance, never the caller's own, so
  // the instance's locks live exactly as long as it wants them.
  for (const auto& other : in.entries)
    if (other.file && other.file->device() == st.st_dev && other.file->inode() == st.st_ino) e.file = other.file;
  for (const auto& kept : in.lockFiles)
    if (!e.file && kept->device() == st.st_dev && kept->inode() == st.st_ino) e.file = kept;
  if (!e.file) {
    int sysIo = 0;
    e.file = IsamLockFile::reopen(handle, sysIo);
    if (e.file) in.lockFiles.push_back(e.file);
    if (in.lockFiles.size() > kKeptLockFiles) in.lockFiles.erase(in.lockFiles.begin());
  }
}

void SqliteEngine::clearLockEntries() {
  if (!selected_) return;
  for (auto& f : selected_->files)
    if (!f->listed) selected_->releaseLocks(*f);
  selected_->entries.assign(selected_->maxFiles, LockEntry{});
}

// --- counting and key values -------------------------------------------------------

namespace {

std::int32_t countRows(SqliteEngine::Inst& in, SqliteEngine::DataFile& f) {
  std::string question = memoQuestion('c', 0, {});
  if (const Memo::Answer* known = in.recall(f, question)) return static_cast<std::int32_t>(known->number);
  SqlStatements* s = in.route(f);
  if (!s) return 0;
  std::uint32_t counter = 0;
  bool before = f.changeCounter(counter);
  std::int64_t rows = 0;
  {
    SqlUse count(s->get(SqlStatements::kCount));
    if (!count.get()) {
      in.prepareFail(f, *s);
      return 0;
    }
    int rc = count.step();
    if (rc != SQLITE_ROW) {
      in.stepFail(f, *s, rc);
      return 0;
    }
    rows = count.integer(0);
  }
  in.remember(f, std::move(question), {true, rows, {}}, before, counter);
  return static_cast<std::int32_t>(rows);
}

}  // namespace

std::int32_t SqliteEngine::recordCount(int dataFile) {
  DataFile* f = opened(dataFile);
  return f ? countRows(*selected_, *f) : 0;
}

std::int32_t SqliteEngine::keyCount(int keyNumber) {
  int k = 0;
  DataFile* f = opened(keyNumber, Wanted::kKey, k);
  return f ? countRows(*selected_, *f) : 0;  // every record has an entry in every key
}

namespace {

// The first key value from `target` on, in the direction the statement walks,
// in key `k` of the file, which `keyNumber` names.
int keyValue(SqliteEngine::Inst& in, SqliteEngine::DataFile* f, int k, int keyNumber, std::string_view target,
             std::span<char> keyOut, SqlStatements::KeyId which) {
  std::string_view wanted = target.substr(0, f->layout.keys[k].length);
  std::string question = memoQuestion(which == SqlStatements::kKeyFrom ? 'f' : 'l', k, wanted);
  if (const Memo::Answer* known = in.recall(*f, question)) {
    if (known->found) return copyOut(keyOut, known->bytes), 1;
    in.fail(kIsamNotFound, keyNumber);
    return 0;
  }
  SqlStatements* s = in.route(*f);
  if (!s) return 0;
  std::uint32_t counter = 0;
  bool before = f->changeCounter(counter);
  Memo::Answer answer;
  {
    SqlUse seek(s->key(which, k));
    if (!seek.get()) return in.prepareFail(*f, *s), 0;
    int rc = seek.bind(1, wanted).step();
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) return in.stepFail(*f, *s, rc), 0;
    answer.found = rc == SQLITE_ROW;
    if (answer.found) answer.bytes = seek.bytes(0);
  }
  bool found = answer.found;
  if (found) copyOut(keyOut, answer.bytes);
  else in.fail(kIsamNotFound, keyNumber);
  in.remember(*f, std::move(question), std::move(answer), before, counter);
  return found ? 1 : 0;
}

}  // namespace

int SqliteEngine::firstKey(int keyNumber, std::string_view target, std::span<char> keyOut) {
  int k = 0;
  DataFile* f = opened(keyNumber, Wanted::kKey, k);
  return f ? keyValue(*selected_, f, k, keyNumber, target, keyOut, SqlStatements::kKeyFrom) : 0;
}

int SqliteEngine::lastKey(int keyNumber, std::string_view target, std::span<char> keyOut) {
  int k = 0;
  DataFile* f = opened(keyNumber, Wanted::kKey, k);
  return f ? keyValue(*selected_, f, k, keyNumber, target, keyOut, SqlStatements::kKeyAtOrBelow) : 0;
}

// --- files by name -------------------------------------------------------------------

int SqliteEngine::openFile(int fileNumber, std::string_view name, int mode) {
  if (!opened()) return -1;
  Inst& in = *selected_;
  if (in.directoryGone()) return in.fail(kIsamReadFailed, fileNumber, ENOENT), -1;
  std::string path = in.resolve(name);
  if (in.openData(path, diskName(name), fileNumber, (mode & kModeShared) == 0, false, nullptr)) return -1;
  return in.files.back()->number;
}

int SqliteEngine::closeDataFile(int dataFile) {
  DataFile* f = opened(dataFile);
  if (!f) return report().error;
  Inst& in = *selected_;
  in.closeData(*f);
  return 0;
}

int SqliteEngine::closeFile(int fileNumber, int) {
  if (!opened()) return kIsamNoInstance;
  Inst& in = *selected_;
  if (fileNumber >= 0 && fileNumber < in.maxFiles && in.byNumber[fileNumber] && in.keyOf[fileNumber] < 0)
    in.closeData(*in.byNumber[fileNumber]);
  return 0;
}

int SqliteEngine::checkFreeFiles(int count) {
  if (!opened()) return -1;
  int longest = selected_->longestFreeRun();
  return longest >= count ? longest : -1;
}

int SqliteEngine::createFiles(const TCtIFileDef& def, std::string_view dataExtension, std::string_view, std::int32_t) {
  if (!opened()) return kIsamNoInstance;
  Inst& in = *selected_;
  IsamFileLayout layout;
  if (!IsamFileLayout::from(def, layout))
    return in.fail(kIsamBadArgument, -1, 0, "the definition describes no data file");
  if (in.directoryGone()) return in.fail(kIsamReadFailed, -1, ENOENT);
  std::string path = in.resolve(std::string(def.name) + std::string(dataExtension));
  std::string prefix = exists(path) ? std::string() : in.recordsPrefix(path);
  if (!prefix.empty()) {
    if (int rc = in.recordsBusy(-1)) return rc;
    if (int rc = in.openRecords()) return rc;
  }
  bool existed = false;
  int sysIo = 0;
  std::string detail;
  if (int rc = createOne(path, layout, existed, sysIo, detail, prefix.empty() ? nullptr : in.recordsDb, prefix,
                         tablesApart_))
    return in.fail(rc, -1, sysIo, detail);
  return existed ? in.fail(kIsamFileExists, -1, EEXIST, path) : 0;
}

int SqliteEngine::closeFileDef(const TCtIFileDef& def) {
  if (!opened()) return kIsamNoInstance;
  Inst& in = *selected_;
  std::string prefix = in.resolve(def.name) + ".";
  std::string exact = in.resolve(def.name);
  for (std::size_t i = in.files.size(); i-- > 0;) {
    const std::string& p = in.files[i]->path;
    if (!in.files[i]->listed && (p == exact || p.rfind(prefix, 0) == 0)) in.closeData(*in.files[i]);
  }
  return 0;
}

int SqliteEngine::rebuildFiles(const TCtIFileDef& def, std::string_view dataExtension, std::string_view indexExtension,
                               std::int32_t) {
  if (!opened()) return kIsamNoInstance;
  Inst& in = *selected_;
  IsamFileLayout layout;
  if (!IsamFileLayout::from(def, layout))
    return in.fail(kIsamBadArgument, -1, 0, "the definition describes no data file");
  (void)indexExtension;
  std::string path = in.resolve(std::string(def.name) + std::string(dataExtension));
  for (const auto& f : in.files)
    if (f->path == path) return in.fail(kIsamBadArgument, f->number, 0, "rebuild of an open file");
  if (in.batch.inTxn && in.batch.attached.count(path))
    return in.fail(kIsamBadBatch, -1, 0, "rebuild inside the batch that touched the file");
  in.detach(path);
  std::string prefix;
  bool shared = false;
  if (::access(path.c_str(), F_OK) != 0) {
    int err = errno;
    prefix = err == ENOENT ? in.recordsPrefix(path) : std::string();
    bool has = false;
    if (!prefix.empty() && in.recordsBusy(-1)) return in.report.error;
    if (!prefix.empty() && in.openRecords()) return in.report.error;
    if (!prefix.empty()) {
      std::int64_t number = 0;
      IsamFileLayout known;
      int found = sqlitefile::readShared(in.recordsDb, sharedName(prefix), number, known);
      shared = has = found == SQLITE_OK || (found & 0xFF) == SQLITE_CORRUPT;
    }
    if (prefix.empty() || (!has && (sqlitefile::hasTables(in.recordsDb, prefix, has) != SQLITE_OK || !has)))
      return in.fail(in.directoryGone() ? kIsamReadFailed : kIsamFileOpenFailed, -1, err, path);
  }
  if (int rc = in.acquireOpen(path, true, -1)) return rc;
  sqlite3* db = prefix.empty() ? nullptr : in.recordsDb;
  int rc = prefix.empty() ? sqlitefile::open(path, db) : SQLITE_OK;
  if (rc == SQLITE_OK) rc = sqlitefile::exec(db, isamsql::kBeginImmediate);
  if (rc == SQLITE_OK)
    rc = shared ? sqlitefile::rekeyShared(db, sharedName(prefix), layout) : sqlitefile::rekey(db, layout, prefix);
  if (rc == SQLITE_OK) rc = sqlitefile::exec(db, isamsql::kCommit);
  int error = 0;
  if (rc != SQLITE_OK) {
    error = in.sqlFail(db, rc, -1);
    if (db && !sqlite3_get_autocommit(db)) sqlitefile::exec(db, isamsql::kRollback);
  }
  if (prefix.empty()) sqlite3_close_v2(db);
  in.releaseOpen(path);
  if (error) in.fail(error, -1, in.report.sysIo, in.report.detail);
  return error;
}

int SqliteEngine::deleteFile(int fileNumber) {
  if (!opened()) return kIsamNoInstance;
  Inst& in = *selected_;
  if (fileNumber < 0 || fileNumber >= in.maxFiles || !in.byNumber[fileNumber])
    return in.fail(kIsamBadFileNumber, fileNumber);
  if (in.keyOf[fileNumber] >= 0) return 0;  // a key lives inside its data file
  return deleteDataFile(fileNumber);
}

int SqliteEngine::deleteDataFile(int dataFile) {
  DataFile* f = opened(dataFile);
  if (!f) return report().error;
  Inst& in = *selected_;
  if (f->listed) return in.fail(kIsamBadArgument, dataFile, 0, "a file of the parameter file");
  auto a = in.batch.attached.find(f->file);
  if (a != in.batch.attached.end() && a->second.touched && in.batch.inTxn)
    return in.fail(kIsamBadBatch, dataFile, 0, "delete inside the batch that touched the file");
  // Exclusive for the moment of deletion: refused while anyone else has it open.
  OpenRef& ref = in.openRefs[f->path];
  if (ref.count > 1) return in.fail(kIsamFileLocked, dataFile, 0, "open here twice");
  if (!ref.exclusive) {
    if (int rc = in.engineLock->lock(isamlock::openRegion(f->path), true))
      return in.fail(kIsamFileLocked, dataFile, rc == EAGAIN ? 0 : rc, "open elsewhere");
    ref.exclusive = true;
  }
  std::string path = f->path;
  in.releaseLocks(*f);
  if (f->sharedDb) {
    if (a != in.batch.attached.end()) a->second.sql.erase(f->prefix);
    f->own.reset();
    sqlite3* db = f->db;
    f->db = nullptr;
    int rc = sqlitefile::exec(db, isamsql::kBeginImmediate);
    if (rc == SQLITE_OK)
      rc = f->shared ? sqlitefile::dropShared(db, f->shared, f->layout) : sqlitefile::dropTables(db, "main", f->prefix);
    if (rc == SQLITE_OK) rc = sqlitefile::exec(db, isamsql::kCommit);
    int error = rc == SQLITE_OK ? 0 : in.sqlFail(db, rc, dataFile);
    if (error && !sqlite3_get_autocommit(db)) sqlitefile::exec(db, isamsql::kRollback);
    IsamReport failed = in.report;
    in.closeData(*f);
    if (error) in.report = failed;
    return error;
  }
  in.detach(f->path);
  f->own.reset();
  sqlite3_close_v2(f->db);
  f->db = nullptr;
  // Its journal goes too, so no later file of that name is rolled back with it.
  int removed = ::unlink(path.c_str());
  int sysIo = removed == 0 ? 0 : errno;
  ::unlink((path + "-journal").c_str());
  in.closeData(*f);
  return removed == 0 ? 0 : in.fail(kIsamWriteFailed, dataFile, sysIo, path);
}

int SqliteEngine::fileName(int fileNumber, std::span<char> buffer, int) {
  if (!opened()) return kIsamNoInstance;
  Inst& in = *selected_;
  if (!buffer.empty()) buffer[0] = '\0';
  if (fileNumber < 0 || fileNumber >= in.maxFiles || !in.byNumber[fileNumber])
    return in.fail(kIsamBadFileNumber, fileNumber);
  if (buffer.empty()) return 0;
  std::size_t n = copyOut(buffer.first(buffer.size() - 1), in.byNumber[fileNumber]->name);
  buffer[n] = '\0';
  return 0;
}

// --- batches -------------------------------------------------------------------------

int SqliteEngine::beginBatch() {
  if (!opened()) return kIsamNoInstance;
  Inst& in = *selected_;
  auto& b = in.batch;
  if (b.depth > 0) {
    ++b.depth;
    return 0;
  }
  if (in.markerPath.empty()) return in.fail(kIsamBadBatch, -1, 0, "no database is open");
  if (in.directoryGone()) return in.fail(kIsamReadFailed, -1, ENOENT, "the database directory is gone");
  // A batch that cannot begin is reported by what it could not take: the
  // gate in the engine's lock file, or the file it commits in.
  auto refused = [&](int error, const std::string& file) {
    in.report.name = fileNameOf(file);
    return error;
  };
  if (int rc = in.ensureEngineLock()) return refused(rc, kEngineLockName);
  // Batches of all workstations pass one gate, and only then take their
  // files' write locks: no two batches can wait for each other. Those
  // waiting at the gate pass before a batch that did not wait, and among
  // them who has waited longest passes first, so no workstation waits for
  // more than the others' turns. The next to pass looks often, the others
  // only now and then to see whether their turn has come.
  const auto began = std::chrono::steady_clock::now();
  const auto until = began + kBusyWait;
  IsamTurn turn(*in.engineLock, isamlock::kGate);
  for (;;) {
    auto now = std::chrono::steady_clock::now();
    int rc = turn.take(std::chrono::duration_cast<std::chrono::microseconds>(now - began));
    if (rc == 0) break;
    if (rc != EAGAIN) return refused(in.fail(kIsamLocksUnsupported, -1, rc, "batch gate"), kEngineLockName);
    if (now > until) return refused(in.fail(kIsamBusy, -1, 0, "another batch held the gate"), kEngineLockName);
    std::this_thread::sleep_for(std::chrono::microseconds(turn.next() ? 50 : 250));
  }
  b.gate = true;
  if (!b.db && !in.records.empty()) {
    if (int error = in.openRecords()) {
      in.engineLock->unlock(isamlock::kGate);
      b.gate = false;
      return refused(error, in.records);
    }
    b.db = in.recordsDb;
    b.sharedDb = true;
  }
  if (!b.db) {
    int rc = sqlitefile::open(in.markerPath, b.db);
    if (rc != SQLITE_OK) {
      int error = in.sqlFail(b.db, rc, 0);
      sqlite3_close_v2(b.db);
      b.db = nullptr;
      in.engineLock->unlock(isamlock::kGate);
      b.gate = false;
      return refused(error, in.markerPath);
    }
  }
  // Make room for the files this batch will attach.
  while (b.attached.size() > kKeepAttached) {
    auto oldest = std::min_element(b.attached.begin(), b.attached.end(),
                                   [](auto& x, auto& y) { return x.second.used < y.second.used; });
    in.detach(oldest->first);
  }
  b.depth = 1;
  b.failed = 0;
  return 0;
}

namespace {

// Ends the outermost batch: the transaction is over, so attachments of files
// closed meanwhile can go, and so can the gate.
void endBatch(SqliteEngine::Inst& in, bool undone) {
  auto& b = in.batch;
  // Serial numbers handed out inside an undone batch are free again. What
  // was read inside the batch may differ from what the file now holds.
  for (auto& f : in.files) {
    if (undone) f->reserved = 0;
    f->forgetBatchSerial();
    f->wrote();
  }
  b.inTxn = false;
  b.depth = 0;
  std::vector<std::string> stale;
  for (auto& [path, a] : b.attached) {
    a.touched = false;
    if (a.detachAfter) stale.push_back(path);
  }
  for (const auto& path : stale) in.detach(path);
  for (const auto& path : b.heldOpens) in.releaseOpen(path);
  b.heldOpens.clear();
  if (b.gate) in.engineLock->unlock(isamlock::kGate);
  b.gate = false;
}

}  // namespace

int SqliteEngine::commitBatch() {
  if (!opened()) return kIsamNoInstance;
  Inst& in = *selected_;
  auto& b = in.batch;
  if (b.depth == 0) return in.fail(kIsamBadBatch, -1, 0, "no batch is open");
  if (b.depth > 1) {
    --b.depth;
    return 0;
  }
  int error = b.failed;
  if (!error && b.inTxn && in.directoryGone())
    error = in.fail(kIsamReadFailed, -1, ENOENT, "the database directory is gone");
  // Still inside the batch, so the counters go through its connection.
  if (!error && b.inTxn) error = in.writeBatchSerials();
  b.depth = 0;
  if (!error && b.inTxn) {
    int rc = sqlitefile::exec(b.db, isamsql::kCommit);
    if (rc != SQLITE_OK) error = in.sqlFail(b.db, rc, -1);
  }
  if (error && !sqlite3_get_autocommit(b.db)) sqlitefile::exec(b.db, isamsql::kRollback);
  endBatch(in, error != 0);
  if (error) in.fail(error, in.report.file, in.report.sysIo, in.report.detail);
  return error;
}

int SqliteEngine::rollbackBatch() {
  if (!opened()) return kIsamNoInstance;
  Inst& in = *selected_;
  auto& b = in.batch;
  if (b.depth == 0) return in.fail(kIsamBadBatch, -1, 0, "no batch is open");
  if (b.inTxn && !sqlite3_get_autocommit(b.db)) sqlitefile::exec(b.db, isamsql::kRollback);
  if (--b.depth > 0) {
    // An inner batch gave up: the whole is undone, and the outer commit says so.
    b.inTxn = false;
    b.failed = kIsamBadBatch;
    for (auto& f : in.files) f->reserved = 0;
    return 0;
  }
  endBatch(in, true);
  return 0;
}

int SqliteEngine::checkIntegrity(int dataFile) {
  DataFile* f = opened(dataFile);
  if (!f) return report().error;
  Inst& in = *selected_;
  sqlite3_stmt* check = nullptr;
  int rc =
      sqlite3_prepare_v2(f->db, sqlitefile::expand(isamsql::kIntegrity, "main", nullptr).c_str(), -1, &check, nullptr);
  std::string verdict;
  if (rc == SQLITE_OK && sqlite3_step(check) == SQLITE_ROW)
    verdict = reinterpret_cast<const char*>(sqlite3_column_text(check, 0));
  else rc = sqlite3_extended_errcode(f->db);
  sqlite3_finalize(check);
  if (rc != SQLITE_OK) return in.sqlFail(f->db, rc, dataFile);
  return verdict == "ok" ? 0 : in.fail(kIsamFileOpenFailed, dataFile, 0, verdict);
}

// --- the engine in use -----------------------------------------------------------------

namespace {
IsamEngine* gInstalled = nullptr;
}

IsamEngine& isamEngine() {
  static SqliteEngine sqlite;
  return gInstalled ? *gInstalled : sqlite;
}

IsamEngine* isamSetEngine(IsamEngine* engine) {
  IsamEngine* previous = gInstalled ? gInstalled : &isamEngine();
  gInstalled = engine;
  return previous;
}
