/*
 * Wraps SQLite's C API in owning types: a connection that hands out prepared statements, and a
 * transaction guard that rolls back unless committed. Opening for writing sets the journal mode,
 * checks the file and applies an optional schema; a file found broken is moved aside and a fresh
 * one is tried once. Opening read-only does none of that. SQLite failures come back as false, null
 * or an error text, and a statement remembers a failed bind or step until it is reset.
 */
#include "platform/cloud/SqliteDb.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <chrono>
#include <system_error>

#include "platform/engine/Log.h"
#include "platform/engine/MoveAside.h"
#include "platform/engine/WalCheckpointer.h"

namespace pc {

SqliteStatement::~SqliteStatement() {
  if (m_stmt) sqlite3_finalize(m_stmt);
}

SqliteStatement::SqliteStatement(SqliteStatement&& other) noexcept
    : m_db(other.m_db), m_stmt(other.m_stmt), m_ok(other.m_ok) {
  // Leaves a single owner, so the handle is finalized once.
  other.m_stmt = nullptr;
}

SqliteStatement& SqliteStatement::operator=(SqliteStatement&& other) noexcept {
  if (this != &other) {
    if (m_stmt) sqlite3_finalize(m_stmt);
    m_db = other.m_db;
    m_stmt = other.m_stmt;
    m_ok = other.m_ok;
    other.m_stmt = nullptr;
  }
  return *this;
}

SqliteStatement& SqliteStatement::Bind(int index, int64_t value) {
  // A failure sticks in m_ok and Step then refuses to run, so a chain of Binds needs only one
  // check at the end.
  if (m_stmt && sqlite3_bind_int64(m_stmt, index, value) != SQLITE_OK) m_ok = false;
  return *this;
}

SqliteStatement& SqliteStatement::Bind(int index, double value) {
  if (m_stmt && sqlite3_bind_double(m_stmt, index, value) != SQLITE_OK) m_ok = false;
  return *this;
}

SqliteStatement& SqliteStatement::Bind(int index, std::string_view value) {
  // SQLITE_TRANSIENT makes SQLite copy the bytes during the call, so the view need not outlive it.
  if (m_stmt && sqlite3_bind_text(m_stmt, index, value.data(), static_cast<int>(value.size()),
                                  SQLITE_TRANSIENT) != SQLITE_OK) {
    m_ok = false;
  }
  return *this;
}

SqliteStatement& SqliteStatement::BindNull(int index) {
  if (m_stmt && sqlite3_bind_null(m_stmt, index) != SQLITE_OK) m_ok = false;
  return *this;
}

// False means either no more rows or a failure; only the latter clears m_ok.
bool SqliteStatement::Step() {
  if (!m_stmt || !m_ok) return false;
  const int rc = sqlite3_step(m_stmt);
  if (rc == SQLITE_ROW) return true;
  if (rc != SQLITE_DONE) m_ok = false;
  return false;
}

// Steps to the end and discards any rows, for statements run for their effect.
bool SqliteStatement::Run() {
  while (Step()) {
  }
  return m_stmt && m_ok;
}

void SqliteStatement::Reset() {
  if (!m_stmt) return;
  // The result is ignored because sqlite3_reset repeats the error of the last step. Bindings
  // survive a reset, hence the separate clear.
  sqlite3_reset(m_stmt);
  sqlite3_clear_bindings(m_stmt);
  m_ok = true;
}

int64_t SqliteStatement::Int(int column) const { return sqlite3_column_int64(m_stmt, column); }
double SqliteStatement::Double(int column) const { return sqlite3_column_double(m_stmt, column); }

std::string SqliteStatement::Text(int column) const {
  // The text is asked for before the size: the call may convert the value to UTF-8, and the byte
  // count must describe the converted form. Using that count also keeps embedded zero bytes.
  const auto* text = sqlite3_column_text(m_stmt, column);
  const int size = sqlite3_column_bytes(m_stmt, column);
  return text ? std::string(reinterpret_cast<const char*>(text), static_cast<std::size_t>(size)) : std::string();
}

bool SqliteStatement::IsNull(int column) const { return sqlite3_column_type(m_stmt, column) == SQLITE_NULL; }

namespace {

sqlite3* OpenRaw(const std::filesystem::path& path, int flags, std::string* error) {
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(path.c_str(), &db, flags, nullptr) != SQLITE_OK) {
    if (error) *error = db ? sqlite3_errmsg(db) : "out of memory";
    // A failed open usually still yields a handle that must be closed, after its message is read;
    // closing null does nothing.
    sqlite3_close(db);
    return nullptr;
  }
  // Waits up to 2 seconds for another connection's lock before a call reports busy.
  sqlite3_busy_timeout(db, 2000);
  return db;
}

enum class Health { Ok, Broken, Unavailable };

// Readable, a database, and intact; sets WAL on the way. Broken is kept for
// what a fresh file cures; a locked or unwritable store is not broken.
Health Check(sqlite3* db, SqliteDb::Durability durability, std::string* error) {
  const char* sync = durability == SqliteDb::Durability::Full ? "PRAGMA synchronous=FULL" : "PRAGMA synchronous=NORMAL";
  int rc = sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
  if (rc == SQLITE_OK) rc = sqlite3_exec(db, sync, nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) {
    if (error) *error = sqlite3_errmsg(db);
    // The low byte is the primary code, so extended codes match too: SQLITE_CORRUPT_VTAB, 267,
    // gives 11, which is SQLITE_CORRUPT.
    const int primary = rc & 0xff;
    return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT ? Health::Broken : Health::Unavailable;
  }
  sqlite3_stmt* check = nullptr;
  rc = sqlite3_prepare_v2(db, "PRAGMA quick_check", -1, &check, nullptr);
  if (rc == SQLITE_OK) rc = sqlite3_step(check);
  Health health = Health::Ok;
  if (rc == SQLITE_ROW) {
    // An intact file answers with the single row "ok"; otherwise the first row already describes
    // damage, so one step is enough.
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(check, 0));
    if (!text || std::string_view(text) != "ok") {
      if (error) *error = "integrity check failed";
      health = Health::Broken;
    }
  } else {
    if (error) *error = sqlite3_errmsg(db);
    const int primary = rc & 0xff;
    health = primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT ? Health::Broken : Health::Unavailable;
  }
  sqlite3_finalize(check);
  return health;
}

// The full check, for a store that failed: quick_check does not compare
// indexes with their tables, and that damage shows only as failing writes.
Health FullCheck(sqlite3* db, std::string* error) {
  sqlite3_stmt* check = nullptr;
  int rc = sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &check, nullptr);
  if (rc == SQLITE_OK) rc = sqlite3_step(check);
  // Stays Unavailable even when the answer is "ok": the store has already failed for some other
  // reason, and an intact file must not be moved aside.
  Health health = Health::Unavailable;
  if (rc == SQLITE_ROW) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(check, 0));
    if (!text || std::string_view(text) != "ok") {
      if (error) *error = "integrity check failed: " + std::string(text ? text : "no answer");
      health = Health::Broken;
    }
  } else {
    const int primary = rc & 0xff;
    if (primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT) health = Health::Broken;
  }
  sqlite3_finalize(check);
  return health;
}

bool IsFile(const std::filesystem::path& path) { return path != ":memory:"; }

// Something that is not a regular file where the store belongs: a folder, a
// FIFO (which would hang the open), a device, a link.
bool NotARegularFile(const std::filesystem::path& path) {
  if (!IsFile(path)) return false;
  // SQLite keeps its log and shared memory beside the store under these suffixes. lstat does not
  // follow links, so a link counts as irregular, while a missing file passes.
  for (const char* side : {"", "-wal", "-shm"}) {
    std::filesystem::path p = path;
    p += side;
    struct stat st {};
    if (lstat(p.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) return true;
  }
  return false;
}

bool MoveBrokenAside(const std::filesystem::path& path, const std::string& why, std::string* error) {
  std::string moveError;
  const auto target = MoveAside(path, &moveError);
  if (target.empty()) {
    // Open passes the same string as `why` and `error`; the message is built whole before it is
    // assigned.
    if (error) *error = why + "; it could not be moved aside: " + moveError;
    return false;
  }
  Log::Error("store " + path.filename().string() + " is unreadable (" + why + "); moved aside to " +
             target.filename().string() + ", starting afresh");
  return true;
}

}  // namespace

std::unique_ptr<SqliteDb> SqliteDb::Open(const std::filesystem::path& path, Durability durability,
                                         std::string* error, const char* schema) {
  const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_NOFOLLOW;
  std::string why;
  // The first pass may move a bad file aside; the second then creates a fresh one. A second
  // failure ends the loop, so at most one file is moved per call.
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (NotARegularFile(path)) {
      if (attempt > 0 || !MoveBrokenAside(path, "not a regular file", &why)) break;
    }
    sqlite3* db = OpenRaw(path, flags, &why);
    if (!db) break;
    Health health = Check(db, durability, &why);
    if (health == Health::Ok && schema) {
      const int rc = sqlite3_exec(db, schema, nullptr, nullptr, nullptr);
      if (rc != SQLITE_OK) {
        why = sqlite3_errmsg(db);
        // The store's own statements fail to compile only on tables of another
        // shape: not this store, whatever its tables are called.
        health = (rc & 0xff) == SQLITE_ERROR ? Health::Broken : Health::Unavailable;
        if (health == Health::Broken) why = "tables of another shape: " + why;
      }
    }
    if (health == Health::Ok) return std::unique_ptr<SqliteDb>(new SqliteDb(db, path));
    // A failure that looked temporary may hide index damage. The full check can turn it into
    // Broken, and needs the connection still open.
    if (health == Health::Unavailable && IsFile(path)) health = FullCheck(db, &why);
    // Closed before the move, so this connection no longer holds the file being renamed.
    sqlite3_close(db);
    if (health != Health::Broken || attempt > 0 || !MoveBrokenAside(path, why, &why)) break;
  }
  if (error) *error = why;
  return nullptr;
}

std::unique_ptr<SqliteDb> SqliteDb::OpenReadOnly(const std::filesystem::path& path, std::string* error) {
  struct stat st {};
  // Checked first so that a missing store and an irregular one get distinct messages; nothing is
  // created or moved here.
  if (lstat(path.c_str(), &st) != 0) {
    if (error) *error = "no such store: " + path.string();
    return nullptr;
  }
  if (!S_ISREG(st.st_mode)) {
    if (error) *error = "the store " + path.string() + " is not a regular file; the next launch moves it aside";
    return nullptr;
  }
  sqlite3* db = OpenRaw(path, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_NOFOLLOW, error);
  return db ? std::unique_ptr<SqliteDb>(new SqliteDb(db, path)) : nullptr;
}

SqliteDb::SqliteDb(sqlite3* db, std::filesystem::path path) : m_db(db), m_path(std::move(path)) {}

void SqliteDb::CheckpointInBackground() {
  // Later calls keep the checkpointer already made.
  if (!m_checkpointer) m_checkpointer = std::make_unique<WalCheckpointer>(m_db, m_path);
}

SqliteDb::~SqliteDb() {
  // The checkpointer was given m_db, so it goes before the connection closes. Statements must be
  // gone too: sqlite3_close refuses while one is unfinalized.
  m_checkpointer.reset();
  sqlite3_close(m_db);
}

bool SqliteDb::Exec(const char* sql) { return sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

SqliteStatement SqliteDb::Prepare(const char* sql) {
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(m_db, sql, -1, &stmt, nullptr) != SQLITE_OK) {
    sqlite3_finalize(stmt);
    // The caller gets an empty statement; LastError holds the reason.
    return {};
  }
  return SqliteStatement(m_db, stmt);
}

int64_t SqliteDb::LastInsertRowId() const { return sqlite3_last_insert_rowid(m_db); }
int64_t SqliteDb::Changes() const { return sqlite3_changes64(m_db); }
std::string SqliteDb::LastError() const { return sqlite3_errmsg(m_db); }

// IMMEDIATE takes the write lock now, so a busy store fails here and not at the first write.
// Inside an open transaction BEGIN fails, m_begun stays false, and the outer one is not rolled
// back by this guard.
SqliteTransaction::SqliteTransaction(SqliteDb& db) : m_db(db) { m_begun = m_db.Exec("BEGIN IMMEDIATE"); }

SqliteTransaction::~SqliteTransaction() {
  if (m_begun && !m_done) m_db.Exec("ROLLBACK");
}

bool SqliteTransaction::Commit() {
  if (!m_begun || m_done) return false;
  // If COMMIT fails, m_done stays false and the destructor rolls back.
  m_done = m_db.Exec("COMMIT");
  return m_done;
}

}  // namespace pc
