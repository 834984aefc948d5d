// SQLite statements and tables of one data file.
#include "platform/isam/detail/sqlitefile.h"

#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <iterator>
#include <map>
#include <mutex>

#include "platform/views/core/vbyteorder.h"

#include "platform/isam/detail/isamsql.h"
#include "platform/isam/detail/sqlitevfs.h"

// Runs the SQL for a data file's records through the SQLite C API, in two forms: tables of the
// file's own, named with a prefix, or tables shared by files of the same key shape, where a
// nonzero file number marks the rows. SqlStatements fills in a template with expand, prepares it
// at first use and keeps it; SqlUse borrows such a statement, binds and steps it, and resets it
// when it goes out of scope. Results of step and exec pass through settled, which turns them into
// SQLITE_CORRUPT once a file of the connection is known to be damaged. ensureSchema and
// ensureShared run their own transaction; the rekey and drop functions begin none, so their steps
// hold together only inside the caller's.
SqlUse::~SqlUse() {
  if (stmt_) {
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
  }
}

// SQLITE_STATIC makes SQLite keep the pointer and not a copy, so the bytes must stay alive and
// unmoved until the last step of this use.
SqlUse& SqlUse::bind(int index, std::string_view bytes) {
  // A zero-length blob still binds as a blob, never as NULL.
  sqlite3_bind_blob(stmt_, index, bytes.empty() ? "" : bytes.data(), static_cast<int>(bytes.size()), SQLITE_STATIC);
  return *this;
}

SqlUse& SqlUse::bind(int index, std::int64_t value) {
  sqlite3_bind_int64(stmt_, index, value);
  return *this;
}

// Goes through the wrapper and not straight to sqlite3_step, so that a file found damaged is
// reported here too.
int SqlUse::step() { return sqlitefile::step(stmt_); }

std::int64_t SqlUse::integer(int column) const { return sqlite3_column_int64(stmt_, column); }

// The view points into SQLite's own memory and ends with the next step or reset, so a caller that
// needs the bytes longer copies them. NULL and a zero-length blob both come back as an empty view.
std::string_view SqlUse::bytes(int column) const {
  const void* data = sqlite3_column_blob(stmt_, column);
  int n = sqlite3_column_bytes(stmt_, column);
  return data ? std::string_view(static_cast<const char*>(data), n) : std::string_view();
}

// A nonzero number selects the shared form, with the table named after the key shape; zero selects
// the file's own "rec" table under the prefix. Nothing is prepared yet, so an object that is never
// used costs no SQL.
SqlStatements::SqlStatements(sqlite3* db, std::string schema, const IsamFileLayout& layout, std::string prefix,
                             std::int64_t shared)
    : db_(db),
      schema_(std::move(schema)),
      prefix_(std::move(prefix)),
      shared_(shared),
      table_(shared ? sqlitefile::shapeTable(layout) : std::string("rec")),
      keyCount_(static_cast<int>(layout.keys.size())),
      keyStmts_(layout.keys.size()) {
  // Shared rows are told apart by number, so no file name may get into the table names.
  if (shared_) prefix_.clear();
}

// Slots never prepared are null, which sqlite3_finalize accepts. This has to run before the
// connection is closed, since sqlite3_close refuses while statements are left.
SqlStatements::~SqlStatements() {
  sqlite3_finalize(insertRows_);
  for (auto* s : stmts_) sqlite3_finalize(s);
  for (auto& k : keyStmts_)
    for (auto* s : k) sqlite3_finalize(s);
}

// The persistent flag tells SQLite that the statement will be kept for long. On failure the code
// stays in error_ and the caller's slot stays null, so the next request prepares again.
sqlite3_stmt* SqlStatements::prepare(const std::string& sql) {
  sqlite3_stmt* stmt = nullptr;
  error_ = sqlite3_prepare_v3(db_, sql.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &stmt, nullptr);
  return error_ == SQLITE_OK ? stmt : nullptr;
}

// The file's number is always the highest parameter, so the parameter count is also its index:
// with two keys the shared insert has ?1 to ?4 for id, body and keys, and ?5 for the file. Begin,
// commit and rollback have no parameters and are left alone.
sqlite3_stmt* SqlStatements::forFile(sqlite3_stmt* stmt) const {
  // Every use ends unbound, so the number is bound again for each.
  if (stmt && shared_)
    if (int last = sqlite3_bind_parameter_count(stmt)) sqlite3_bind_int64(stmt, last, shared_);
  return stmt;
}

sqlite3_stmt* SqlStatements::get(Id id) {
  if (stmts_[id]) return forFile(stmts_[id]);
  static constexpr const char* kText[] = {
      isamsql::kById,      isamsql::kPhysicalNext,   isamsql::kInsert, isamsql::kUpdate,    isamsql::kDelete,
      isamsql::kDeleteAll, isamsql::kMaxId,          isamsql::kCount,  isamsql::kGetSerial, isamsql::kSetSerial,
      isamsql::kTouch,     isamsql::kBeginImmediate, isamsql::kBegin,  isamsql::kCommit,    isamsql::kRollback};
  static constexpr const char* kSharedText[] = {isamsql::kSharedById,      isamsql::kSharedPhysicalNext,
                                                isamsql::kSharedInsert,    isamsql::kSharedUpdate,
                                                isamsql::kSharedDelete,    isamsql::kSharedDeleteAll,
                                                isamsql::kSharedMaxId,     isamsql::kSharedCount,
                                                isamsql::kSharedGetSerial, isamsql::kSharedSetSerial,
                                                isamsql::kSharedTouch,     isamsql::kBeginImmediate,
                                                isamsql::kBegin,           isamsql::kCommit,
                                                isamsql::kRollback};
  // The assertions catch only a missing or extra text. The order of both lists must follow Id by
  // hand, as the id is the index.
  static_assert(std::size(kText) == kIdCount, "one text per statement");
  static_assert(std::size(kSharedText) == kIdCount, "one shared text per statement");
  // A layout with blank keys is enough, since expand reads only how many keys there are.
  IsamFileLayout shape;
  shape.keys.resize(keyCount_);
  stmts_[id] = prepare(sqlitefile::expand(shared_ ? kSharedText[id] : kText[id], schema_, &shape, 0, table_, prefix_));
  return forFile(stmts_[id]);
}

// Keys count from 0 here but columns from 1, so key 0 works on column k1. A key outside the layout
// gives null without touching error_.
sqlite3_stmt* SqlStatements::key(KeyId id, int key) {
  if (key < 0 || key >= keyCount_) return nullptr;
  auto& slot = keyStmts_[key][id];
  if (slot) return forFile(slot);
  static constexpr const char* kText[] = {
      isamsql::kExact,       isamsql::kFrom,  isamsql::kSameAfter, isamsql::kAfter,       isamsql::kSameAfterBodies,
      isamsql::kAfterBodies, isamsql::kKeyOf, isamsql::kKeyFrom,   isamsql::kKeyAtOrBelow};
  static constexpr const char* kSharedText[] = {
      isamsql::kSharedExact,           isamsql::kSharedFrom,        isamsql::kSharedSameAfter, isamsql::kSharedAfter,
      isamsql::kSharedSameAfterBodies, isamsql::kSharedAfterBodies, isamsql::kSharedKeyOf,     isamsql::kSharedKeyFrom,
      isamsql::kSharedKeyAtOrBelow};
  static_assert(std::size(kText) == kKeyIdCount, "one text per key statement");
  static_assert(std::size(kSharedText) == kKeyIdCount, "one shared text per key statement");
  slot = prepare(sqlitefile::expand(shared_ ? kSharedText[id] : kText[id], schema_, nullptr, key + 1, table_, prefix_));
  return forFile(slot);
}

// Only the statement for the last row count is kept, so equal batches reuse it while a new size
// finalises it; a pointer from an earlier call with another size is then dead.
sqlite3_stmt* SqlStatements::insertRows(int rows) {
  if (insertRows_ && insertRowCount_ == rows) return forFile(insertRows_);
  sqlite3_finalize(insertRows_);
  IsamFileLayout shape;
  shape.keys.resize(keyCount_);
  std::string sql;
  if (shared_) {
    // Each row's parameters after the row before's, the file's number last.
    const int width = 2 + keyCount_;
    const std::string file = "?" + std::to_string(rows * width + 1);
    sql = sqlitefile::expand("INSERT INTO {s}.\"{t}\"(id, file, body{keycolumns}) VALUES", schema_, &shape, 0, table_);
    for (int r = 0; r < rows; ++r) {
      const int at = r * width;
      sql += r ? ", (" : "(";
      // The stored id carries the file's number above its low 32 bits, so record 7 of file 3
      // becomes 3 * 4294967296 + 7 = 12884901895, and files do not collide while ids fit in 32
      // bits. With two keys and three rows the width is 4 and the file is ?13; the second row
      // reads ?5 + (?13 << 32), ?13, ?6, ?7, ?8.
      sql += "?" + std::to_string(at + 1) + " + (" + file + " << 32), " + file;
      for (int c = 2; c <= width; ++c) sql += ", ?" + std::to_string(at + c);
      sql += ')';
    }
  } else {
    // The rows after the first take the parameters after the first row's.
    sql = sqlitefile::expand(isamsql::kInsert, schema_, &shape, 0, "rec", prefix_);
    // A bare ? takes the number after the highest one so far, so with two keys the second row gets
    // ?5 to ?8. Both forms thus bind row r, counted from 0, from r * (2 + keys) + 1 on.
    std::string row = ", (?, ?";
    for (int k = 0; k < keyCount_; ++k) row += ", ?";
    row += ')';
    for (int r = 1; r < rows; ++r) sql += row;
  }
  insertRows_ = prepare(sql);
  insertRowCount_ = insertRows_ ? rows : 0;
  return forFile(insertRows_);
}

namespace sqlitefile {

namespace {

// Waits for another writer in short, even steps: SQLite's own timeout backs
// off to long sleeps, and a waiter that sleeps long can starve behind a
// writer that commits in a tight loop.
// The first few milliseconds go in steps much shorter than a commit: with
// every data file in the records file, a read of any of them holds up a
// commit for about as long as the read takes, and every reader then waits
// for a commit.
int waitForWriter(void*, int tries) {
  constexpr int kShortTries = 80;  // 50 us each
  constexpr int kShortMilliseconds = kShortTries * 50 / 1000;
  // The short steps add up to 80 * 50 / 1000 = 4 ms, and each later try sleeps 1 ms. If
  // kBusyMilliseconds were 1000, the limit would be 80 + 996 = 1076 tries, about one second of
  // sleep in all.
  constexpr int kLimit = kShortTries + (kBusyMilliseconds - kShortMilliseconds);
  // Zero makes SQLite give up and return SQLITE_BUSY; any other value makes it try the lock again.
  if (tries >= kLimit) return 0;
  usleep(tries < kShortTries ? 50 : 1000);
  return 1;
}

// The search goes on behind the inserted text, so a replacement that contains the placeholder
// itself cannot loop forever.
void replaceAll(std::string& text, std::string_view what, std::string_view with) {
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
    text.replace(at, what.size(), with);
}

std::string keyColumn(int key) {
  std::string column(1, 'k');
  column += std::to_string(key);
  return column;
}

// Files found malformed after a rollback from a journal left behind, with
// SQLite's verdict: they stay so for this process, and are never read.
std::mutex gDamagedMutex;
// Keyed by the file name SQLite reports, with the verdict as value; read and written only under
// gDamagedMutex.
std::map<std::string, std::string> gDamaged;
// Lets the usual case, with nothing damaged, skip the mutex. It is set after the entry is in the
// map, and the release here pairs with the acquire of the readers.
std::atomic<bool> gAnyDamaged{false};

// Checks whole each of the connection's files that SQLite may have rolled
// back from a journal left behind, before anything read from it is used.
void checkLeftBehind(sqlite3* db) {
  // sqlite3_db_name gives null past the last attached database, which ends the loop, so attached
  // files are checked as well as the main one.
  for (int i = 0; const char* schema = sqlite3_db_name(db, i); ++i) {
    const char* file = sqlite3_db_filename(db, schema);
    // Temporary and in-memory databases have no file name and are passed over.
    if (!file || !*file || !sqlitevfs::takeLeftBehind(file)) continue;
    sqlite3_stmt* check = nullptr;
    int rc = sqlite3_prepare_v2(db, expand(isamsql::kIntegrity, schema, nullptr).c_str(), -1, &check, nullptr);
    std::string verdict;
    // Stepped with sqlite3_step itself: the wrapper ends in damagedFile, which would call this
    // function again in the middle of its check.
    if (rc == SQLITE_OK) rc = sqlite3_step(check);
    if (rc == SQLITE_ROW) {
      const unsigned char* text = sqlite3_column_text(check, 0);
      verdict = text ? reinterpret_cast<const char*>(text) : "";
    } else {
      verdict = sqlite3_errmsg(db);
    }
    sqlite3_finalize(check);
    // For a sound file the integrity check answers with the single row "ok"; any other row is its
    // first complaint.
    if (rc == SQLITE_ROW && verdict == "ok") continue;
    // The low byte of an extended code is the primary one: SQLITE_CORRUPT_INDEX, 779, gives 11,
    // which is SQLITE_CORRUPT. Only such codes count as a verdict when the check returned no row.
    int kind = rc & 0xFF;
    if (rc != SQLITE_ROW && kind != SQLITE_CORRUPT && kind != SQLITE_NOTADB) {
      // Not checked (busy, or an I/O failure): checked at a later use.
      sqlitevfs::noteLeftBehind(file);
      continue;
    }
    std::lock_guard<std::mutex> hold(gDamagedMutex);
    // emplace keeps the first verdict if another connection has already entered the file.
    gDamaged.emplace(file, verdict);
    gAnyDamaged.store(true, std::memory_order_release);
  }
}

}  // namespace

bool damagedFile(sqlite3* db, std::string& file, std::string& verdict) {
  if (!db) return false;
  // Pending files are checked before the flag is read, so damage found by this very call is
  // already reported by it.
  if (sqlitevfs::anyLeftBehind()) checkLeftBehind(db);
  if (!gAnyDamaged.load(std::memory_order_acquire)) return false;
  std::lock_guard<std::mutex> hold(gDamagedMutex);
  // Walks the connection's databases in SQLite's order and reports the first damaged one; file and
  // verdict are left unchanged when none is.
  for (int i = 0; const char* schema = sqlite3_db_name(db, i); ++i) {
    const char* name = sqlite3_db_filename(db, schema);
    auto it = name && *name ? gDamaged.find(name) : gDamaged.end();
    if (it == gDamaged.end()) continue;
    file = it->first;
    verdict = it->second;
    return true;
  }
  return false;
}

int step(sqlite3_stmt* stmt) {
  int rc = sqlite3_step(stmt);
  // Checked after the step, because the step itself may be what opened the file and rolled the
  // journal back; a row it returned must then not be used.
  return settled(sqlite3_db_handle(stmt), rc);
}

// Even SQLITE_ROW and SQLITE_DONE are replaced, and one damaged attached file is enough to fail
// statements on the connection's other files. With nothing pending and nothing damaged, rc passes
// through without a lock.
int settled(sqlite3* db, int rc) {
  if (!sqlitevfs::anyLeftBehind() && !gAnyDamaged.load(std::memory_order_acquire)) return rc;
  std::string file, verdict;
  return damagedFile(db, file, verdict) ? SQLITE_CORRUPT : rc;
}

// Each name brings its own leading comma, so the list can follow other columns: two keys give ",
// k1, k2", and no keys give an empty string.
std::string columnsOf(const IsamFileLayout& layout) {
  std::string out;
  for (std::size_t i = 0; i < layout.keys.size(); ++i) out += ", " + keyColumn(int(i) + 1);
  return out;
}

// With a null layout the key lists stay unexpanded, and with key 0 so does {k}; a template that
// uses them needs the matching argument.
std::string expand(std::string_view sql, std::string_view schema, const IsamFileLayout* layout, int key,
                   std::string_view table, std::string_view prefix) {
  std::string text(sql);
  if (layout) {
    std::string defs, params, assign;
    for (std::size_t i = 0; i < layout->keys.size(); ++i) {
      std::string c = keyColumn(int(i) + 1);
      defs += ", " + c + " BLOB NOT NULL";
      // Parameters 1 and 2 belong to the id and the body, so keys start at ?3: two keys give ",
      // ?3, ?4" here and ", k1 = ?3, k2 = ?4" for the assignments.
      params += ", ?" + std::to_string(i + 3);
      assign += ", " + c + " = ?" + std::to_string(i + 3);
    }
    replaceAll(text, "{keydefs}", defs);
    replaceAll(text, "{keycolumns}", columnsOf(*layout));
    replaceAll(text, "{keyparams}", params);
    replaceAll(text, "{keyassign}", assign);
  }
  if (key > 0) replaceAll(text, "{k}", keyColumn(key));
  replaceAll(text, "{t}", table);
  replaceAll(text, "{p}", prefix);
  replaceAll(text, "{s}", schema);
  if (text.find("{f}") != std::string::npos) {
    // The file's number takes the parameter after the statement's own.
    int last = 0;
    // Must run after the key lists are in place, or their parameters would be missed. atoi stops
    // at the first character that is no digit; a highest parameter of ?4 makes the file's ?5.
    for (std::size_t at = text.find('?'); at != std::string::npos; at = text.find('?', at + 1))
      last = std::max(last, std::atoi(text.c_str() + at + 1));
    replaceAll(text, "{f}", std::to_string(last + 1));
  }
  return text;
}

int exec(sqlite3* db, const std::string& sql) {
  return settled(db, sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr));
}

// Without the create flag a missing file is an error and not a new database. SQLITE_OPEN_NOMUTEX
// means that one thread at a time may use the connection. db can be set even on failure, so the
// caller has to close it then too.
int open(const std::string& path, sqlite3*& db) {
  db = nullptr;
  int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, sqlitevfs::name());
  if (rc == SQLITE_OK) {
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_handler(db, waitForWriter, nullptr);
    rc = exec(db, expand(isamsql::kPragmas, "main", nullptr));
  }
  return rc;
}

// The immediate transaction takes the write lock before the tables are looked for, so two
// processes cannot both find them missing and create them. When they exist, nothing is changed and
// the given layout is not compared with the stored one.
int ensureSchema(sqlite3* db, const IsamFileLayout& layout, bool& existed, std::string_view prefix) {
  existed = false;
  int rc = exec(db, isamsql::kBeginImmediate);
  if (rc != SQLITE_OK) return rc;
  rc = hasTables(db, prefix, existed);
  if (rc == SQLITE_OK && !existed) {
    rc = exec(db, expand(isamsql::kCreateMeta, "main", nullptr, 0, "rec", prefix));
    if (rc == SQLITE_OK) rc = exec(db, expand(isamsql::kCreateRec, "main", &layout, 0, "rec", prefix));
    for (std::size_t i = 0; rc == SQLITE_OK && i < layout.keys.size(); ++i) {
      std::string sql = expand(isamsql::kCreateIndex, "main", nullptr, int(i) + 1, "rec", prefix);
      replaceAll(sql, "{unique}", layout.keys[i].duplicates ? "" : "UNIQUE ");
      rc = exec(db, sql);
    }
    sqlite3_stmt* put = nullptr;
    if (rc == SQLITE_OK)
      rc = sqlite3_prepare_v2(db, expand(isamsql::kPutMeta, "main", nullptr, 0, "rec", prefix).c_str(), -1, &put,
                              nullptr);
    const std::pair<const char*, std::string> rows[] = {{"format", "1"}, {"layout", layout.text()}, {"serial", "0"}};
    for (const auto& [name, value] : rows) {
      if (rc != SQLITE_OK) break;
      sqlite3_bind_text(put, 1, name, -1, SQLITE_STATIC);
      // The serial is stored as an integer, while the other two values are stored as text.
      if (std::string_view(name) == "serial") sqlite3_bind_int64(put, 2, 0);
      else sqlite3_bind_text(put, 2, value.c_str(), -1, SQLITE_TRANSIENT);
      rc = step(put);
      rc = rc == SQLITE_DONE ? SQLITE_OK : rc;
      sqlite3_reset(put);
    }
    sqlite3_finalize(put);
  }
  if (rc == SQLITE_OK) rc = exec(db, isamsql::kCommit);
  // Also undoes a commit that failed. The rollback's own result is dropped, so that rc still tells
  // the first failure.
  if (rc != SQLITE_OK) exec(db, isamsql::kRollback);
  return rc;
}

// On failure has stays false, so the return code must be looked at before the answer is believed.
int hasTables(sqlite3* db, std::string_view prefix, bool& has) {
  has = false;
  sqlite3_stmt* query = nullptr;
  int rc =
      sqlite3_prepare_v2(db, expand(isamsql::kHasMeta, "main", nullptr, 0, "rec", prefix).c_str(), -1, &query, nullptr);
  if (rc == SQLITE_OK) {
    rc = step(query);
    has = rc == SQLITE_ROW && sqlite3_column_int(query, 0) > 0;
    rc = rc == SQLITE_ROW ? SQLITE_OK : rc;
  }
  sqlite3_finalize(query);
  return rc;
}

int dropTables(sqlite3* db, std::string_view schema, std::string_view prefix) {
  int rc = exec(db, expand(isamsql::kDropRec, schema, nullptr, 0, "rec", prefix));
  return rc == SQLITE_OK ? exec(db, expand(isamsql::kDropMeta, schema, nullptr, 0, "rec", prefix)) : rc;
}

// Answers false when statfs fails, so an unknown place counts as not coherent.
bool pagesCoherent(const std::string& path) {
  struct statfs fs {};
  if (statfs(path.c_str(), &fs) != 0) return false;
  // File systems of this machine's own disks and memory; any other may be
  // a network share or an unknown kind, and is never trusted.
  static constexpr unsigned long kLocal[] = {
      0xEF53,      // ext2, ext3, ext4
      0x58465342,  // xfs
      0x9123683E,  // btrfs
      0x01021994,  // tmpfs
      0x858458F6,  // ramfs
      0xF2F52010,  // f2fs
      0x2FC12FC1,  // zfs
      0x794C7630,  // overlayfs
      0xCA451A4E,  // bcachefs
      0x3153464A,  // jfs
  };
  // The type field may be signed, and a number with its top bit set, such as 0x9123683E, could be
  // widened to 0xFFFFFFFF9123683E; the mask brings it back to the value in the list.
  auto type = static_cast<unsigned long>(fs.f_type) & 0xFFFFFFFFul;
  for (unsigned long local : kLocal)
    if (type == local) return true;
  return false;
}

// Null means that the change counter cannot be read from mapped pages here. The file object
// belongs to the connection, so the pointer must not be used after that is closed.
sqlite3_file* mappedPages(sqlite3* db, const std::string& path) {
  if (!pagesCoherent(path)) return nullptr;
  if (exec(db, expand(isamsql::kMapFirstPages, "main", nullptr)) != SQLITE_OK) return nullptr;
  sqlite3_file* file = nullptr;
  // xFetch and xUnfetch exist only from version 3 of the method table on, so the version has to be
  // tested before those fields are read.
  if (sqlite3_file_control(db, "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK || !file || !file->pMethods ||
      file->pMethods->iVersion < 3 || !file->pMethods->xFetch || !file->pMethods->xUnfetch)
    return nullptr;
  std::uint32_t counter = 0;
  // A trial read shows whether the mapping really works before the pointer is handed out.
  return changeCounter(file, counter) ? file : nullptr;
}

bool changeCounter(sqlite3_file* pages, std::uint32_t& counter) {
  if (!pages) return false;
  // The header's change counter: four bytes, big-endian, at offset 24.
  constexpr int kCounterAt = 24;
  void* front = nullptr;
  // xFetch can return SQLITE_OK with a null pointer when the range is not mapped, so both are
  // tested. The range is 28 bytes, up to the end of the counter.
  if (pages->pMethods->xFetch(pages, 0, kCounterAt + 4, &front) != SQLITE_OK || !front) return false;
  counter = static_cast<std::uint32_t>(vBigEndianAt(static_cast<const char*>(front) + kCounterAt, 4));
  // Every successful fetch has to be given back, or SQLite goes on counting the mapping as in use.
  pages->pMethods->xUnfetch(pages, 0, front);
  return true;
}

int readLayout(sqlite3* db, const std::string& schema, IsamFileLayout& layout, std::string_view prefix) {
  sqlite3_stmt* get = nullptr;
  int rc =
      sqlite3_prepare_v2(db, expand(isamsql::kGetMeta, schema, nullptr, 0, "rec", prefix).c_str(), -1, &get, nullptr);
  if (rc != SQLITE_OK) return rc;
  sqlite3_bind_text(get, 1, "layout", -1, SQLITE_STATIC);
  rc = step(get);
  if (rc == SQLITE_ROW) {
    const char* text = reinterpret_cast<const char*>(sqlite3_column_text(get, 0));
    // The text belongs to the statement, so it is parsed before the finalise below. Text that is
    // null or cannot be parsed is SQLITE_CORRUPT, while a missing row is SQLITE_NOTFOUND.
    rc = text && IsamFileLayout::parse(text, layout) ? SQLITE_OK : SQLITE_CORRUPT;
  } else if (rc == SQLITE_DONE) {
    rc = SQLITE_NOTFOUND;
  }
  sqlite3_finalize(get);
  return rc;
}

// Copies the records under their old ids into "rec_new", with keys worked out anew from each body,
// then puts that table in place of "rec" and stores the new layout. A failure on the way leaves
// the work half done for the caller to roll back.
int rekey(sqlite3* db, const IsamFileLayout& layout, std::string_view prefix) {
  int rc = exec(db, expand(isamsql::kCreateRec, "main", &layout, 0, "rec_new", prefix));
  sqlite3_stmt* all = nullptr;
  sqlite3_stmt* insert = nullptr;
  if (rc == SQLITE_OK)
    rc = sqlite3_prepare_v2(db, expand(isamsql::kAllRecords, "main", nullptr, 0, "rec", prefix).c_str(), -1, &all,
                            nullptr);
  if (rc == SQLITE_OK)
    rc = sqlite3_prepare_v2(db, expand(isamsql::kInsert, "main", &layout, 0, "rec_new", prefix).c_str(), -1, &insert,
                            nullptr);
  while (rc == SQLITE_OK) {
    int stepped = step(all);
    if (stepped == SQLITE_DONE) break;
    if (stepped != SQLITE_ROW) {
      rc = stepped;
      break;
    }
    // Ends with each turn of the loop, which resets the insert for the next record.
    SqlUse row(insert);
    const char* data = static_cast<const char*>(sqlite3_column_blob(all, 1));
    std::string body(data ? data : "", data ? sqlite3_column_bytes(all, 1) : 0);
    // Done before the keys are taken, so that they come from a body of full length: a 100-byte
    // body under a record length of 120 gains 20 zero bytes, and a longer one is cut.
    if (layout.kind == IsamFileLayout::kFixed) body.resize(layout.recordLength, '\0');
    // Filled completely before any key is bound: bind keeps pointers, and a growing vector would
    // move the strings under them.
    std::vector<std::string> keys;
    for (const auto& k : layout.keys) keys.push_back(k.of(body));
    row.bind(1, std::int64_t{sqlite3_column_int64(all, 0)}).bind(2, body);
    for (std::size_t i = 0; i < keys.size(); ++i) row.bind(int(i) + 3, keys[i]);
    stepped = row.step();
    if (stepped != SQLITE_DONE) rc = stepped;
  }
  sqlite3_finalize(all);
  sqlite3_finalize(insert);
  if (rc == SQLITE_OK) rc = exec(db, expand(isamsql::kDropRec, "main", nullptr, 0, "rec", prefix));
  if (rc == SQLITE_OK) rc = exec(db, expand(isamsql::kRenameNew, "main", nullptr, 0, "rec", prefix));
  // The index template gives the same names as before, which are free only once the old table is
  // dropped. Two records that now share a key declared unique make this step fail.
  for (std::size_t i = 0; rc == SQLITE_OK && i < layout.keys.size(); ++i) {
    std::string sql = expand(isamsql::kCreateIndex, "main", nullptr, int(i) + 1, "rec", prefix);
    replaceAll(sql, "{unique}", layout.keys[i].duplicates ? "" : "UNIQUE ");
    rc = exec(db, sql);
  }
  if (rc == SQLITE_OK) {
    sqlite3_stmt* put = nullptr;
    rc =
        sqlite3_prepare_v2(db, expand(isamsql::kPutMeta, "main", nullptr, 0, "rec", prefix).c_str(), -1, &put, nullptr);
    if (rc == SQLITE_OK) {
      std::string text = layout.text();
      sqlite3_bind_text(put, 1, "layout", -1, SQLITE_STATIC);
      sqlite3_bind_text(put, 2, text.c_str(), -1, SQLITE_TRANSIENT);
      rc = step(put);
      rc = rc == SQLITE_DONE ? SQLITE_OK : rc;
    }
    sqlite3_finalize(put);
  }
  return rc;
}

// Three keys of which only the second allows duplicates give "shared/rec3udu"; no keys give
// "shared/rec0". The name is stored with each file and compared by readShared, so another way of
// forming it would make existing files read as corrupt.
std::string shapeTable(const IsamFileLayout& layout) {
  std::string table = "shared/rec" + std::to_string(layout.keys.size());
  for (const auto& k : layout.keys) table += k.duplicates ? 'd' : 'u';
  return table;
}

namespace {

// A statement prepared for one use, finalised with it.
class OneUse {
 public:
  // A failed prepare is remembered: bind then does nothing and run returns the code, so calls can
  // be chained without a check between them.
  OneUse(sqlite3* db, const std::string& sql) { rc_ = sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt_, nullptr); }
  ~OneUse() { sqlite3_finalize(stmt_); }
  OneUse(const OneUse&) = delete;
  OneUse& operator=(const OneUse&) = delete;
  int prepared() const { return rc_; }
  sqlite3_stmt* get() const { return stmt_; }
  OneUse& bind(int index, std::int64_t value) {
    if (stmt_) sqlite3_bind_int64(stmt_, index, value);
    return *this;
  }
  OneUse& bind(int index, std::string_view text) {
    // SQLite copies the text, so a temporary string may be passed.
    if (stmt_) sqlite3_bind_text(stmt_, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    return *this;
  }
  // SQLITE_OK when it ran to its end.
  int run() {
    if (rc_ != SQLITE_OK) return rc_;
    int stepped = step(stmt_);
    return stepped == SQLITE_DONE ? SQLITE_OK : stepped;
  }

 private:
  sqlite3_stmt* stmt_ = nullptr;
  int rc_ = SQLITE_OK;
};

bool hasTable(sqlite3* db, const std::string& table) {
  // Asked by preparing a statement on it: a table missing from the schema
  // this connection holds makes SQLite check that schema against the
  // file's, and read it again when another connection changed it. The
  // schema held alone would miss a table another workstation made.
  sqlite3_stmt* probe = nullptr;
  bool has = sqlite3_prepare_v2(db, expand(isamsql::kHasTable, "main", nullptr, 0, table).c_str(), -1, &probe,
                                nullptr) == SQLITE_OK;
  sqlite3_finalize(probe);
  return has;
}

// The shape's record table and its keys' indexes, unless they are there.
int ensureShape(sqlite3* db, const IsamFileLayout& layout) {
  std::string table = shapeTable(layout);
  // The table alone is asked for: its indexes are made along with it, inside the caller's
  // transaction, so they exist if it does.
  if (hasTable(db, table)) return SQLITE_OK;
  int rc = exec(db, expand(isamsql::kCreateShape, "main", &layout, 0, table));
  for (std::size_t i = 0; rc == SQLITE_OK && i < layout.keys.size(); ++i) {
    std::string sql = expand(isamsql::kCreateShapeIndex, "main", nullptr, int(i) + 1, table);
    replaceAll(sql, "{unique}", layout.keys[i].duplicates ? "" : "UNIQUE ");
    rc = exec(db, sql);
  }
  return rc;
}

int putSharedMeta(sqlite3* db, std::int64_t number, const char* name, const std::string& value) {
  OneUse put(db, isamsql::kPutSharedMeta);
  put.bind(1, number).bind(2, std::string_view(name));
  if (put.prepared() == SQLITE_OK) {
    // Stored as an integer, as ensureSchema does for a file with tables of its own.
    if (std::string_view(name) == "serial") put.bind(3, std::int64_t{std::atoll(value.c_str())});
    else put.bind(3, std::string_view(value));
  }
  return put.run();
}

}  // namespace

int ensureShared(sqlite3* db, const IsamFileLayout& layout, std::string_view name, bool& existed) {
  existed = false;
  int rc = exec(db, isamsql::kBeginImmediate);
  if (rc != SQLITE_OK) return rc;
  // A file may already be there in either form, so its own tables are looked for first and the
  // shared entry after them.
  std::string prefix = std::string(name) + "/";
  rc = hasTables(db, prefix, existed);
  std::int64_t number = 0;
  IsamFileLayout known;
  if (rc == SQLITE_OK && !existed) {
    rc = readShared(db, name, number, known);
    // A corrupt entry counts as existing, so that the file is not entered a second time over its
    // records; the damage shows when the entry is read.
    existed = rc == SQLITE_OK || rc == SQLITE_CORRUPT;
    rc = rc == SQLITE_NOTFOUND || existed ? SQLITE_OK : rc;
  }
  if (rc == SQLITE_OK && !existed) {
    // Both shared tables are created together, so finding the first is enough.
    if (!hasTable(db, isamsql::kSharedFiles)) {
      rc = exec(db, isamsql::kCreateSharedFiles);
      if (rc == SQLITE_OK) rc = exec(db, isamsql::kCreateSharedMeta);
    }
    if (rc == SQLITE_OK) rc = ensureShape(db, layout);
    std::string shape = shapeTable(layout);
    // Prepared only now, as preparing fails while the table is missing.
    OneUse add(db, isamsql::kAddShared);
    if (rc == SQLITE_OK) rc = add.bind(1, name).bind(2, std::string_view(shape)).run();
    // Read before the meta rows are put, since a further insert could change it. This is the
    // number that marks the file's rows from now on.
    number = sqlite3_last_insert_rowid(db);
    if (rc == SQLITE_OK) rc = putSharedMeta(db, number, "layout", layout.text());
    if (rc == SQLITE_OK) rc = putSharedMeta(db, number, "serial", "0");
  }
  if (rc == SQLITE_OK) rc = exec(db, isamsql::kCommit);
  if (rc != SQLITE_OK) exec(db, isamsql::kRollback);
  return rc;
}

// SQLITE_NOTFOUND covers both a missing shared table and an unknown name. The number is already
// set when the layout turns out corrupt, so only SQLITE_OK makes both results usable.
int readShared(sqlite3* db, std::string_view name, std::int64_t& number, IsamFileLayout& layout) {
  // A records file that never had a file made in the shared form has no
  // shared tables yet.
  if (!hasTable(db, isamsql::kSharedFiles)) return SQLITE_NOTFOUND;
  OneUse find(db, expand(isamsql::kFindShared, "main", nullptr));
  if (find.prepared() != SQLITE_OK) return find.prepared();
  find.bind(1, name);
  int rc = step(find.get());
  if (rc == SQLITE_DONE) return SQLITE_NOTFOUND;
  if (rc != SQLITE_ROW) return rc;
  number = sqlite3_column_int64(find.get(), 0);
  const char* shape = reinterpret_cast<const char*>(sqlite3_column_text(find.get(), 1));
  const char* text = reinterpret_cast<const char*>(sqlite3_column_text(find.get(), 2));
  // A layout that is not of the shape its rows are kept in is damage.
  if (!text || !IsamFileLayout::parse(text, layout) || !shape || shapeTable(layout) != shape) return SQLITE_CORRUPT;
  return SQLITE_OK;
}

int dropShared(sqlite3* db, std::int64_t number, const IsamFileLayout& layout) {
  // The layout must be the stored one, since its shape picks the table to delete from. That table
  // stays, as other files may have rows in it. The statement has no parameters of its own, so the
  // file's number is ?1.
  int rc = OneUse(db, expand(isamsql::kSharedDeleteAll, "main", nullptr, 0, shapeTable(layout))).bind(1, number).run();
  if (rc == SQLITE_OK) rc = OneUse(db, isamsql::kDropSharedMeta).bind(1, number).run();
  if (rc == SQLITE_OK) rc = OneUse(db, isamsql::kDropShared).bind(1, number).run();
  return rc;
}

int rekeyShared(sqlite3* db, std::string_view name, const IsamFileLayout& layout) {
  std::int64_t old = 0, number = 0;
  IsamFileLayout was;
  int rc = readShared(db, name, old, was);
  if (rc == SQLITE_OK) rc = ensureShape(db, layout);
  // Under a number of their own the records get their new keys while the
  // old rows still hold theirs, so no key collides with one of before.
  OneUse next(db, isamsql::kNextShared);
  if (rc == SQLITE_OK) rc = next.prepared();
  if (rc == SQLITE_OK) {
    rc = step(next.get());
    number = sqlite3_column_int64(next.get(), 0);
    rc = rc == SQLITE_ROW ? SQLITE_OK : rc;
  }
  // The two sets differ in number and perhaps in table: from reaches the old rows, into writes the
  // new ones. Their statements are prepared only when asked for, so an earlier error costs nothing
  // here.
  SqlStatements from(db, "main", was, {}, old), into(db, "main", layout, {}, number);
  OneUse all(db, expand(isamsql::kSharedAllRecords, "main", nullptr, 0, shapeTable(was)));
  if (rc == SQLITE_OK) rc = all.bind(1, old).prepared();
  while (rc == SQLITE_OK) {
    int stepped = step(all.get());
    if (stepped == SQLITE_DONE) break;
    if (stepped != SQLITE_ROW) {
      rc = stepped;
      break;
    }
    const char* data = static_cast<const char*>(sqlite3_column_blob(all.get(), 1));
    std::string body(data ? data : "", data ? sqlite3_column_bytes(all.get(), 1) : 0);
    if (layout.kind == IsamFileLayout::kFixed) body.resize(layout.recordLength, '\0');
    std::vector<std::string> keys;
    for (const auto& k : layout.keys) keys.push_back(k.of(body));
    // Fetched again for each record, because the end of the previous use cleared the file's number
    // and get binds it anew.
    SqlUse row(into.get(SqlStatements::kInsert));
    if (!row.get()) {
      rc = into.lastError();
      break;
    }
    row.bind(1, std::int64_t{sqlite3_column_int64(all.get(), 0)}).bind(2, body);
    for (std::size_t i = 0; i < keys.size(); ++i) row.bind(int(i) + 3, keys[i]);
    stepped = row.step();
    if (stepped != SQLITE_DONE) rc = stepped;
  }
  if (rc == SQLITE_OK) {
    // The old rows go only after every record has been copied.
    SqlUse drop(from.get(SqlStatements::kDeleteAll));
    rc = drop.get() ? drop.step() : from.lastError();
    rc = rc == SQLITE_DONE ? SQLITE_OK : rc;
  }
  // Moves the remaining meta rows, the serial among them, to the new number, so serial numbers go
  // on from where they were. The file's entry follows with its new shape, and the layout is then
  // put under the new number. Statements made with the old number no longer reach the records.
  if (rc == SQLITE_OK) rc = OneUse(db, isamsql::kRenumberSharedMeta).bind(1, old).bind(2, number).run();
  if (rc == SQLITE_OK)
    rc = OneUse(db, isamsql::kRenumberShared).bind(1, old).bind(2, number).bind(3, shapeTable(layout)).run();
  if (rc == SQLITE_OK) rc = putSharedMeta(db, number, "layout", layout.text());
  return rc;
}

}  // namespace sqlitefile
