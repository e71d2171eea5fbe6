/*
 * Serves prefs from a cache in memory and saves the changes to a backend. Reads look only at
 * m_values; a set, delete or clear updates m_values at once, reports to the trace and adds to
 * m_pending. CommitFrameEnd then passes the pending changes on, to the writer when there is one,
 * else through Flush straight to the backend, where a failed commit leaves them pending for a
 * later try. The static calls forward to the running engine's store. A backend that keeps its
 * entries in memory stands at the end.
 */
#include "platform/engine/PrefsStore.h"

#include <algorithm>
#include <stdexcept>

#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/engine/Trace.h"

namespace pc {
namespace {

PrefsStore& Current() { return Engine::current().prefs(); }

// Only the running engine's store reports: a store opened by a tool beside it stays out of the trace.
void TracePref(const PrefsStore* store, std::vector<TraceField> fields) {
  if (Engine::exists() && &Engine::current().prefs() == store) Engine::current().trace().Emit("pref", std::move(fields));
}

}  // namespace

std::string PrefValueText(const PrefValue& value) {
  if (auto* i = std::get_if<int>(&value)) return std::to_string(*i);
  if (auto* f = std::get_if<float>(&value)) {
    // std::to_string writes six decimals, so 0.5 arrives as 0.500000 and is cut to 0.5, and 10
    // goes from 10.000000 to 10. The dot stops the loop, which keeps the zeros before it. A value
    // as small as 0.0000001 reads as 0.
    std::string s = std::to_string(*f);
    while (s.size() > 1 && s.back() == '0') s.pop_back();
    if (!s.empty() && s.back() == '.') s.pop_back();
    return s;
  }
  return std::get<std::string>(value);
}

const char* PrefTypeName(const PrefValue& value) {
  // The cases follow the order of the types in PrefValue and must change with it.
  switch (value.index()) {
    case 0: return "int";
    case 1: return "float";
    default: return "text";
  }
}

PrefsStore::PrefsStore(std::unique_ptr<PrefsBackend> backend, bool writerThread) : m_backend(std::move(backend)) {
  // Everything is loaded before a writer gets the same backend, so LoadAll does not run beside it.
  // If a key came twice, the later entry would win.
  for (PrefEntry& e : m_backend->LoadAll()) m_values.insert_or_assign(std::move(e.key), std::move(e.value));
  if (writerThread) m_writer = std::make_unique<PrefsWriter>(*m_backend);
}

int PrefsStore::GetIntValue(std::string_view key, int def) const {
  auto it = m_values.find(key);
  if (it == m_values.end()) return def;
  // Nothing is converted between types: a key stored as a float gives `def` here, as a missing key
  // does. The float and string getters do the same.
  if (auto* i = std::get_if<int>(&it->second)) return *i;
  return def;
}

float PrefsStore::GetFloatValue(std::string_view key, float def) const {
  auto it = m_values.find(key);
  if (it == m_values.end()) return def;
  if (auto* f = std::get_if<float>(&it->second)) return *f;
  return def;
}

std::string PrefsStore::GetStringValue(std::string_view key, std::string_view def) const {
  auto it = m_values.find(key);
  if (it == m_values.end()) return std::string(def);
  if (auto* s = std::get_if<std::string>(&it->second)) return *s;
  return std::string(def);
}

void PrefsStore::Set(std::string_view key, PrefValue value) {
  m_values.insert_or_assign(std::string(key), value);
  TracePref(this, {{"op", "set"}, {"key", key}, {"value", PrefValueText(value)}, {"type", PrefTypeName(value)}});
  // Moving the value must stay last, as the cache and the trace above still read it.
  m_pending.Add(PrefChange{std::string(key), std::move(value)});
}

void PrefsStore::SetIntValue(std::string_view key, int value) { Set(key, value); }
void PrefsStore::SetFloatValue(std::string_view key, float value) { Set(key, value); }
void PrefsStore::SetStringValue(std::string_view key, std::string_view value) {
  Set(key, std::string(value));
}

bool PrefsStore::HasKeyValue(std::string_view key) const { return m_values.find(key) != m_values.end(); }

void PrefsStore::DeleteKeyValue(std::string_view key) {
  auto it = m_values.find(key);
  // A key that is not in the cache leaves no trace event and no pending change.
  if (it == m_values.end()) return;
  m_values.erase(it);
  TracePref(this, {{"op", "delete"}, {"key", key}});
  m_pending.Add(PrefChange{std::string(key), std::nullopt});
}

void PrefsStore::DeleteAllValues() {
  m_values.clear();
  TracePref(this, {{"op", "clear"}});
  // Adding a clear drops the pending changes before it: set a, clear, set b leaves just the clear
  // and b to commit. The empty key is only a placeholder for the clear.
  m_pending.Add(PrefChange{"", std::nullopt, true});
}

PrefsStore::~PrefsStore() {
  size_t unsaved = m_pending.size();
  int failures = m_failures;
  std::string error = m_lastError;
  if (m_writer) {
    m_writer->Hand(m_pending);
    m_writer->Close();  // its one last try
    // The status is read after Close, so the counts include that last try.
    const PrefsWriter::Status s = m_writer->status();
    unsaved = s.uncommitted;
    failures = s.failures;
    error = m_writer->lastError();
  }
  // The error is logged only when changes are left over and at least one commit has failed.
  if (unsaved == 0 || failures == 0) return;
  Log::Error("prefs: " + std::to_string(unsaved) + " change" + (unsaved == 1 ? "" : "s") + " to " +
             m_backend->Describe() + " could not be saved after " + std::to_string(failures) + " failed commit" +
             (failures == 1 ? "" : "s") + " (" + error + ")");
}

bool PrefsStore::Flush() {
  if (m_writer) {
    m_writer->Hand(m_pending);
    const bool ok = m_writer->Drain();
    // Reporting after Drain lets the outcome of this very flush reach the log before the call
    // returns.
    ReportWriter();
    return ok;
  }
  if (m_pending.empty()) return true;
  if (!m_backend->Commit(m_pending.list())) {
    // Kept pending, so reads still see the values and a later commit saves them.
    m_lastError = m_backend->LastError();
    m_lastFull = m_backend->LastErrorFull();
    // Only the first failure in a row is logged; the later ones are just counted, and the count
    // appears in the message once saving works again.
    if (m_failures++ == 0) {
      Log::Error("prefs: cannot save to " + m_backend->Describe() + " (" + m_lastError +
                 "); the values stay in memory and saving is retried");
    }
    return false;
  }
  if (m_failures > 0) {
    Log::Info("prefs: saved to " + m_backend->Describe() + " again after " + std::to_string(m_failures) +
              " failed commit" + (m_failures == 1 ? "" : "s"));
  }
  // Success ends the run of failures and any wait set by CommitFrameEnd, so the next frame may
  // commit at once.
  m_failures = 0;
  m_framesToWait = 0;
  m_pending.Clear();
  return true;
}

// Without a writer this commits at once, even while CommitFrameEnd is waiting between tries. With
// one, the result is not looked at here; the next CommitFrameEnd or Flush reports it.
void PrefsStore::SaveNow() {
  if (!m_writer) {
    Flush();
    return;
  }
  m_writer->Hand(m_pending);
  m_writer->Kick();
}

bool PrefsStore::dirty() const {
  // Changes already handed to the writer still count as unsaved until it has committed them.
  return !m_pending.empty() || (m_writer && m_writer->status().uncommitted > 0);
}

int PrefsStore::failedCommits() const { return m_writer ? m_writer->status().failures : m_failures; }

std::optional<PrefsStore::SaveFailure> PrefsStore::saveFailure() const {
  if (m_writer) {
    if (!m_writer->everFailed()) return std::nullopt;
    const PrefsWriter::Status s = m_writer->status();
    // An earlier failure that has since been overcome is no longer a save failure.
    if (s.failures == 0) return std::nullopt;
    return SaveFailure{s.failures, m_pending.size() + s.uncommitted, s.full, m_writer->lastError()};
  }
  if (m_failures == 0) return std::nullopt;
  return SaveFailure{m_failures, m_pending.size(), m_lastFull, m_lastError};
}

// Without a writer no count is kept, so the answer is 0 however many commits were made.
uint64_t PrefsStore::committedFrames() const { return m_writer ? m_writer->status().committed : 0; }

std::size_t PrefsStore::pendingChanges() const {
  return m_pending.size() + (m_writer ? m_writer->status().uncommitted : 0);
}

void PrefsStore::ReportWriter() {
  if (!m_writer->everFailed()) return;
  // One status is used for both checks, so a failure and its recovery between two calls are both
  // logged, the error first. Several runs of failures between two calls give a single line.
  const PrefsWriter::Status s = m_writer->status();
  // By counts, so a refusal the writer got over between two frames is still told.
  if (s.failureRuns != m_reportedFailureRuns) {
    m_reportedFailureRuns = s.failureRuns;
    Log::Error("prefs: cannot save to " + m_backend->Describe() + " (" + m_writer->lastError() +
               "); the values stay in memory and saving is retried");
  }
  if (s.recoveries != m_reportedRecoveries) {
    m_reportedRecoveries = s.recoveries;
    Log::Info("prefs: saved to " + m_backend->Describe() + " again after " + std::to_string(s.recoveredAfter) +
              " failed commit" + (s.recoveredAfter == 1 ? "" : "s"));
  }
}

void PrefsStore::CommitFrameEnd() {
  if (m_writer) {
    m_writer->Hand(m_pending);
    ReportWriter();
    return;
  }
  if (m_pending.empty()) return;
  // Skips frames after a failed commit. The first, second and third failure in a row set 1, 2 and
  // 4 frames to skip, and from the ninth on it stays at 256. A failed Flush has already raised
  // m_failures to at least 1, so the shift below is never negative.
  if (m_framesToWait > 0) {
    --m_framesToWait;
    return;
  }
  // 1, 2, 4 ... frames between tries, at most 256 (about 4 s at 60 frames a second).
  if (!Flush()) m_framesToWait = 1 << std::min(m_failures - 1, 8);
}

int PrefsStore::GetInt(std::string_view key, int def) { return Current().GetIntValue(key, def); }
float PrefsStore::GetFloat(std::string_view key, float def) { return Current().GetFloatValue(key, def); }
std::string PrefsStore::GetString(std::string_view key, std::string_view def) {
  return Current().GetStringValue(key, def);
}
void PrefsStore::SetInt(std::string_view key, int value) { Current().SetIntValue(key, value); }
void PrefsStore::SetFloat(std::string_view key, float value) { Current().SetFloatValue(key, value); }
void PrefsStore::SetString(std::string_view key, std::string_view value) {
  Current().SetStringValue(key, value);
}
bool PrefsStore::HasKey(std::string_view key) { return Current().HasKeyValue(key); }
void PrefsStore::DeleteKey(std::string_view key) { Current().DeleteKeyValue(key); }
void PrefsStore::DeleteAll() { Current().DeleteAllValues(); }
void PrefsStore::Save() { Current().SaveNow(); }

std::vector<PrefEntry> MemoryPrefsBackend::LoadAll() { return m_entries; }

// Applies the changes in list order and always succeeds. A clear empties the entries first, and
// the same change may still carry a value, which is then stored.
bool MemoryPrefsBackend::Commit(const std::vector<PrefChange>& changes) {
  for (const PrefChange& c : changes) {
    if (c.deleteAll) m_entries.clear();
    // Removing the old entry before adding the new one keeps each key in the list at most once; a
    // change without a value ends here as a delete.
    std::erase_if(m_entries, [&](const PrefEntry& e) { return e.key == c.key; });
    if (c.value) m_entries.push_back(PrefEntry{c.key, *c.value});
  }
  ++m_commits;
  return true;
}

}  // namespace pc
