#pragma once
// Shared pieces of the prefs tests: a temporary data folder, the two kinds of
// storage behind the store, and a raw look at the database file.

#include <sqlite3.h>
#include <stdlib.h>

#include <filesystem>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <variant>

#include "support/TempDir.h"
#include "platform/engine/PrefsBackend.h"

namespace pc::testing {

namespace fs = std::filesystem;

using PrefMap = std::map<std::string, PrefValue>;

inline std::string Show(const PrefValue& v) {
  std::string s = std::visit([](const auto& x) {
    if constexpr (std::is_same_v<std::decay_t<decltype(x)>, std::string>) {
      return "\"" + (x.size() > 40 ? x.substr(0, 40) + "...(" + std::to_string(x.size()) + " bytes)" : x) + "\"";
    } else {
      return std::to_string(x);
    }
  }, v);
  static const char* const kKinds[] = {"int", "float", "text"};
  return s + " (" + kKinds[v.index()] + ")";
}

// The keys on which two sets of values differ, readably; empty when equal.
inline std::string Diff(const PrefMap& got, const PrefMap& want) {
  std::string out;
  for (const auto& [k, v] : want) {
    auto it = got.find(k);
    if (it == got.end()) {
      out += "\n  missing " + k;
    } else if (!(it->second == v)) {
      out += "\n  " + k + ": got " + Show(it->second) + ", want " + Show(v);
    }
  }
  for (const auto& [k, v] : got) {
    if (!want.count(k)) out += "\n  unexpected " + k + " = " + Show(v);
  }
  return out;
}

inline PrefMap ToMap(const std::vector<PrefEntry>& entries) {
  PrefMap out;
  for (const PrefEntry& e : entries) out.insert_or_assign(e.key, e.value);
  return out;
}

// A second handle on memory that outlives the store, as a file outlives a
// process: every Open() sees what the earlier handles committed.
class MemoryView final : public PrefsBackend {
 public:
  explicit MemoryView(MemoryPrefsBackend& data) : m_data(data) {}
  std::vector<PrefEntry> LoadAll() override { return m_data.LoadAll(); }
  bool Commit(const std::vector<PrefChange>& changes) override { return m_data.Commit(changes); }
  std::string Describe() const override { return "memory view"; }

 private:
  MemoryPrefsBackend& m_data;
};

struct SqliteStorage {
  TempDir dir;
  std::unique_ptr<PrefsBackend> Open() { return OpenSqlitePrefs(dir.path()); }
};

struct MemoryStorage {
  MemoryPrefsBackend data;
  std::unique_ptr<PrefsBackend> Open() { return std::make_unique<MemoryView>(data); }
};

// Runs one statement on the file with a connection of its own and returns the
// first column of the first row ("" when there is none).
inline std::string QueryOne(const fs::path& db, const std::string& sql) {
  sqlite3* h = nullptr;
  if (sqlite3_open_v2(db.c_str(), &h, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
    std::string why = h ? sqlite3_errmsg(h) : "cannot open";
    sqlite3_close(h);
    return "open failed: " + why;
  }
  std::string out;
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(h, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) {
    out = std::string("prepare failed: ") + sqlite3_errmsg(h);
  } else {
    if (sqlite3_step(st) == SQLITE_ROW && sqlite3_column_text(st, 0)) {
      out = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
    }
    sqlite3_finalize(st);
  }
  sqlite3_close(h);
  return out;
}

}  // namespace pc::testing
