/*
 * Looks up, deletes and spoils stored files by name, and copies a directory while a transaction is
 * open in it. A name may stand for a plain file in the directory, for a pair of tables of its own
 * in the SQLite file, or for a row in the shared tables there. The lookups try these forms in that
 * order and act on the first that matches. Each call opens and closes its own connection, so no
 * state is held between calls.
 */
#include "tests/platform/isam/storedfiles.h"

#include <sqlite3.h>

#include <fstream>

namespace storedfiles {

namespace {

constexpr char kRecords[] = "RECORDS.DB";

// Runs `sql` on the records file with the file's name for ?1; the first
// column of its first row as an integer, or -1.
long long onRecords(const std::filesystem::path& dir, const std::string& sql, const std::string& name) {
  sqlite3* db = nullptr;
  long long answer = -1;
  // Without SQLITE_OPEN_CREATE a missing records file makes the open fail, so a query gives -1 and
  // leaves no empty database behind.
  if (sqlite3_open_v2((dir / kRecords).c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
    sqlite3_busy_timeout(db, 10000);
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) == SQLITE_OK) {
      // For SQL with no ?1, such as DROP TABLE, this bind fails and the statement still runs; its
      // result is ignored for that reason.
      sqlite3_bind_text(stmt, 1, name.c_str(), -1, SQLITE_TRANSIENT);
      if (sqlite3_step(stmt) == SQLITE_ROW) answer = sqlite3_column_int64(stmt, 0);
    }
    sqlite3_finalize(stmt);
  }
  // Closed after a failed open too, since SQLite usually hands back a handle even then.
  sqlite3_close(db);
  return answer;
}

// Table names can't be bound as parameters, so they go into the SQL text: file a with rec gives
// "a/rec", and the quotes are needed for the slash.
std::string quoted(const std::string& name, const char* table) { return "\"" + name + "/" + table + "\""; }

// A file made in the shared tables: its number there, or -1.
long long sharedNumber(const std::filesystem::path& dir, const std::string& name) {
  return onRecords(dir, "SELECT number FROM \"shared/files\" WHERE name = ?1", name);
}

bool hasOwnTables(const std::filesystem::path& dir, const std::string& name) {
  // count(*) yields a row even with no match, so 0 means absent, while -1 from a failed query also
  // reads as false.
  return onRecords(dir, "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = ?1 || '/meta'", name) > 0;
}

}  // namespace

bool exists(const std::filesystem::path& dir, const std::string& name) {
  if (std::filesystem::exists(dir / name)) return true;
  if (!std::filesystem::exists(dir / kRecords)) return false;
  return hasOwnTables(dir, name) || sharedNumber(dir, name) >= 0;
}

void remove(const std::filesystem::path& dir, const std::string& name) {
  if (std::filesystem::remove(dir / name) || !std::filesystem::exists(dir / kRecords)) return;
  if (hasOwnTables(dir, name)) {
    // Each DROP commits by itself. The meta table goes last because hasOwnTables looks for it: if
    // the first drop alone succeeds, a second call still finds the file and finishes.
    onRecords(dir, "DROP TABLE " + quoted(name, "rec"), name);
    onRecords(dir, "DROP TABLE " + quoted(name, "meta"), name);
    return;
  }
  long long number = sharedNumber(dir, name);
  if (number < 0) return;
  // Its records in the table of its shape, whose name the catalogue gives.
  sqlite3* db = nullptr;
  if (sqlite3_open_v2((dir / kRecords).c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
    sqlite3_busy_timeout(db, 10000);
    sqlite3_stmt* shape = nullptr;
    std::string table;
    if (sqlite3_prepare_v2(db, "SELECT shape FROM \"shared/files\" WHERE number = ?1", -1, &shape, nullptr) ==
        SQLITE_OK) {
      sqlite3_bind_int64(shape, 1, number);
      if (sqlite3_step(shape) == SQLITE_ROW) table = reinterpret_cast<const char*>(sqlite3_column_text(shape, 0));
    }
    sqlite3_finalize(shape);
    std::string n = std::to_string(number);
    // One transaction covers the records, the meta rows and the catalogue row. The number is an
    // integer, so joining it into the text needs no quoting.
    std::string sql = "BEGIN; DELETE FROM \"" + table + "\" WHERE file = " + n +
                      "; DELETE FROM \"shared/meta\" WHERE file = " + n +
                      "; DELETE FROM \"shared/files\" WHERE number = " + n + "; COMMIT";
    sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
  }
  sqlite3_close(db);
}

void damage(const std::filesystem::path& dir, const std::string& name) {
  if (std::filesystem::exists(dir / name)) {
    std::ofstream(dir / name, std::ios::binary | std::ios::trunc) << std::string(4096, 'x');
    return;
  }
  if (hasOwnTables(dir, name)) {
    // Only the layout value changes; the tables stay, so exists still finds the file.
    onRecords(dir, "UPDATE " + quoted(name, "meta") + " SET value = 'spoilt' WHERE name = 'layout'", name);
    return;
  }
  onRecords(dir,
            "UPDATE \"shared/meta\" SET value = 'spoilt' WHERE name = 'layout' AND "
            "file = (SELECT number FROM \"shared/files\" WHERE name = ?1)",
            name);
}

void copyMidCommit(const std::filesystem::path& dir, const std::filesystem::path& into) {
  sqlite3* db = nullptr;
  if (sqlite3_open_v2((dir / kRecords).c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
    // Rows of a table of their own, then a transaction that rewrites most
    // of them: a page cache this small writes pages over the old ones
    // long before the commit.
    sqlite3_exec(db,
                 "CREATE TABLE spill(x);"
                 "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 500)"
                 " INSERT INTO spill SELECT randomblob(600) FROM n;"
                 "PRAGMA cache_size = 2; BEGIN IMMEDIATE;"
                 "UPDATE spill SET x = randomblob(700) WHERE rowid % 2 = 0; DELETE FROM spill WHERE rowid % 3 = 0",
                 nullptr, nullptr, nullptr);
    // Copied while the transaction is open, so the copy takes the database together with any
    // journal SQLite keeps beside it. Of the 500 rows, 250 are updated and 83 more deleted, far
    // beyond a two-page cache.
    for (const auto& entry : std::filesystem::directory_iterator(dir))
      if (entry.is_regular_file())
        std::filesystem::copy_file(entry.path(), into / entry.path().filename(),
                                   std::filesystem::copy_options::overwrite_existing);
    // Undoes the update and delete in the source directory; the spill table and its 500 rows were
    // committed before BEGIN and remain.
    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
  }
  sqlite3_close(db);
}

}  // namespace storedfiles
