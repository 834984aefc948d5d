// SQLite's own full-text index, what the search benchmark holds the word
// index against: one row per comment, its words given as ready tokens.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class SqliteFts {
 public:
  // A new file at `path` with an FTS5 table of (tokens, topic, number),
  // rollback journal and synchronous FULL, as the engine keeps its files.
  // The tokens are split at anything but letters and digits.
  explicit SqliteFts(const std::string& path);
  ~SqliteFts();
  SqliteFts(const SqliteFts&) = delete;
  SqliteFts& operator=(const SqliteFts&) = delete;

  bool ok() const { return ok_; }
  // One comment's tokens, separated by blanks; its own transaction.
  bool add(std::int32_t topic, std::int32_t number, const std::string& tokens);
  // Builds the index again from the rows' stored tokens, one commit.
  bool rebuild();
  // The (topic, number) of every row matching the FTS5 query, or false
  // when the query is refused.
  bool match(const std::string& query, std::vector<std::pair<std::int32_t, std::int32_t>>& rows);

 private:
  struct Statements;
  std::unique_ptr<Statements> s_;
  bool ok_ = false;
};
