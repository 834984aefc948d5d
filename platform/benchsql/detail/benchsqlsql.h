// The SQL of the benchmarks' plain-SQLite sides, in one place, named like
// the engine's statements; values are always bound, never pasted.
#pragma once

namespace benchsql {

// The baseline: one table of records with one unique key.
inline constexpr char kBaselineSetup[] =
    "PRAGMA journal_mode = DELETE; PRAGMA synchronous = FULL;"
    "CREATE TABLE rec(id INTEGER PRIMARY KEY, body BLOB NOT NULL, k BLOB NOT NULL);"
    "CREATE UNIQUE INDEX rec_k ON rec(k)";
inline constexpr char kInsert[] = "INSERT INTO rec(body, k) VALUES(?1, ?2)";
inline constexpr char kAppend[] =
    "INSERT INTO rec(id, body, k) VALUES((SELECT coalesce(max(id), -1) + 1 FROM rec), ?1, randomblob(8))";
inline constexpr char kExact[] = "SELECT body FROM rec WHERE k = ?1";
inline constexpr char kKeyOrder[] = "SELECT body FROM rec ORDER BY k";

// The full-text side: one FTS5 table of comments' words.
inline constexpr char kFtsSetup[] =
    "PRAGMA journal_mode = DELETE; PRAGMA synchronous = FULL;"
    "CREATE VIRTUAL TABLE IF NOT EXISTS comments USING fts5(tokens, topic UNINDEXED, number UNINDEXED,"
    " tokenize = 'ascii')";
inline constexpr char kFtsAdd[] = "INSERT INTO comments(tokens, topic, number) VALUES(?1, ?2, ?3)";
inline constexpr char kFtsRebuild[] = "INSERT INTO comments(comments) VALUES('rebuild')";
inline constexpr char kFtsMatch[] = "SELECT topic, number FROM comments WHERE comments MATCH ?1";

// Transactions.
inline constexpr char kBeginImmediate[] = "BEGIN IMMEDIATE";
inline constexpr char kCommit[] = "COMMIT";

}  // namespace benchsql
