/*
 * Stores token texts in an FTS5 table and finds their rows by full-text query. The constructor
 * opens the file, creates the table if absent and prepares an insert and a query; unless all of
 * that worked, add, rebuild and match return false. Both statements are reset at the start of
 * their next use, not after a run.
 */
#include "platform/benchsql/sqlitefts.h"

#include <sqlite3.h>

#include "platform/benchsql/detail/benchsqlsql.h"

struct SqliteFts::Statements {
  sqlite3* db = nullptr;
  sqlite3_stmt* add = nullptr;
  sqlite3_stmt* match = nullptr;
  ~Statements() {
    // sqlite3_close refuses while statements remain, so both go first; finalizing null does
    // nothing.
    sqlite3_finalize(add);
    sqlite3_finalize(match);
    sqlite3_close(db);
  }
};

SqliteFts::SqliteFts(const std::string& path) : s_(std::make_unique<Statements>()) {
  if (sqlite3_open(path.c_str(), &s_->db) != SQLITE_OK) return;
  if (sqlite3_exec(s_->db, benchsql::kFtsSetup, nullptr, nullptr, nullptr) != SQLITE_OK) return;
  ok_ = sqlite3_prepare_v2(s_->db, benchsql::kFtsAdd, -1, &s_->add, nullptr) == SQLITE_OK &&
        sqlite3_prepare_v2(s_->db, benchsql::kFtsMatch, -1, &s_->match, nullptr) == SQLITE_OK;
}

SqliteFts::~SqliteFts() = default;

bool SqliteFts::add(std::int32_t topic, std::int32_t number, const std::string& tokens) {
  if (!ok_) return false;
  sqlite3_reset(s_->add);
  sqlite3_bind_text(s_->add, 1, tokens.data(), static_cast<int>(tokens.size()), SQLITE_TRANSIENT);
  sqlite3_bind_int(s_->add, 2, topic);
  sqlite3_bind_int(s_->add, 3, number);
  return sqlite3_step(s_->add) == SQLITE_DONE;
}

bool SqliteFts::rebuild() {
  return ok_ && sqlite3_exec(s_->db, benchsql::kFtsRebuild, nullptr, nullptr, nullptr) == SQLITE_OK;
}

bool SqliteFts::match(const std::string& query, std::vector<std::pair<std::int32_t, std::int32_t>>& rows) {
  rows.clear();
  if (!ok_) return false;
  sqlite3_reset(s_->match);
  sqlite3_bind_text(s_->match, 1, query.data(), static_cast<int>(query.size()), SQLITE_TRANSIENT);
  int rc;
  while ((rc = sqlite3_step(s_->match)) == SQLITE_ROW) {
    rows.emplace_back(sqlite3_column_int(s_->match, 0), sqlite3_column_int(s_->match, 1));
  }
  // A query without hits still ends in SQLITE_DONE, giving true and empty rows; a malformed one
  // ends in an error code.
  return rc == SQLITE_DONE;
}
