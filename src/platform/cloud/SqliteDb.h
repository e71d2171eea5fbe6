#pragma once
// A thin owner of one SQLite connection and its prepared statements, shared by
// the analytics queue and the notification store. Values always go in through
// bound parameters.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace pc {

class WalCheckpointer;

class SqliteStatement {
 public:
  SqliteStatement() = default;
  SqliteStatement(sqlite3* db, sqlite3_stmt* stmt) : m_db(db), m_stmt(stmt) {}
  ~SqliteStatement();
  SqliteStatement(SqliteStatement&& other) noexcept;
  SqliteStatement& operator=(SqliteStatement&& other) noexcept;
  SqliteStatement(const SqliteStatement&) = delete;
  SqliteStatement& operator=(const SqliteStatement&) = delete;

  explicit operator bool() const { return m_stmt != nullptr; }

  // Parameters count from 1.
  SqliteStatement& Bind(int index, int64_t value);
  SqliteStatement& Bind(int index, double value);
  SqliteStatement& Bind(int index, std::string_view value);
  SqliteStatement& BindNull(int index);

  // True while a row is available; false at the end or on an error (see ok()).
  bool Step();
  // Steps to the end; false on an error.
  bool Run();
  // Rewinds for another use and clears the bindings.
  void Reset();
  bool ok() const { return m_ok; }

  int64_t Int(int column) const;
  double Double(int column) const;
  std::string Text(int column) const;
  bool IsNull(int column) const;

 private:
  sqlite3* m_db = nullptr;
  sqlite3_stmt* m_stmt = nullptr;
  bool m_ok = true;
};

class SqliteDb {
 public:
  enum class Durability { Normal, Full };

  // Opens or creates the database in WAL mode and runs `schema` on it. A file
  // that is not a database, fails its quick check, holds tables the schema's
  // statements do not fit (an SQL error: the schema may end with SELECTs of
  // every column it reads), or fails to open or take the schema and then
  // fails the full integrity check, is moved aside (name.broken-<time>) with
  // an error in the log and a fresh one begins; so is anything that is not a
  // regular file. A store that is only locked or unwritable is left alone.
  // Null when it cannot be used.
  static std::unique_ptr<SqliteDb> Open(const std::filesystem::path& path, Durability durability,
                                        std::string* error, const char* schema = nullptr);
  // Opens an existing regular file for reading only; null when it is missing
  // or not a regular file.
  static std::unique_ptr<SqliteDb> OpenReadOnly(const std::filesystem::path& path, std::string* error);

  ~SqliteDb();
  SqliteDb(const SqliteDb&) = delete;
  SqliteDb& operator=(const SqliteDb&) = delete;

  // Moves WAL checkpoints, and so their syncs, from the committing thread to
  // a thread of their own with its own connection.
  void CheckpointInBackground();

  bool Exec(const char* sql);
  SqliteStatement Prepare(const char* sql);
  int64_t LastInsertRowId() const;
  // Rows the last statement inserted, changed or deleted.
  int64_t Changes() const;
  std::string LastError() const;

 private:
  SqliteDb(sqlite3* db, std::filesystem::path path);
  sqlite3* m_db;
  std::filesystem::path m_path;
  std::unique_ptr<WalCheckpointer> m_checkpointer;
};

// Exec("BEGIN") now and ROLLBACK at scope end unless Commit() succeeded.
class SqliteTransaction {
 public:
  explicit SqliteTransaction(SqliteDb& db);
  ~SqliteTransaction();
  SqliteTransaction(const SqliteTransaction&) = delete;
  SqliteTransaction& operator=(const SqliteTransaction&) = delete;
  bool begun() const { return m_begun; }
  bool Commit();

 private:
  SqliteDb& m_db;
  bool m_begun = false;
  bool m_done = false;
};

}  // namespace pc
