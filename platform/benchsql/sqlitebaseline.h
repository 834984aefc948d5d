// Plain SQLite doing an engine's work by hand, with prepared statements on a
// file of the same kind: what the benchmark holds the engine against.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

class SqliteBaseline {
 public:
  // A new file at `path` with a table of (id, body, key) and an index on key,
  // rollback journal and synchronous FULL, as the engine keeps its files.
  explicit SqliteBaseline(const std::string& path);
  ~SqliteBaseline();
  SqliteBaseline(const SqliteBaseline&) = delete;
  SqliteBaseline& operator=(const SqliteBaseline&) = delete;

  bool ok() const { return ok_; }
  void begin();
  void commit();
  // Inserts a record; outside begin/commit it is its own transaction.
  bool add(std::string_view key, std::string_view body);
  // Appends a record as the next position.
  bool append(std::string_view body);
  // The body under exactly this key, or false.
  bool get(std::string_view key, std::string& body);
  // Reads every record in key order; their number.
  long scan();

 private:
  struct Statements;
  std::unique_ptr<Statements> s_;
  bool ok_ = false;
};
