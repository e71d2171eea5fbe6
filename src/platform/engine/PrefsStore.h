#pragma once
// The persistent key-value store of ints, floats and texts.
//
// Reads come from an in-memory copy; the writes of a frame are committed to
// the backend in one transaction at the end of that frame: in the frame
// itself, or (with a writer thread, as the game runs) handed at the frame's
// end to a PrefsWriter that commits frames in order while the game goes on.
//
// Type rule: each key holds one type, the type of its last write. A read of
// another type (GetInt on a text key, say) returns the caller's default and
// leaves the stored value alone, never a conversion and never a crash.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/PrefChanges.h"
#include "platform/engine/PrefsBackend.h"
#include "platform/engine/PrefsWriter.h"

namespace pc {

class PrefsStore {
 public:
  explicit PrefsStore(std::unique_ptr<PrefsBackend> backend, bool writerThread = false);
  // Reports the changes that could never be saved.
  ~PrefsStore();
  PrefsStore(const PrefsStore&) = delete;
  PrefsStore& operator=(const PrefsStore&) = delete;

  int GetIntValue(std::string_view key, int def = 0) const;
  float GetFloatValue(std::string_view key, float def = 0) const;
  std::string GetStringValue(std::string_view key, std::string_view def = "") const;
  void SetIntValue(std::string_view key, int value);
  void SetFloatValue(std::string_view key, float value);
  void SetStringValue(std::string_view key, std::string_view value);
  bool HasKeyValue(std::string_view key) const;
  void DeleteKeyValue(std::string_view key);
  void DeleteAllValues();
  // Commits the pending writes now and waits for them (shutdown, a tool).
  bool Flush();
  // An explicit save: commits at once, without waiting for a writer thread.
  void SaveNow();
  // The end of a frame: commits the pending writes, but after failed commits
  // waits a growing number of frames before the next try, so a store that
  // keeps refusing costs one error line, not a line and a sync every frame.
  void CommitFrameEnd();
  bool dirty() const;
  // Commits failed in a row (0 when the last one succeeded).
  int failedCommits() const;
  // While commits fail: how many in a row, the changes they keep waiting, and why.
  struct SaveFailure {
    int failures = 0;
    std::size_t unsaved = 0;
    bool deviceFull = false;
    std::string error;
  };
  std::optional<SaveFailure> saveFailure() const;
  // Frames committed by the writer thread so far (0 without one).
  uint64_t committedFrames() const;
  // Changes not yet committed: one per key (and a clear) in the frame's set,
  // and with a writer thread as many again at most in the commit it tries.
  std::size_t pendingChanges() const;
  const std::map<std::string, PrefValue, std::less<>>& values() const { return m_values; }
  PrefsBackend& backend() { return *m_backend; }

  // The game-facing calls, on the running engine's store.
  static int GetInt(std::string_view key, int def = 0);
  static float GetFloat(std::string_view key, float def = 0);
  static std::string GetString(std::string_view key, std::string_view def = "");
  static void SetInt(std::string_view key, int value);
  static void SetFloat(std::string_view key, float value);
  static void SetString(std::string_view key, std::string_view value);
  static bool HasKey(std::string_view key);
  static void DeleteKey(std::string_view key);
  static void DeleteAll();
  static void Save();

 private:
  void Set(std::string_view key, PrefValue value);
  // Logs, on the game thread, what the writer thread's commits did.
  void ReportWriter();

  std::unique_ptr<PrefsBackend> m_backend;
  std::map<std::string, PrefValue, std::less<>> m_values;
  PrefChanges m_pending;
  int m_failures = 0;
  int m_framesToWait = 0;
  std::string m_lastError;
  bool m_lastFull = false;
  std::unique_ptr<PrefsWriter> m_writer;  // null: commits run in the frame
  uint64_t m_reportedFailureRuns = 0;
  uint64_t m_reportedRecoveries = 0;
};

std::string PrefValueText(const PrefValue& value);
const char* PrefTypeName(const PrefValue& value);

}  // namespace pc
