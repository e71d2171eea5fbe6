// The prefs store on disk: one SQLite table in WAL mode with synchronous
// FULL, so a committed frame survives a crash and a torn write never shows.
// A commit costs one sync of the log; folding the log back into the file
// (a checkpoint, two more syncs) runs on a thread of its own.
//
// The file is outside input: every row is checked as it loads, and only a
// file SQLite itself calls damaged is moved aside. A store that is merely
// busy, locked or unreadable stays exactly as it is, since the player's
// progress is still in it.

#include <sqlite3.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <limits>

#include "platform/engine/Log.h"
#include "platform/engine/MoveAside.h"
#include "platform/engine/PrefsBackend.h"
#include "platform/engine/WalCheckpointer.h"

namespace pc {
namespace {

namespace fs = std::filesystem;

// Far above anything the game stores; a larger row is refused rather than loaded.
constexpr int kMaxKeyBytes = 1024;
constexpr int kMaxTextBytes = 1 << 20;
constexpr int kBusyTimeoutMs = 2000;

enum class Verdict { Ok, Damaged, InUse, Unavailable };

Verdict Classify(int code) {
  switch (code & 0xff) {
    case SQLITE_NOTADB:
    case SQLITE_CORRUPT: return Verdict::Damaged;
    case SQLITE_BUSY:
    case SQLITE_LOCKED: return Verdict::InUse;
    default: return Verdict::Unavailable;
  }
}

struct OpenResult {
  sqlite3* db = nullptr;
  Verdict verdict = Verdict::Ok;
  std::string why;
};

OpenResult Fail(sqlite3* db, Verdict v, std::string why) {
  sqlite3_close(db);
  return {nullptr, v, std::move(why)};
}

OpenResult FailWithCode(sqlite3* db, const std::string& what) {
  int code = db ? sqlite3_extended_errcode(db) : SQLITE_CANTOPEN;
  std::string msg = db ? sqlite3_errmsg(db) : "cannot open";
  return Fail(db, Classify(code), what + msg);
}

// A row that does not fit the store's types, or null when it fits.
const char* Misfit(sqlite3_stmt* st) {
  if (sqlite3_column_type(st, 0) != SQLITE_TEXT) return "no key";
  if (sqlite3_column_bytes(st, 0) > kMaxKeyBytes) return "key too long";
  if (sqlite3_column_type(st, 1) != SQLITE_INTEGER) return "no kind";
  const int type = sqlite3_column_type(st, 2);
  switch (sqlite3_column_int64(st, 1)) {
    case 0: {
      if (type != SQLITE_INTEGER) return "an int row without a whole number";
      const sqlite3_int64 v = sqlite3_column_int64(st, 2);
      if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max()) return "an int out of range";
      return nullptr;
    }
    case 1: {
      if (type != SQLITE_INTEGER && type != SQLITE_FLOAT) return "a float row without a number";
      // The game may store an infinity; a finite double beyond a float's range would not convert.
      const double v = sqlite3_column_double(st, 2);
      if (std::isfinite(v) && std::fabs(v) > std::numeric_limits<float>::max()) return "a float out of range";
      return nullptr;
    }
    case 2:
      if (type != SQLITE_TEXT && type != SQLITE_BLOB) return "a text row without a text";
      if (sqlite3_column_bytes(st, 2) > kMaxTextBytes) return "a text too long";
      return nullptr;
    default: return "an unknown kind";
  }
}

class SqlitePrefsBackend final : public PrefsBackend {
 public:
  // A writable store's checkpoints move off the committing thread.
  SqlitePrefsBackend(sqlite3* db, fs::path file, bool writable) : m_db(db), m_file(std::move(file)) {
    if (writable) m_checkpointer = std::make_unique<WalCheckpointer>(m_db, m_file);
  }
  ~SqlitePrefsBackend() override {
    m_checkpointer.reset();
    sqlite3_finalize(m_put);
    sqlite3_finalize(m_del);
    sqlite3_close(m_db);
  }

  std::vector<PrefEntry> LoadAll() override {
    std::vector<PrefEntry> out;
    if (!m_db) return out;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(m_db, "SELECT key, kind, value FROM prefs ORDER BY key", -1, &st, nullptr) != SQLITE_OK) {
      Log::Error(std::string("prefs: cannot read: ") + sqlite3_errmsg(m_db));
      return out;
    }
    int skipped = 0;
    std::string examples;
    int rc = SQLITE_OK;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
      if (const char* why = Misfit(st)) {
        // A few examples tell what is wrong; a million bad rows make one line, not a million.
        if (++skipped <= 3) {
          std::string key = sqlite3_column_type(st, 0) == SQLITE_TEXT
                                ? std::string(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)),
                                              std::min(sqlite3_column_bytes(st, 0), 40))
                                : std::string("(null)");
          examples += (examples.empty() ? "" : "; ") + key + ": " + why;
        }
        continue;
      }
      std::string key(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)),
                      static_cast<size_t>(sqlite3_column_bytes(st, 0)));
      PrefValue v;
      switch (sqlite3_column_int(st, 1)) {
        case 0: v = sqlite3_column_int(st, 2); break;
        case 1: v = static_cast<float>(sqlite3_column_double(st, 2)); break;
        default: {
          // By length: a text may hold a NUL byte.
          const void* t = sqlite3_column_blob(st, 2);
          const int n = sqlite3_column_bytes(st, 2);
          v = t ? std::string(static_cast<const char*>(t), static_cast<size_t>(n)) : std::string();
        }
      }
      out.push_back({std::move(key), std::move(v)});
    }
    if (rc != SQLITE_DONE) Log::Error(std::string("prefs: reading stopped early: ") + sqlite3_errmsg(m_db));
    sqlite3_finalize(st);
    if (skipped > 0) {
      Log::Warning("prefs: skipped " + std::to_string(skipped) + " stored row" + (skipped == 1 ? "" : "s") +
                   " that do not fit (" + examples + (skipped > 3 ? "; ..." : "") + ") in " + m_file.string());
    }
    return out;
  }

  bool Commit(const std::vector<PrefChange>& changes) override {
    if (!m_db) {
      m_lastError = "opened for reading only";
      return false;
    }
    m_lastError.clear();
    m_full = false;
    // Prepared once and kept: the commit's own work is binding and stepping.
    if (!Prepare("INSERT OR REPLACE INTO prefs(key, kind, value) VALUES(?, ?, ?)", &m_put) ||
        !Prepare("DELETE FROM prefs WHERE key = ?", &m_del) || !Exec("BEGIN IMMEDIATE")) {
      return false;
    }
    bool ok = true;
    for (size_t i = 0; ok && i < changes.size(); ++i) {
      const PrefChange& c = changes[i];
      if (c.deleteAll) {
        ok = Exec("DELETE FROM prefs");
        if (!c.value && c.key.empty()) continue;
      }
      if (!ok) break;
      sqlite3_stmt* st = c.value ? m_put : m_del;
      sqlite3_bind_text(st, 1, c.key.c_str(), static_cast<int>(c.key.size()), SQLITE_STATIC);
      if (c.value) {
        sqlite3_bind_int(st, 2, static_cast<int>(c.value->index()));
        if (auto* iv = std::get_if<int>(&*c.value)) {
          sqlite3_bind_int(st, 3, *iv);
        } else if (auto* fv = std::get_if<float>(&*c.value)) {
          sqlite3_bind_double(st, 3, *fv);
        } else {
          const std::string& s = std::get<std::string>(*c.value);
          sqlite3_bind_text(st, 3, s.c_str(), static_cast<int>(s.size()), SQLITE_STATIC);
        }
      }
      ok = sqlite3_step(st) == SQLITE_DONE;
      if (!ok) Failed("write: ");
      // Nothing of the change's memory stays bound once it is written.
      sqlite3_reset(st);
      sqlite3_clear_bindings(st);
    }
    if (ok && Exec("COMMIT")) return true;
    const std::string why = m_lastError;
    sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
    m_lastError = why;
    return false;
  }

  std::string Describe() const override { return m_file.string(); }
  std::string LastError() const override { return m_lastError; }
  bool LastErrorFull() const override { return m_full; }

 private:
  bool Prepare(const char* sql, sqlite3_stmt** st) {
    if (*st) return true;
    if (sqlite3_prepare_v2(m_db, sql, -1, st, nullptr) == SQLITE_OK) return true;
    Failed("prepare: ");
    return false;
  }

  bool Exec(const char* sql) {
    if (sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr) == SQLITE_OK) return true;
    Failed(std::string(sql) + ": ");
    return false;
  }

  // Keeps why the statement just run failed, before a rollback replaces it.
  void Failed(const std::string& what) {
    m_lastError = what + sqlite3_errmsg(m_db);
    m_full = (sqlite3_errcode(m_db) & 0xff) == SQLITE_FULL;
  }

  sqlite3* m_db;  // null: a store that does not exist yet, opened for reading
  fs::path m_file;
  std::string m_lastError;
  bool m_full = false;
  sqlite3_stmt* m_put = nullptr;
  sqlite3_stmt* m_del = nullptr;
  std::unique_ptr<WalCheckpointer> m_checkpointer;
};

bool Exists(const fs::path& p, struct stat& st) { return lstat(p.c_str(), &st) == 0; }

// The journal files beside the store: SQLite would follow a planted link or
// fail on a folder, so anything but a regular file there stops the open.
std::string SideFileProblem(const fs::path& file) {
  for (const char* side : {"-wal", "-shm", "-journal"}) {
    fs::path p = file;
    p += side;
    struct stat st {};
    if (Exists(p, st) && !S_ISREG(st.st_mode)) return p.string() + " is not a regular file";
  }
  return {};
}

// How a store is opened: for the game, for reading beside it, or for reading
// a store nothing can write (the file or its folder cannot be written, and no
// log beside it holds commits), which SQLite then reads as it lies, creating
// no -wal or -shm file and taking no lock.
enum class Access { ReadWrite, ReadOnly, Immutable };

// The file as an SQLite URI: the characters a URI gives a meaning are escaped.
std::string ImmutableUri(const fs::path& file) {
  std::string uri = "file:";
  for (const char c : file.string()) {
    if (c == '%' || c == '?' || c == '#') {
      static constexpr char kHex[] = "0123456789ABCDEF";
      uri += '%';
      uri += kHex[static_cast<unsigned char>(c) >> 4];
      uri += kHex[static_cast<unsigned char>(c) & 15];
    } else {
      uri += c;
    }
  }
  return uri + "?immutable=1";
}

OpenResult TryOpen(const fs::path& file, Access access) {
  const bool readOnly = access != Access::ReadWrite;
  sqlite3* db = nullptr;
  int flags = (readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE) | SQLITE_OPEN_NOFOLLOW;
  std::string name = file.string();
  if (access == Access::Immutable) {
    flags |= SQLITE_OPEN_URI;
    name = ImmutableUri(file);
  }
  if (sqlite3_open_v2(name.c_str(), &db, flags, nullptr) != SQLITE_OK) return FailWithCode(db, "open: ");
  sqlite3_busy_timeout(db, kBusyTimeoutMs);
  if (!readOnly && sqlite3_db_readonly(db, "main") == 1) return Fail(db, Verdict::Unavailable, "the file is read-only");
  const char* setup =
      readOnly ? "SELECT 1"
               : "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL;"
                 "CREATE TABLE IF NOT EXISTS prefs(key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL, value);";
  if (sqlite3_exec(db, setup, nullptr, nullptr, nullptr) != SQLITE_OK) return FailWithCode(db, "");

  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &st, nullptr) != SQLITE_OK) {
    return FailWithCode(db, "integrity check: ");
  }
  const int rc = sqlite3_step(st);
  std::string verdict = rc == SQLITE_ROW ? reinterpret_cast<const char*>(sqlite3_column_text(st, 0)) : "";
  sqlite3_finalize(st);
  if (rc != SQLITE_ROW) return FailWithCode(db, "integrity check: ");
  if (verdict != "ok") return Fail(db, Verdict::Damaged, "integrity check: " + verdict);

  // A table of another shape is not our store, whatever its name.
  if (sqlite3_prepare_v2(db, "SELECT key, kind, value FROM prefs LIMIT 0", -1, &st, nullptr) != SQLITE_OK) {
    const int code = sqlite3_extended_errcode(db);
    if ((code & 0xff) == SQLITE_ERROR) return Fail(db, Verdict::Damaged, std::string("not a prefs store: ") + sqlite3_errmsg(db));
    return FailWithCode(db, "");
  }
  sqlite3_finalize(st);
  if (readOnly) return {db, Verdict::Ok, {}};

  // Finding out now that writes fail (a read-only file, a trigger that
  // refuses them) beats a game that plays on and saves nothing.
  char* err = nullptr;
  const bool wrote =
      sqlite3_exec(db,
                   "BEGIN IMMEDIATE; INSERT OR REPLACE INTO prefs(key, kind, value) VALUES('.write-probe', 0, 0);"
                   "DELETE FROM prefs WHERE key = '.write-probe';",
                   nullptr, nullptr, &err) == SQLITE_OK;
  const int code = sqlite3_extended_errcode(db);
  std::string why = err ? err : sqlite3_errmsg(db);
  sqlite3_free(err);
  sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
  if (!wrote) return Fail(db, Classify(code), "it cannot be written: " + why);
  return {db, Verdict::Ok, {}};
}

void MoveDamagedAside(const fs::path& file) {
  std::string error;
  const fs::path target = MoveAside(file, &error);
  if (target.empty()) {
    throw PrefsFolderError("prefs: " + file.string() + " is damaged and could not be moved aside: " + error);
  }
  Log::Error("prefs: " + file.string() + " was damaged and has been moved aside to " + target.string() +
             "; starting with a fresh store");
}

[[noreturn]] void Refuse(const fs::path& file, Verdict v, const std::string& why) {
  if (v == Verdict::InUse) {
    throw PrefsInUseError("the store " + file.string() + " is in use by another process (" + why +
                          "); nothing was changed");
  }
  throw PrefsFolderError("the store " + file.string() + " cannot be used (" + why + "); nothing was changed");
}

// A fresh name each time: a planted file or link of any name is never opened.
void ProbeFolder(const fs::path& folder) {
  std::string name = (folder / ".write-test-XXXXXX").string();
  const int fd = mkstemp(name.data());
  bool ok = fd >= 0 && write(fd, "ok", 2) == 2;
  if (fd >= 0) {
    close(fd);
    unlink(name.c_str());
  }
  if (!ok) throw PrefsFolderError("the data folder " + folder.string() + " cannot be written");
}

}  // namespace

std::unique_ptr<PrefsBackend> OpenSqlitePrefs(const fs::path& folder) {
  std::error_code ec;
  fs::create_directories(folder, ec);
  ProbeFolder(folder);
  fs::path file = folder / "prefs.db";
  if (std::string side = SideFileProblem(file); !side.empty()) Refuse(file, Verdict::Unavailable, side);
  struct stat st {};
  if (Exists(file, st) && !S_ISREG(st.st_mode)) {
    Log::Error("prefs: " + file.string() + " is not a regular file");
    MoveDamagedAside(file);
  }
  OpenResult r = TryOpen(file, Access::ReadWrite);
  if (r.verdict == Verdict::Damaged) {
    Log::Error("prefs: " + file.string() + ": " + r.why);
    MoveDamagedAside(file);
    r = TryOpen(file, Access::ReadWrite);
  }
  if (!r.db) Refuse(file, r.verdict, r.why);
  return std::make_unique<SqlitePrefsBackend>(r.db, file, true);
}

std::unique_ptr<PrefsBackend> OpenSqlitePrefsReadOnly(const fs::path& folder) {
  fs::path file = folder / "prefs.db";
  struct stat st {};
  if (!Exists(file, st)) {
    // A folder not made yet holds no keys; a file in the way of the folder is an error.
    if (errno != ENOENT || (Exists(folder, st) && !S_ISDIR(st.st_mode))) {
      throw PrefsFolderError("the data folder " + folder.string() + " cannot be read");
    }
    return std::make_unique<SqlitePrefsBackend>(nullptr, file, false);
  }
  if (!S_ISREG(st.st_mode)) {
    throw PrefsFolderError("the store " + file.string() + " is not a regular file; the next launch moves it aside");
  }
  if (std::string side = SideFileProblem(file); !side.empty()) Refuse(file, Verdict::Unavailable, side);
  // A log with commits in it must be read, so the store is then opened as
  // beside a game (which needs its -shm file there, or a folder to make it in).
  fs::path wal = file;
  wal += "-wal";
  struct stat walStat {};
  const bool commitsInLog = Exists(wal, walStat) && walStat.st_size > 0;
  const bool writable = access(folder.c_str(), W_OK) == 0 && access(file.c_str(), W_OK) == 0;
  OpenResult r = TryOpen(file, writable || commitsInLog ? Access::ReadOnly : Access::Immutable);
  if (r.verdict == Verdict::Damaged) {
    throw PrefsFolderError("the store " + file.string() + " is damaged (" + r.why +
                           "); the next launch of the game moves it aside");
  }
  if (!r.db) Refuse(file, r.verdict, r.why);
  return std::make_unique<SqlitePrefsBackend>(r.db, file, false);
}

}  // namespace pc
