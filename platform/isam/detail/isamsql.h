// The SQL of the SQLite engine, in one place. {s} stands for the schema of
// the data file ("main", or the name it is attached under in a batch), {p}
// for the prefix of its tables (empty in a file of its own, the file's name
// and a slash in the database's records file), {k} for a key's column;
// values are always bound, never pasted.
#pragma once

namespace isamsql {

// One data file: a row per record, a column per key, the serial counter and
// the file's layout in meta.
inline constexpr char kHasMeta[] = "SELECT count(*) FROM {s}.sqlite_master WHERE type = 'table' AND name = '{p}meta'";
inline constexpr char kCreateMeta[] = "CREATE TABLE {s}.\"{p}meta\"(name TEXT PRIMARY KEY, value)";
inline constexpr char kCreateRec[] = "CREATE TABLE {s}.\"{p}{t}\"(id INTEGER PRIMARY KEY, body BLOB NOT NULL{keydefs})";
inline constexpr char kCreateIndex[] = "CREATE {unique}INDEX {s}.\"{p}{t}_{k}\" ON \"{p}{t}\"({k})";
inline constexpr char kPutMeta[] = "INSERT OR REPLACE INTO {s}.\"{p}meta\"(name, value) VALUES(?1, ?2)";
inline constexpr char kGetMeta[] = "SELECT value FROM {s}.\"{p}meta\" WHERE name = ?1";

// Records.
inline constexpr char kById[] = "SELECT body FROM {s}.\"{p}rec\" WHERE id = ?1";
// The records after ?1 in physical order, at most ?2 of them.
inline constexpr char kPhysicalNext[] = "SELECT id, body FROM {s}.\"{p}rec\" WHERE id > ?1 ORDER BY id LIMIT ?2";
inline constexpr char kInsert[] = "INSERT INTO {s}.\"{p}{t}\"(id, body{keycolumns}) VALUES(?1, ?2{keyparams})";
inline constexpr char kUpdate[] = "UPDATE {s}.\"{p}rec\" SET body = ?2{keyassign} WHERE id = ?1";
inline constexpr char kDelete[] = "DELETE FROM {s}.\"{p}rec\" WHERE id = ?1";
inline constexpr char kDeleteAll[] = "DELETE FROM {s}.\"{p}rec\"";
inline constexpr char kMaxId[] = "SELECT max(id) FROM {s}.\"{p}rec\"";
inline constexpr char kCount[] = "SELECT count(*) FROM {s}.\"{p}rec\"";
inline constexpr char kAllRecords[] = "SELECT id, body FROM {s}.\"{p}rec\" ORDER BY id";
inline constexpr char kGetSerial[] = "SELECT value FROM {s}.\"{p}meta\" WHERE name = 'serial'";
inline constexpr char kSetSerial[] = "UPDATE {s}.\"{p}meta\" SET value = ?1 WHERE name = 'serial'";
// Changes nothing, but takes the file's write lock.
inline constexpr char kTouch[] = "UPDATE {s}.\"{p}meta\" SET value = value WHERE name = 'lock'";

// Key orders. A record's place in a key's order is its key value, then its id.
inline constexpr char kExact[] = "SELECT id, body FROM {s}.\"{p}rec\" WHERE {k} = ?1 ORDER BY id LIMIT 1";
inline constexpr char kFrom[] = "SELECT id, body, {k} FROM {s}.\"{p}rec\" WHERE {k} >= ?1 ORDER BY {k}, id LIMIT 1";
// The records after a place in the order, as many as the caller steps
// through: no LIMIT, whose count SQLite would keep for every row.
inline constexpr char kSameAfter[] = "SELECT id, body, {k} FROM {s}.\"{p}rec\" WHERE {k} = ?1 AND id > ?2 ORDER BY id";
inline constexpr char kAfter[] = "SELECT id, body, {k} FROM {s}.\"{p}rec\" WHERE {k} > ?1 ORDER BY {k}, id";
// The same without the keys, which cost SQLite as much again as the ids.
inline constexpr char kSameAfterBodies[] = "SELECT id, body FROM {s}.\"{p}rec\" WHERE {k} = ?1 AND id > ?2 ORDER BY id";
inline constexpr char kAfterBodies[] = "SELECT id, body FROM {s}.\"{p}rec\" WHERE {k} > ?1 ORDER BY {k}, id";
inline constexpr char kKeyOf[] = "SELECT {k} FROM {s}.\"{p}rec\" WHERE id = ?1";
inline constexpr char kKeyFrom[] = "SELECT {k} FROM {s}.\"{p}rec\" WHERE {k} >= ?1 ORDER BY {k} LIMIT 1";
inline constexpr char kKeyAtOrBelow[] = "SELECT {k} FROM {s}.\"{p}rec\" WHERE {k} <= ?1 ORDER BY {k} DESC LIMIT 1";

// Rebuilding a file's keys.
inline constexpr char kDropRec[] = "DROP TABLE {s}.\"{p}rec\"";
inline constexpr char kDropMeta[] = "DROP TABLE {s}.\"{p}meta\"";
inline constexpr char kRenameNew[] = "ALTER TABLE {s}.\"{p}rec_new\" RENAME TO \"{p}rec\"";

// The records file's shared form. Every data file made in it is rows, not
// tables: a catalogue row names it and gives it a number, its meta rows
// are kept under that number, and its records are rows of the one record
// table of its shape (how many keys, which take duplicates). A record's
// row id is the file's number times 2^32 plus the record's id, so a file's
// records lie together in physical order and a record is one row-id look-up;
// each key's index leads with the file's number. {t} is the shape's table,
// {f} the parameter that the file's number is bound to (the last one).
inline constexpr char kSharedFiles[] = "shared/files";
// Prepared only, to learn whether the table is there.
inline constexpr char kHasTable[] = "SELECT 1 FROM {s}.\"{t}\"";
inline constexpr char kCreateSharedFiles[] =
    "CREATE TABLE main.\"shared/files\"(number INTEGER PRIMARY KEY, name TEXT NOT NULL UNIQUE, shape TEXT NOT NULL)";
inline constexpr char kCreateSharedMeta[] =
    "CREATE TABLE main.\"shared/meta\"(file INTEGER NOT NULL, name TEXT NOT NULL, value, PRIMARY KEY(file, name)) "
    "WITHOUT ROWID";
inline constexpr char kCreateShape[] =
    "CREATE TABLE main.\"{t}\"(id INTEGER PRIMARY KEY, file INTEGER NOT NULL, body BLOB NOT NULL{keydefs})";
inline constexpr char kCreateShapeIndex[] = "CREATE {unique}INDEX main.\"{t}_{k}\" ON \"{t}\"(file, {k})";
inline constexpr char kFindShared[] =
    "SELECT f.number, f.shape, m.value FROM {s}.\"shared/files\" f LEFT JOIN {s}.\"shared/meta\" m "
    "ON m.file = f.number AND m.name = 'layout' WHERE f.name = ?1";
inline constexpr char kAddShared[] = "INSERT INTO main.\"shared/files\"(name, shape) VALUES(?1, ?2)";
inline constexpr char kPutSharedMeta[] =
    "INSERT OR REPLACE INTO main.\"shared/meta\"(file, name, value) VALUES(?1, ?2, ?3)";
inline constexpr char kDropSharedMeta[] = "DELETE FROM main.\"shared/meta\" WHERE file = ?1";
inline constexpr char kDropShared[] = "DELETE FROM main.\"shared/files\" WHERE number = ?1";
inline constexpr char kNextShared[] = "SELECT coalesce(max(number), 0) + 1 FROM main.\"shared/files\"";
inline constexpr char kRenumberShared[] = "UPDATE main.\"shared/files\" SET number = ?2, shape = ?3 WHERE number = ?1";
inline constexpr char kRenumberSharedMeta[] = "UPDATE main.\"shared/meta\" SET file = ?2 WHERE file = ?1";

// The statements of one data file, as above but over its rows of the
// shared tables; a record's id goes in and comes out as the file's own.
inline constexpr char kSharedById[] = "SELECT body FROM {s}.\"{t}\" WHERE id = ?1 + (?{f} << 32)";
inline constexpr char kSharedPhysicalNext[] =
    "SELECT id - (?{f} << 32), body FROM {s}.\"{t}\" WHERE id > max(?1, -1) + (?{f} << 32) AND id < (?{f} + 1) << 32 "
    "ORDER BY id LIMIT ?2";
inline constexpr char kSharedInsert[] =
    "INSERT INTO {s}.\"{t}\"(id, file, body{keycolumns}) VALUES(?1 + (?{f} << 32), ?{f}, ?2{keyparams})";
inline constexpr char kSharedUpdate[] = "UPDATE {s}.\"{t}\" SET body = ?2{keyassign} WHERE id = ?1 + (?{f} << 32)";
inline constexpr char kSharedDelete[] = "DELETE FROM {s}.\"{t}\" WHERE id = ?1 + (?{f} << 32)";
inline constexpr char kSharedDeleteAll[] = "DELETE FROM {s}.\"{t}\" WHERE id >= ?{f} << 32 AND id < (?{f} + 1) << 32";
inline constexpr char kSharedMaxId[] =
    "SELECT max(id) - (?{f} << 32) FROM {s}.\"{t}\" WHERE id >= ?{f} << 32 AND id < (?{f} + 1) << 32";
inline constexpr char kSharedCount[] =
    "SELECT count(*) FROM {s}.\"{t}\" WHERE id >= ?{f} << 32 AND id < (?{f} + 1) << 32";
inline constexpr char kSharedAllRecords[] =
    "SELECT id - (?{f} << 32), body FROM {s}.\"{t}\" WHERE id >= ?{f} << 32 AND id < (?{f} + 1) << 32 ORDER BY id";
inline constexpr char kSharedGetSerial[] =
    "SELECT value FROM {s}.\"shared/meta\" WHERE file = ?{f} AND name = 'serial'";
inline constexpr char kSharedSetSerial[] =
    "UPDATE {s}.\"shared/meta\" SET value = ?1 WHERE file = ?{f} AND name = 'serial'";
inline constexpr char kSharedTouch[] =
    "UPDATE {s}.\"shared/meta\" SET value = value WHERE file = ?{f} AND name = 'lock'";
inline constexpr char kSharedExact[] =
    "SELECT id - (?{f} << 32), body FROM {s}.\"{t}\" WHERE file = ?{f} AND {k} = ?1 ORDER BY id LIMIT 1";
inline constexpr char kSharedFrom[] =
    "SELECT id - (?{f} << 32), body, {k} FROM {s}.\"{t}\" WHERE file = ?{f} AND {k} >= ?1 ORDER BY {k}, id LIMIT 1";
// The rows after a place in a key's order give their row ids as stored,
// which the caller makes the file's own (SqlStatements::ownId): a
// subtraction in the statement would be made again for every row.
inline constexpr char kSharedSameAfter[] =
    "SELECT id, body, {k} FROM {s}.\"{t}\" WHERE file = ?{f} AND {k} = ?1 AND id > ?2 + (?{f} << 32) ORDER BY id";
inline constexpr char kSharedAfter[] =
    "SELECT id, body, {k} FROM {s}.\"{t}\" WHERE file = ?{f} AND {k} > ?1 ORDER BY {k}, id";
inline constexpr char kSharedSameAfterBodies[] =
    "SELECT id, body FROM {s}.\"{t}\" WHERE file = ?{f} AND {k} = ?1 AND id > ?2 + (?{f} << 32) ORDER BY id";
inline constexpr char kSharedAfterBodies[] =
    "SELECT id, body FROM {s}.\"{t}\" WHERE file = ?{f} AND {k} > ?1 ORDER BY {k}, id";
inline constexpr char kSharedKeyOf[] = "SELECT {k} FROM {s}.\"{t}\" WHERE id = ?1 + (?{f} << 32)";
inline constexpr char kSharedKeyFrom[] =
    "SELECT {k} FROM {s}.\"{t}\" WHERE file = ?{f} AND {k} >= ?1 ORDER BY {k} LIMIT 1";
inline constexpr char kSharedKeyAtOrBelow[] =
    "SELECT {k} FROM {s}.\"{t}\" WHERE file = ?{f} AND {k} <= ?1 ORDER BY {k} DESC LIMIT 1";

// Transactions.
inline constexpr char kBeginImmediate[] = "BEGIN IMMEDIATE";
inline constexpr char kBegin[] = "BEGIN";
inline constexpr char kCommit[] = "COMMIT";
inline constexpr char kRollback[] = "ROLLBACK";
inline constexpr char kAttach[] = "ATTACH DATABASE ?1 AS {s}";
inline constexpr char kDetach[] = "DETACH DATABASE {s}";
inline constexpr char kPragmas[] = "PRAGMA {s}.journal_mode = DELETE; PRAGMA {s}.synchronous = FULL";
// SQLite maps the file's first pages, so the change counter can be read
// from memory between calls; every read still takes SQLite's locks.
inline constexpr char kMapFirstPages[] = "PRAGMA {s}.mmap_size = 65536";
inline constexpr char kMapRecords[] = "PRAGMA main.mmap_size = 268435456";
// 16 MB, against SQLite's 2 MB for a connection of one data file.
inline constexpr char kRecordsCache[] = "PRAGMA main.cache_size = -16384";
inline constexpr char kIntegrity[] = "PRAGMA {s}.integrity_check";

}  // namespace isamsql
