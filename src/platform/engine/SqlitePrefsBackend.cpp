// The prefs store on disk: one SQLite table in WAL mode with synchronous
// FULL, so a committed frame survives a crash and a torn write never shows.

#include <sqlite3.h>

#include <chrono>
#include <fstream>

#include "platform/engine/Log.h"
#include "platform/engine/PrefsBackend.h"

namespace pc {
namespace {

namespace fs = std::filesystem;

class SqlitePrefsBackend final : public PrefsBackend {
 public:
  SqlitePrefsBackend(sqlite3* db, fs::path file) : m_db(db), m_file(std::move(file)) {}
  ~SqlitePrefsBackend() override { sqlite3_close(m_db); }

  std::vector<PrefEntry> LoadAll() override {
    std::vector<PrefEntry> out;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(m_db, "SELECT key, kind, value FROM prefs ORDER BY key", -1, &st, nullptr) != SQLITE_OK) {
      Log::Error(std::string("prefs: cannot read: ") + sqlite3_errmsg(m_db));
      return out;
    }
    while (sqlite3_step(st) == SQLITE_ROW) {
      std::string key = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
      int kind = sqlite3_column_int(st, 1);
      PrefValue v;
      if (kind == 0) {
        v = sqlite3_column_int(st, 2);
      } else if (kind == 1) {
        v = static_cast<float>(sqlite3_column_double(st, 2));
      } else {
        const unsigned char* t = sqlite3_column_text(st, 2);
        // By length: a text may hold a NUL byte.
        v = t ? std::string(reinterpret_cast<const char*>(t), static_cast<size_t>(sqlite3_column_bytes(st, 2)))
              : std::string();
      }
      out.push_back({std::move(key), std::move(v)});
    }
    sqlite3_finalize(st);
    return out;
  }

  bool Commit(const std::vector<PrefChange>& changes) override {
    if (!Exec("BEGIN IMMEDIATE")) return false;
    sqlite3_stmt* put = nullptr;
    sqlite3_stmt* del = nullptr;
    bool ok = sqlite3_prepare_v2(m_db, "INSERT OR REPLACE INTO prefs(key, kind, value) VALUES(?, ?, ?)", -1, &put,
                                 nullptr) == SQLITE_OK &&
              sqlite3_prepare_v2(m_db, "DELETE FROM prefs WHERE key = ?", -1, &del, nullptr) == SQLITE_OK;
    for (size_t i = 0; ok && i < changes.size(); ++i) {
      const PrefChange& c = changes[i];
      if (c.deleteAll) {
        ok = Exec("DELETE FROM prefs");
        if (!c.value && c.key.empty()) continue;
      }
      if (!ok) break;
      sqlite3_stmt* st = c.value ? put : del;
      sqlite3_reset(st);
      sqlite3_bind_text(st, 1, c.key.c_str(), static_cast<int>(c.key.size()), SQLITE_TRANSIENT);
      if (c.value) {
        sqlite3_bind_int(st, 2, static_cast<int>(c.value->index()));
        if (auto* iv = std::get_if<int>(&*c.value)) {
          sqlite3_bind_int(st, 3, *iv);
        } else if (auto* fv = std::get_if<float>(&*c.value)) {
          sqlite3_bind_double(st, 3, *fv);
        } else {
          const std::string& s = std::get<std::string>(*c.value);
          sqlite3_bind_text(st, 3, s.c_str(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
        }
      }
      ok = sqlite3_step(st) == SQLITE_DONE;
    }
    if (!ok) Log::Error(std::string("prefs: write failed: ") + sqlite3_errmsg(m_db));
    sqlite3_finalize(put);
    sqlite3_finalize(del);
    if (ok && Exec("COMMIT")) return true;
    Exec("ROLLBACK");
    return false;
  }

  std::string Describe() const override { return m_file.string(); }

 private:
  bool Exec(const char* sql) {
    char* err = nullptr;
    if (sqlite3_exec(m_db, sql, nullptr, nullptr, &err) == SQLITE_OK) return true;
    Log::Error(std::string("prefs: ") + sql + ": " + (err ? err : "failed"));
    sqlite3_free(err);
    return false;
  }

  sqlite3* m_db;
  fs::path m_file;
};

// Opens and checks the file; returns null with the reason when it is not a
// sound prefs database.
sqlite3* TryOpen(const fs::path& file, std::string& why) {
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
    why = db ? sqlite3_errmsg(db) : "cannot open";
    sqlite3_close(db);
    return nullptr;
  }
  sqlite3_busy_timeout(db, 2000);
  const char* setup =
      "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL;"
      "CREATE TABLE IF NOT EXISTS prefs(key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL, value);";
  char* err = nullptr;
  if (sqlite3_exec(db, setup, nullptr, nullptr, &err) != SQLITE_OK) {
    why = err ? err : sqlite3_errmsg(db);
    sqlite3_free(err);
    sqlite3_close(db);
    return nullptr;
  }
  sqlite3_stmt* st = nullptr;
  std::string verdict = "no answer";
  if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &st, nullptr) == SQLITE_OK) {
    if (sqlite3_step(st) == SQLITE_ROW) verdict = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
    sqlite3_finalize(st);
  } else {
    verdict = sqlite3_errmsg(db);
  }
  if (verdict != "ok") {
    why = "integrity check: " + verdict;
    sqlite3_close(db);
    return nullptr;
  }
  return db;
}

void MoveAside(const fs::path& file) {
  auto stamp = std::chrono::duration_cast<std::chrono::seconds>(
                   std::chrono::system_clock::now().time_since_epoch())
                   .count();
  std::error_code ec;
  // An earlier broken file of the same second is kept too.
  fs::path target;
  for (int n = 0; n == 0 || fs::exists(target, ec); ++n) {
    target = file;
    target += ".broken-" + std::to_string(stamp) + (n > 0 ? "-" + std::to_string(n) : "");
  }
  fs::rename(file, target, ec);
  if (ec) {
    Log::Error("prefs: " + file.string() + " is damaged and could not be moved aside: " + ec.message());
    return;
  }
  for (const char* side : {"-wal", "-shm"}) {
    fs::path p = file;
    p += side;
    fs::path t = target;
    t += side;
    std::error_code sideEc;
    if (fs::exists(p, sideEc)) fs::rename(p, t, sideEc);
  }
  Log::Error("prefs: " + file.string() + " was damaged and has been moved aside to " + target.string() +
             "; starting with a fresh store");
}

}  // namespace

std::unique_ptr<PrefsBackend> OpenSqlitePrefs(const fs::path& folder) {
  std::error_code ec;
  fs::create_directories(folder, ec);
  fs::path probe = folder / ".write-test";
  {
    std::ofstream out(probe);
    if (!out || !(out << "ok") || !out.flush()) {
      throw PrefsFolderError("the data folder " + folder.string() + " cannot be written");
    }
  }
  fs::remove(probe, ec);
  fs::path file = folder / "prefs.db";
  std::string why;
  sqlite3* db = TryOpen(file, why);
  if (!db) {
    Log::Error("prefs: " + file.string() + ": " + why);
    MoveAside(file);
    db = TryOpen(file, why);
    if (!db) throw PrefsFolderError("prefs: cannot create " + file.string() + ": " + why);
  }
  return std::make_unique<SqlitePrefsBackend>(db, file);
}

}  // namespace pc
