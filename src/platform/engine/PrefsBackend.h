#pragma once
// Where the prefs store keeps its values: SQLite in the data folder, or memory
// for tests. The store above it caches every value and hands the backend the
// changes of one frame at a time.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace pc {

using PrefValue = std::variant<int, float, std::string>;

struct PrefEntry {
  std::string key;
  PrefValue value;
};

// One change of a frame: a value set, or (value empty) the key deleted.
struct PrefChange {
  std::string key;
  std::optional<PrefValue> value;
  bool deleteAll = false;  // when set, every key is deleted before the change list goes on
};

class PrefsBackend {
 public:
  virtual ~PrefsBackend() = default;
  virtual std::vector<PrefEntry> LoadAll() = 0;
  // Applies the changes atomically: all of them or none. Returns false and
  // leaves the stored values as they were when the write fails.
  virtual bool Commit(const std::vector<PrefChange>& changes) = 0;
  virtual std::string Describe() const = 0;
};

class MemoryPrefsBackend final : public PrefsBackend {
 public:
  std::vector<PrefEntry> LoadAll() override;
  bool Commit(const std::vector<PrefChange>& changes) override;
  std::string Describe() const override { return "memory"; }
  int commits() const { return m_commits; }

 private:
  std::vector<PrefEntry> m_entries;
  int m_commits = 0;
};

// Opens (or creates) <folder>/prefs.db. A file that is not a database, or one
// whose integrity check fails, is moved aside to prefs.db.broken-<time> with
// an error in the log and a fresh store begins. Throws PrefsFolderError only
// when the folder itself cannot be written.
std::unique_ptr<PrefsBackend> OpenSqlitePrefs(const std::filesystem::path& folder);

struct PrefsFolderError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

}  // namespace pc
