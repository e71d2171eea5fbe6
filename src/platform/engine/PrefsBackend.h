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
  // Why the last Commit failed; the store logs it, the backend does not.
  virtual std::string LastError() const { return {}; }
  // Whether the last Commit failed because the device is full.
  virtual bool LastErrorFull() const { return false; }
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

// The data folder or its store cannot be used: it cannot be written, or the
// store cannot be opened or written for a reason other than damage.
struct PrefsFolderError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Another process holds the data folder or its store; nothing was changed.
struct PrefsInUseError : PrefsFolderError {
  using PrefsFolderError::PrefsFolderError;
};

// Opens (or creates) <folder>/prefs.db for the game. Only damage moves a file
// aside (to prefs.db.broken-<time>, with an error in the log) and starts a
// fresh store: a file SQLite calls not a database or corrupt, one whose
// integrity check fails, or something that is not a regular file. A store
// that is busy or locked throws PrefsInUseError; one that cannot be opened or
// written (read-only, a side file that will not open, a failing write probe)
// throws PrefsFolderError; both leave every file as it was.
std::unique_ptr<PrefsBackend> OpenSqlitePrefs(const std::filesystem::path& folder);

// Opens <folder>/prefs.db for reading only: it creates, moves and writes
// nothing, so it works beside a running game, and reads a store whose file or
// folder cannot be written (a read-only mount) as it lies, without the -wal
// and -shm files a reader makes, unless a log beside it holds commits. A
// missing file reads as empty; a damaged one throws PrefsFolderError; Commit
// always fails.
std::unique_ptr<PrefsBackend> OpenSqlitePrefsReadOnly(const std::filesystem::path& folder);

}  // namespace pc
