// One engine data file as an SQLite database: its prepared statements on
// one connection and schema, and the creation and checking of its tables.
#pragma once

#include <sqlite3.h>

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/isam/isamlayout.h"

// A statement in use: reset and unbound again when the use ends, so no
// statement keeps a read transaction open between calls.
class SqlUse {
 public:
  explicit SqlUse(sqlite3_stmt* stmt) : stmt_(stmt) {}
  ~SqlUse();
  SqlUse(const SqlUse&) = delete;
  SqlUse& operator=(const SqlUse&) = delete;

  sqlite3_stmt* get() const { return stmt_; }
  SqlUse& bind(int index, std::string_view bytes);
  SqlUse& bind(int index, std::int64_t value);
  // SQLITE_ROW, SQLITE_DONE or an error.
  int step();
  std::int64_t integer(int column) const;
  std::string_view bytes(int column) const;

 private:
  sqlite3_stmt* stmt_;
};

class SqlStatements {
 public:
  enum Id {
    kById,
    kPhysicalNext,
    kInsert,
    kUpdate,
    kDelete,
    kDeleteAll,
    kMaxId,
    kCount,
    kGetSerial,
    kSetSerial,
    kTouch,
    kBeginImmediate,
    kBeginRead,
    kCommit,
    kRollback,
    kIdCount
  };
  enum KeyId {
    kExact,
    kFrom,
    kSameAfter,
    kAfter,
    kSameAfterBodies,
    kAfterBodies,
    kKeyOf,
    kKeyFrom,
    kKeyAtOrBelow,
    kKeyIdCount
  };

  // `shared`: the file's number in the records file's shared tables, or 0
  // for a file of tables of its own (under `prefix`).
  SqlStatements(sqlite3* db, std::string schema, const IsamFileLayout& layout, std::string prefix = {},
                std::int64_t shared = 0);
  ~SqlStatements();
  SqlStatements(const SqlStatements&) = delete;
  SqlStatements& operator=(const SqlStatements&) = delete;

  sqlite3* db() const { return db_; }
  // Prepared on first use; null (with the connection's error) when that fails.
  sqlite3_stmt* get(Id id);
  sqlite3_stmt* key(KeyId id, int key);
  // The insert of `rows` records in one statement, their parameters row
  // after row as the one-record insert takes them.
  sqlite3_stmt* insertRows(int rows);
  int lastError() const { return error_; }
  std::int64_t shared() const { return shared_; }
  // A record's id from its row id as the statements after a place in a
  // key's order give it.
  std::int64_t ownId(std::int64_t rowId) const { return rowId - (shared_ << 32); }

 private:
  sqlite3_stmt* prepare(const std::string& sql);
  // Binds the file's number, the last parameter, of a shared statement.
  sqlite3_stmt* forFile(sqlite3_stmt* stmt) const;
  sqlite3* db_;
  std::string schema_;
  std::string prefix_;
  std::int64_t shared_;
  std::string table_;  // the record table
  int keyCount_;
  int error_ = SQLITE_OK;
  std::array<sqlite3_stmt*, kIdCount> stmts_{};
  std::vector<std::array<sqlite3_stmt*, kKeyIdCount>> keyStmts_;
  sqlite3_stmt* insertRows_ = nullptr;
  int insertRowCount_ = 0;
};

namespace sqlitefile {

// How long a call waits for another workstation's write to end.
inline constexpr int kBusyMilliseconds = 10000;

// The SQL text with {s} (schema), {p} (the tables' prefix), {t} (table), {k}
// and the key lists filled in.
std::string expand(std::string_view sql, std::string_view schema, const IsamFileLayout* layout, int key = 0,
                   std::string_view table = "rec", std::string_view prefix = {});
int exec(sqlite3* db, const std::string& sql);
// Steps a statement. A file of the connection that SQLite rolled back from
// a journal left behind is checked whole first; one found malformed makes
// this and every later step on it SQLITE_CORRUPT, whatever was read.
int step(sqlite3_stmt* stmt);
// The result `rc` of a call on `db`, or SQLITE_CORRUPT as for a step.
int settled(sqlite3* db, int rc);
// The connection's file found malformed so, with SQLite's verdict.
bool damagedFile(sqlite3* db, std::string& file, std::string& verdict);
// Opens an existing file (no creation); the result code, the connection in `db`.
int open(const std::string& path, sqlite3*& db);
// Makes the tables of an empty file (or of one file in the records file,
// under its prefix) under the write lock; `existed` tells whether they were
// there already. The connection must be in no transaction.
int ensureSchema(sqlite3* db, const IsamFileLayout& layout, bool& existed, std::string_view prefix = {});
// Whether the connection's main file holds the tables of that prefix.
int hasTables(sqlite3* db, std::string_view prefix, bool& has);
// Drops the tables of that prefix, in the open transaction.
int dropTables(sqlite3* db, std::string_view schema, std::string_view prefix);
// Whether every process on this machine sees the file's pages as they are
// written, with no lock taken: true on local file systems, false on those
// shared over a network, whose caches are made good only by locks.
bool pagesCoherent(const std::string& path);
// SQLite's handle of the connection's main file, mapped so that its change
// counter can be read; null where the file system or SQLite refuse that.
sqlite3_file* mappedPages(sqlite3* db, const std::string& path);
// The change counter at the front of the mapped file; false when unreadable.
bool changeCounter(sqlite3_file* pages, std::uint32_t& counter);
// Reads the layout kept in the file; SQLITE_NOTFOUND when it has none.
int readLayout(sqlite3* db, const std::string& schema, IsamFileLayout& layout, std::string_view prefix = {});
// Rewrites every record's keys for `layout`, in the open transaction.
int rekey(sqlite3* db, const IsamFileLayout& layout, std::string_view prefix = {});
std::string columnsOf(const IsamFileLayout& layout);

// The records file's shared tables. A data file there is named by its
// name on disk ("B12.CTD").
// The record table of the files of that layout's shape.
std::string shapeTable(const IsamFileLayout& layout);
// Makes the data file as rows of the shared tables, under the write lock;
// `existed` tells whether it was there already, in either form. The
// connection must be in no transaction.
int ensureShared(sqlite3* db, const IsamFileLayout& layout, std::string_view name, bool& existed);
// The file's number and layout; SQLITE_NOTFOUND when the shared tables
// hold no such file.
int readShared(sqlite3* db, std::string_view name, std::int64_t& number, IsamFileLayout& layout);
// Deletes the file's rows, in the open transaction.
int dropShared(sqlite3* db, std::int64_t number, const IsamFileLayout& layout);
// Gives the file the keys of `layout`: its records go under a new number
// with their keys computed again, in the open transaction.
int rekeyShared(sqlite3* db, std::string_view name, const IsamFileLayout& layout);

}  // namespace sqlitefile
