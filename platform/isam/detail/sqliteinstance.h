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
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/isam/isamlayout.h"
#include "platform/isam/detail/isamlocks.h"
#include "platform/isam/sqliteengine.h"
#include "platform/isam/detail/sqlitefile.h"

namespace sqliteinstance {

// The lock file beside the database that holds opens, gates and the locks
// of records without a lock file of their own.
inline constexpr char kEngineLockName[] = "ENGINE.LOK";
// The records file beside the database: a database made with it keeps every
// data file of its directory as tables in it, so that a batch over several
// data files commits one file. A database without it keeps a file each.
inline constexpr char kRecordsName[] = "RECORDS.DB";
// SQLite attaches at most 10 files to one connection; a batch starts with
// room for this many new ones.
inline constexpr std::size_t kMaxAttached = 10;
inline constexpr std::size_t kKeepAttached = 6;
// Closed files whose connections an instance keeps for opening them again.
// A search walks every topic's two files in turn, so it is a few hundred.
inline constexpr std::size_t kParkedFiles = 256;
inline constexpr std::size_t kKeptLockFiles = 128;
// A batch that has locked this many records of one file (and each power of
// two more) tries to lock all of them at once; see Inst::lockRecord.
inline constexpr std::size_t kSpanAfter = 64;
// A file opened without a number of its own gets one past the parameter
// file's count when those are taken, up to this many in all: the files of
// every topic a search walks stay open under numbers of their own.
inline constexpr int kMostFileNumbers = 16384;

// The file-name part in one case, as every name of the database is kept.
std::string diskName(std::string_view name);
// A data file's name in the records file's shared tables: its prefix
// without the slash.
inline std::string_view sharedName(std::string_view prefix) {
  return prefix.substr(0, prefix.empty() ? 0 : prefix.size() - 1);
}
// Copies as much of `bytes` as fits; the count copied.
std::size_t copyOut(std::span<char> buffer, std::string_view bytes);

// Rows read ahead of a cursor in its order, under one read transaction.
// They stand for the file only while its change counter and this
// instance's writes to it are what they were when the rows were read.
struct ReadAhead {
  // A row's key and body lie one after the other in `bytes`.
  struct Row {
    std::int64_t id = 0;
    std::size_t at = 0;
    std::uint32_t keyLength = 0;
    std::uint32_t bodyLength = 0;
  };
  std::vector<Row> rows;
  std::string bytes;
  std::size_t next = 0;  // the first row not handed out yet
  bool ends = false;     // the order (or the set) ends after the rows
  bool inSet = false;    // read for a set: they stop at its prefix
  bool stamped = false;  // the change counter was read with them
  std::uint32_t stamp = 0;
  std::uint64_t writes = 0;
  std::size_t want = 0;  // how many rows the last reading asked for

  bool empty() const { return next >= rows.size() && !ends; }
  void clear() {
    rows.clear();
    bytes.clear();
    next = 0;
    ends = false;
  }
  void add(std::int64_t id, std::string_view key, std::string_view body) {
    rows.push_back({id, bytes.size(), static_cast<std::uint32_t>(key.size()), static_cast<std::uint32_t>(body.size())});
    bytes.append(key).append(body);
  }
  std::string_view key(const Row& row) const { return std::string_view(bytes).substr(row.at, row.keyLength); }
  std::string_view body(const Row& row) const {
    return std::string_view(bytes).substr(row.at + row.keyLength, row.bodyLength);
  }
};

// Answers of reads by key (a record under a key, the key value nearest a
// target, a count), kept like rows read ahead: while the change counter
// and this instance's writes are what they were when they were read.
struct Memo {
  struct Answer {
    bool found = false;
    std::int64_t number = 0;  // the record's id, or the count
    std::string bytes;        // the record, or the key value
  };
  std::unordered_map<std::string, Answer> answers;
  std::uint32_t stamp = 0;
  std::uint64_t writes = 0;
  std::size_t bytes = 0;
};

// A place in one key's order (or in physical order, without a key).
struct KeyCursor {
  bool valid = false;
  std::string key;
  std::int64_t id = 0;
  bool inSet = false;
  std::string prefix;
  ReadAhead ahead;
  // The cursor stands at a row read ahead without its key: `key` is still
  // that of an earlier place, and is settled before the next reading.
  bool keyPending = false;

  // Stands at a record read on its own; nothing is read ahead of it yet.
  void placeAt(std::string at, std::int64_t record, bool set) {
    valid = true;
    key = std::move(at);
    id = record;
    inSet = set;
    keyPending = false;
    ahead.clear();
    ahead.want = 0;
  }
};

struct HeldLock {
  std::shared_ptr<IsamLockFile> file;
  std::int64_t offset = 0;
  std::int64_t id = 0;
};

// The lock over every record of a file at once, from the base of its locks.
struct HeldSpan {
  std::shared_ptr<IsamLockFile> file;
  std::int64_t base = 0;
};

// The lock file and slot that the caller named for a file number.
struct LockEntry {
  int slot = 0;
  std::shared_ptr<IsamLockFile> file;
};

// A file attached to the batch connection, with the statements of each data
// file in it by the prefix of its tables.
struct Attached {
  std::string schema;
  std::map<std::string, std::unique_ptr<SqlStatements>> sql;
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
  std::string name;    // as on disk
  std::string path;    // what the database calls it, also where it is in the records file
  std::string file;    // the SQLite file that holds it
  std::string prefix;  // of its tables there: empty in a file of its own
  // Its number in the records file's shared tables; 0 when its tables are
  // its own (under `prefix`, or a file of its own).
  std::int64_t shared = 0;
  bool sharedDb = false;     // `db` is the instance's connection to the records file
  std::uint64_t device = 0;  // the file's identity when it was opened
  std::uint64_t inode = 0;
  // The change counter when it was closed: unchanged, so is its layout.
  bool parkedStamped = false;
  std::uint32_t parkedStamp = 0;
  bool listed = false;  // a fixed file of the parameter file
  IsamFileLayout layout;
  sqlite3* db = nullptr;
  std::unique_ptr<SqlStatements> own;
  // SQLite's own handle of the file, through which its first page is read
  // for the change counter; null where that reading cannot be trusted.
  sqlite3_file* pages = nullptr;
  // Rises with every write of this instance to the file and at the end of
  // every batch, so rows read before are not taken for the file after. All
  // of the instance's opens of one file share it, so a write counts for all
  // of them at once however many files are open.
  std::shared_ptr<std::uint64_t> writeCount = std::make_shared<std::uint64_t>(0);
  std::uint64_t writes() const { return *writeCount; }
  void wrote() { ++*writeCount; }

  bool hasCurrent = false;
  std::int64_t currentId = 0;
  std::string currentBody;
  std::vector<sqliteinstance::KeyCursor> cursors;
  sqliteinstance::KeyCursor physical;

  bool serialFromAdd = false;  // the last serial event was an add
  std::int64_t lastSerial = 0;
  std::int64_t reserved = 0;  // handed out by serialNumber for the next add
  // Inside a batch the serial counter is kept here once read, and written
  // back when the batch commits: nobody else can write the file meanwhile.
  bool batchSerialRead = false;
  bool batchSerialChanged = false;
  std::int64_t batchSerial = 0;

  // By record id: a walk that locks what it reads asks for each record.
  std::unordered_map<std::int64_t, sqliteinstance::HeldLock> held;
  std::vector<sqliteinstance::HeldSpan> spans;
  std::vector<sqliteinstance::HeldLock> waits;  // records found taken, waited for
  sqliteinstance::Memo memo;

  DataFile();
  ~DataFile();
  DataFile(const DataFile&) = delete;
  DataFile& operator=(const DataFile&) = delete;

  bool fixed() const;
  // Whether a record may have that id: in the shared tables a file's ids
  // are the low 32 bits of its rows' ids.
  bool idFits(std::int64_t id) const;
  // Whether `position` names a record: positive, and at a record's start in
  // a fixed-length file.
  bool isPosition(std::int32_t position) const;
  std::int64_t idAt(std::int32_t position) const;
  // Whether record `id` has a 32-bit position; ids of a damaged file may not.
  bool hasPosition(std::int64_t id) const;
  std::int32_t positionOf(std::int64_t id) const;
  // The change counter the file holds now (SQLite raises it with every
  // commit that changed the file); false when it cannot be read so.
  bool changeCounter(std::uint32_t& counter) const;
  void forgetBatchSerial();
  // Forgets what belongs to one open: the current record, cursors, serial
  // numbers handed out. The connection and what it read stay.
  void forgetOpen();
};

struct SqliteEngine::Inst {
  IsamReport report;
  int maxFiles = 50;
  std::string dir;
  int dirFd = -1;
  std::string markerPath;  // the marker file of an open database, else empty
  std::string records;     // the records file, when the database has one
  sqlite3* recordsDb = nullptr;
  sqlite3_file* recordsPages = nullptr;
  std::vector<DataFile*> byNumber;
  std::vector<int> keyOf;  // -1: the number is a data file's own
  std::vector<std::unique_ptr<DataFile>> files;
  // Files closed lately, with their connections kept, so that the files of
  // many topics taking turns in few file numbers open again cheaply.
  std::vector<std::unique_ptr<DataFile>> parked;
  // Descriptions of lock files named lately, kept (holding no lock) for
  // the files that open again.
  std::vector<std::shared_ptr<IsamLockFile>> lockFiles;
  std::vector<sqliteinstance::LockEntry> entries;
  // Kept from record to record, so that writing one allocates nothing.
  std::vector<std::string> keyValues;
  std::vector<std::string_view> keyViews;
  std::string body;
  std::shared_ptr<IsamLockFile> engineLock;
  std::map<std::string, sqliteinstance::OpenRef> openRefs;
  bool locking = false;

  struct Batch {
    // The marker file's own connection; or, in a database with the records
    // file, the instance's connection to it, whose page cache its commits
    // then keep.
    sqlite3* db = nullptr;
    bool sharedDb = false;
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
  // 12 for a file of the connection found damaged after a rollback from a
  // journal left behind, the report naming that file; else 0.
  int failDamaged(sqlite3* db, int file);
  void clear();
  bool directoryGone() const;
  // A name of the database as a path in its directory.
  std::string resolve(std::string_view name) const;
  // The prefix of the tables of a data file that is not a file of its own,
  // or empty when it is one (or the database keeps its files apart).
  std::string recordsPrefix(const std::string& path) const;
  // The connection to the records file; 0 or the error, reported for `file`.
  int openRecords(int file = -1);
  void closeRecords();
  // Refuses (kIsamBadBatch) while this instance's batch writes the records
  // file: making or dropping tables beside it would wait for that batch.
  int recordsBusy(int file);
  // The attachment of that file and the statements of `f` in it.
  SqlStatements* attachedStatements(sqliteinstance::Attached& a, DataFile& f);

  // The open data file under `number` (a key number names its data file, and
  // `key` says which key). Every call on a file but serialNumber ends "just
  // after an add".
  DataFile* lookup(int number, Wanted wanted, int& key, bool serialCall = false);

  int ensureEngineLock();

  // Shared and exclusive opens.
  int acquireOpen(const std::string& path, bool exclusive, int file);
  void releaseOpen(const std::string& path);

  // Record locks.
  std::pair<std::shared_ptr<IsamLockFile>, std::int64_t> lockPlace(const DataFile& f);
  bool holds(const DataFile& f, std::int64_t id) const;
  int lockRecord(DataFile& f, std::int64_t id);
  // Every record of the file at once, kept as the records' own locks are:
  // refused (42) while another holds or waits for any of them.
  int lockAllRecords(DataFile& f);
  void unlockRecord(DataFile& f, std::int64_t id);
  // Whether a lock over all the records of `f` covers that byte.
  bool spanned(const DataFile& f, const IsamLockFile* file, std::int64_t at) const;
  // In a batch, the lock over every record of `f`, when nobody else holds
  // or waits for any: false, and nothing reported, when refused.
  bool spanInBatch(DataFile& f, const std::shared_ptr<IsamLockFile>& file, std::int64_t base);
  void releaseLocks(DataFile& f);
  void releaseAllLocks();

  // File numbers.
  void sizeTables(int count);
  int freeRunAt(int count) const;
  // The first of `count` free numbers, the tables grown for them when the
  // parameter file's count is taken; -1 when there are none.
  int takeFreeRun(int count);
  // The longest run of free numbers, counting those the tables may grow by.
  int longestFreeRun() const;
  void place(DataFile* f, int number);
  // Opens an existing data file under `number`; 0 or the error, whose
  // report names the file (it is not open, so fileName cannot).
  int openData(const std::string& path, const std::string& name, int number, bool exclusive, bool listed,
               const IsamFileLayout* expected);
  int openNamed(const std::string& path, const std::string& name, int number, bool exclusive, bool listed,
                const IsamFileLayout* expected);
  void closeData(DataFile& f);
  // The parked connection of that very file (same path and identity), or null.
  std::unique_ptr<DataFile> unpark(const std::string& path, std::uint64_t device, std::uint64_t inode);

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
  int becomeCurrent(DataFile& f, std::int64_t id, std::string_view body, std::span<char> buffer);
  // Steps a statement over (id, body[, key]) rows; 101 when it yields none.
  int readRow(DataFile& f, SqlStatements& s, SqlUse& use, std::span<char> buffer, sqliteinstance::KeyCursor* cursor);
  // The next row after the cursor in a key's order (k >= 0) or in physical
  // order (k < 0); a set stops at the cursor's prefix. The cursor moves only
  // when a record became current.
  int nextInOrder(DataFile& f, int k, sqliteinstance::KeyCursor& c, bool inSet, std::span<char> buffer);
  // A remembered answer that still stands for the file, or null.
  const sqliteinstance::Memo::Answer* recall(DataFile& f, const std::string& question);
  // Keeps an answer read between two readings of the change counter that
  // agree: no commit can have come between them and the read.
  void remember(DataFile& f, std::string question, sqliteinstance::Memo::Answer answer, bool before,
                std::uint32_t counter);
  // Whether the rows read ahead still stand for the file.
  bool aheadHolds(const DataFile& f, const sqliteinstance::ReadAhead& ahead) const;
  // Reads the rows after the cursor into its read-ahead.
  int readAhead(DataFile& f, SqlStatements& s, int k, sqliteinstance::KeyCursor& c, bool inSet);
  int readSerial(SqlStatements& s, DataFile& f, std::int64_t& serial);
  int writeSerial(SqlStatements& s, DataFile& f, std::int64_t serial);
  // A fresh serial number of the file, taken for good (in a batch: when the
  // batch commits).
  int takeSerial(SqlStatements& s, DataFile& f, std::int64_t& serial);
  // Writes back the serial counters a batch kept; before its commit.
  int writeBatchSerials();
  // The record's key values, as views of `body` or of `keyValues`: valid
  // while `body` is, until the next call.
  std::span<const std::string_view> keysOf(const DataFile& f, std::string_view body);
  int insert(SqlStatements& s, DataFile& f, std::int64_t id, const std::string& body);
  int update(SqlStatements& s, DataFile& f, std::int64_t id, const std::string& body);
  int maxId(SqlStatements& s, DataFile& f, std::int64_t& id);
  // A fixed-length record's body: cut or padded with NULs to its length.
  std::string fixedBody(const DataFile& f, std::string_view record) const;
};
