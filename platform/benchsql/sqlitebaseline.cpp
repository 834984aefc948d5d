// The benchmark's plain-SQLite baseline.
#include "platform/benchsql/sqlitebaseline.h"

#include <sqlite3.h>

#include "platform/benchsql/detail/benchsqlsql.h"

// Times nothing itself: it runs inserts, exact lookups and key-ordered reads on one SQLite table
// through four statements prepared once and reused. The constructor opens the file, builds the
// table and prepares them; ok_ turns true only when all of that worked, so check ok() before any
// other call. Each run binds what it needs, steps, then resets to ready the statement for the
// next.
struct SqliteBaseline::Statements {
  sqlite3* db = nullptr;
  sqlite3_stmt* insert = nullptr;
  sqlite3_stmt* append = nullptr;
  sqlite3_stmt* get = nullptr;
  sqlite3_stmt* scan = nullptr;
  ~Statements() {
    for (auto* s : {insert, append, get, scan}) sqlite3_finalize(s);
    sqlite3_close_v2(db);
  }
  sqlite3_stmt* prepare(const char* sql) {
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &s, nullptr);
    return s;
  }
};

SqliteBaseline::SqliteBaseline(const std::string& path) : s_(std::make_unique<Statements>()) {
  if (sqlite3_open(path.c_str(), &s_->db) != SQLITE_OK) return;
  sqlite3_busy_timeout(s_->db, 10000);
  // The CREATE TABLE has no IF NOT EXISTS, so a file that already holds rec stops here with ok_
  // still false.
  if (sqlite3_exec(s_->db, benchsql::kBaselineSetup, nullptr, nullptr, nullptr) != SQLITE_OK) return;
  s_->insert = s_->prepare(benchsql::kInsert);
  s_->append = s_->prepare(benchsql::kAppend);
  s_->get = s_->prepare(benchsql::kExact);
  s_->scan = s_->prepare(benchsql::kKeyOrder);
  ok_ = s_->insert && s_->append && s_->get && s_->scan;
}

SqliteBaseline::~SqliteBaseline() = default;

void SqliteBaseline::begin() { sqlite3_exec(s_->db, benchsql::kBeginImmediate, nullptr, nullptr, nullptr); }

void SqliteBaseline::commit() { sqlite3_exec(s_->db, benchsql::kCommit, nullptr, nullptr, nullptr); }

bool SqliteBaseline::add(std::string_view key, std::string_view body) {
  // SQLITE_STATIC lets SQLite read the caller's bytes in place; they need to last only through the
  // step, since each run binds afresh.
  sqlite3_bind_blob(s_->insert, 1, body.data(), int(body.size()), SQLITE_STATIC);
  sqlite3_bind_blob(s_->insert, 2, key.data(), int(key.size()), SQLITE_STATIC);
  bool done = sqlite3_step(s_->insert) == SQLITE_DONE;
  sqlite3_reset(s_->insert);
  return done;
}

// The SQL picks the id: an empty table gives coalesce(NULL, -1) + 1 = 0, a highest id of 7 gives
// 8.
bool SqliteBaseline::append(std::string_view body) {
  sqlite3_bind_blob(s_->append, 1, body.data(), int(body.size()), SQLITE_STATIC);
  bool done = sqlite3_step(s_->append) == SQLITE_DONE;
  sqlite3_reset(s_->append);
  return done;
}

bool SqliteBaseline::get(std::string_view key, std::string& body) {
  sqlite3_bind_blob(s_->get, 1, key.data(), int(key.size()), SQLITE_STATIC);
  bool found = sqlite3_step(s_->get) == SQLITE_ROW;
  // Copied before the reset, which invalidates the column pointer; a miss leaves body as it was.
  if (found) body.assign(static_cast<const char*>(sqlite3_column_blob(s_->get, 0)), sqlite3_column_bytes(s_->get, 0));
  sqlite3_reset(s_->get);
  return found;
}

long SqliteBaseline::scan() {
  long n = 0;
  std::string body;
  while (sqlite3_step(s_->scan) == SQLITE_ROW) {
    body.assign(static_cast<const char*>(sqlite3_column_blob(s_->scan, 0)), sqlite3_column_bytes(s_->scan, 0));
    ++n;
  }
  sqlite3_reset(s_->scan);
  return n;
}
