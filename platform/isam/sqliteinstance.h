// The state of one SQLite engine instance: its open data files with their
// cursors and record locks, its shared and exclusive opens, and its batch.
// Private to the engine's sources.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/isam/isamlayout.h"
#include "platform/isam/isamlocks.h"
#include "platform/isam/sqliteengine.h"
#include "platform/isam/sqlitefile.h"

namespace sqliteinstance {

// The lock file beside the database that holds opens, gates and the locks
// of records without a lock file of their own.
inline constexpr char kEngineLockName[] = "ENGINE.LOK";
// SQLite attaches at most 10 files to one connection; a batch starts with
// room for this many new ones.
inline constexpr std::size_t kMaxAttached = 10;
inline constexpr std::size_t kKeepAttached = 6;

// The file-name part in one case, as every name of the database is kept.
std::string diskName(std::string_view name);
// Copies as much of `bytes` as fits; the count copied.
std::size_t copyOut(std::span<char> buffer, std::string_view bytes);

// A place in one key's order.
struct KeyCursor {
  bool valid = false;
  std::string key;
  std::int64_t id = 0;
  bool inSet = false;
  std::string prefix;
};

struct HeldLock {
  std::shared_ptr<IsamLockFile> file;
  std::int64_t offset = 0;
  std::int64_t id = 0;
};

// The lock file and slot that the caller named for a file number.
struct LockEntry {
  int slot = 0;
  std::shared_ptr<IsamLockFile> file;
};

// A data file attached to the batch connection.
struct Attached {
  std::string schema;
  std::unique_ptr<SqlStatements> sql;
  std::uint64_t used = 0;
  bool touched = false;
  bool detachAfter = false;  // its file was closed or deleted during the batch
};

// How often the instance has one path open, and whether alone.
struct OpenRef {
  int count = 0;
  bool exclusive = false;
};

}  // namespace sqliteinstance

struct SqliteEngine::DataFile {
  int number = -1;
  std::string name;  // as on disk
  std::string path;
  bool listed = false;  // a fixed file of the parameter file
  IsamFileLayout layout;
  sqlite3* db = nullptr;
  std::unique_ptr<SqlStatements> own;

  bool hasCurrent = false;
  std::int64_t currentId = 0;
  std::string currentBody;
  std::vector<sqliteinstance::KeyCursor> cursors;
  sqliteinstance::KeyCursor physical;

  bool serialFromAdd = false;  // the last serial event was an add
  std::int64_t lastSerial = 0;
  std::int64_t reserved = 0;   // handed out by serialNumber for the next add

  std::vector<sqliteinstance::HeldLock> held;

  DataFile();
  ~DataFile();
  DataFile(const DataFile&) = delete;
  DataFile& operator=(const DataFile&) = delete;

  bool fixed() const;
  // Whether `position` names a record: positive, and at a record's start in
  // a fixed-length file.
  bool isPosition(std::int32_t position) const;
  std::int64_t idAt(std::int32_t position) const;
  // Whether record `id` has a 32-bit position; ids of a damaged file may not.
  bool hasPosition(std::int64_t id) const;
  std::int32_t positionOf(std::int64_t id) const;
};

struct SqliteEngine::Inst {
  IsamReport report;
  int maxFiles = 50;
  std::string dir;
  int dirFd = -1;
  std::string markerPath;  // the marker file of an open database, else empty
  std::vector<DataFile*> byNumber;
  std::vector<int> keyOf;  // -1: the number is a data file's own
  std::vector<std::unique_ptr<DataFile>> files;
  std::vector<sqliteinstance::LockEntry> entries;
  std::shared_ptr<IsamLockFile> engineLock;
  std::map<std::string, sqliteinstance::OpenRef> openRefs;
  bool locking = false;

  struct Batch {
    sqlite3* db = nullptr;
    int depth = 0;
    int failed = 0;
    bool inTxn = false;
    bool gate = false;
    std::map<std::string, sqliteinstance::Attached> attached;
    std::uint64_t clock = 0;
    int nextSchema = 0;
    std::vector<std::string> heldOpens;  // open regions kept until the batch ends
  } batch;

  Inst();
  ~Inst();
  Inst(const Inst&) = delete;
  Inst& operator=(const Inst&) = delete;

  // Records the failure in the report; returns `error`.
  int fail(int error, int file, int sysIo = 0, std::string detail = {});
  // The one place SQLite's failures become engine error numbers.
  int sqlFail(sqlite3* db, int rc, int file);
  void clear();
  bool directoryGone() const;
  // A name of the database as a path in its directory.
  std::string resolve(std::string_view name) const;

  enum class Wanted { kDataFile, kKey, kEither };

  // The open data file under `number` (a key number names its data file, and
  // `key` says which key). Every call on a file but serialNumber ends "just
  // after an add".
  DataFile* lookup(int number, Wanted wanted, int& key, bool serialCall = false);
  DataFile* dataFile(int number, bool serialCall = false);
  DataFile* keyFile(int number, int& key);
  DataFile* keyOrFile(int number, int& key);

  int ensureEngineLock();

  // Shared and exclusive opens.
  int acquireOpen(const std::string& path, bool exclusive, int file);
  void releaseOpen(const std::string& path);

  // Record locks.
  std::pair<std::shared_ptr<IsamLockFile>, std::int64_t> lockPlace(const DataFile& f);
  bool holds(const DataFile& f, std::int64_t id) const;
  int lockRecord(DataFile& f, std::int64_t id);
  void unlockRecord(DataFile& f, std::int64_t id);
  void releaseLocks(DataFile& f);
  void releaseAllLocks();

  // File numbers.
  void sizeTables(int count);
  int freeRunAt(int count) const;
  void place(DataFile* f, int number);
  // Opens an existing data file under `number`; 0 or the error, whose
  // report names the file (it is not open, so fileName cannot).
  int openData(const std::string& path, const std::string& name, int number, bool exclusive,
               bool listed, const IsamFileLayout* expected);
  int openNamed(const std::string& path, const std::string& name, int number, bool exclusive,
                bool listed, const IsamFileLayout* expected);
  void closeData(DataFile& f);

  // Batches.
  void detach(const std::string& path);
  int doom(int error);
  // The statements a call on `f` uses: its own connection's outside a batch;
  // inside one, its attachment to the batch connection, whose write lock it
  // takes at the first touch so that no read lock ever waits to be upgraded.
  SqlStatements* route(DataFile& f);
  // Starts a writing call: its own transaction outside a batch.
  SqlStatements* beginWrite(DataFile& f);
  // Ends a writing call: commits it when it succeeded, else undoes it. In a
  // batch, a failure that is no ordinary answer dooms the batch.
  int endWrite(DataFile& f, SqlStatements* s, int error);
  // Failure of a step on `s` outside the ordinary answers.
  int stepFail(DataFile& f, SqlStatements& s, int rc);
  int prepareFail(DataFile& f, SqlStatements& s);

  // Records.
  // Makes a found record current, after taking its lock when reads lock. A
  // newly locked record is read again under its lock.
  int becomeCurrent(DataFile& f, SqlStatements& s, std::int64_t id, std::string_view body,
                    std::span<char> buffer);
  // Steps a statement over (id, body[, key]) rows; 101 when it yields none.
  int readRow(DataFile& f, SqlStatements& s, SqlUse& use, std::span<char> buffer,
              sqliteinstance::KeyCursor* cursor);
  // The next row after the cursor in a key's order.
  int nextInOrder(DataFile& f, SqlStatements& s, int k, sqliteinstance::KeyCursor& c,
                  std::span<char> buffer);
  int readSerial(SqlStatements& s, DataFile& f, std::int64_t& serial);
  int writeSerial(SqlStatements& s, DataFile& f, std::int64_t serial);
  int insert(SqlStatements& s, DataFile& f, std::int64_t id, const std::string& body);
  int update(SqlStatements& s, DataFile& f, std::int64_t id, const std::string& body);
  int maxId(SqlStatements& s, DataFile& f, std::int64_t& id);
  // A fixed-length record's body: cut or padded with NULs to its length.
  std::string fixedBody(const DataFile& f, std::string_view record) const;
};
