#pragma once
// What happened, as events (see TraceEvent). Recording one allocates
// nothing once the history's room is made: the fields come as a list on the
// caller's stack, the sinks read the caller's texts, and the history keeps
// its own copies in reused blocks. Sinks print them readably or write them
// as JSON lines.

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <span>
#include <string>
#include <string_view>

#include "platform/engine/TraceEvent.h"
#include "platform/engine/TraceHistory.h"

namespace pc {

class Trace {
 public:
  using Sink = std::function<void(const TraceEvent&)>;
  Trace();
  void Emit(std::string_view kind, std::span<const TraceField> fields);
  void Emit(std::string_view kind, std::initializer_list<TraceField> fields) {
    Emit(kind, std::span<const TraceField>(fields.begin(), fields.size()));
  }
  int AddSink(Sink sink);
  void RemoveSink(int id);
  // The most recent events (at most kCapacity), oldest first.
  const std::vector<TraceEvent>& events() const { return m_history.events(); }
  int Count(std::string_view kind) const;
  // Events emitted since the start, dropped ones included.
  uint64_t emitted() const { return m_emitted; }
  void SetClock(std::function<int64_t()> frame, std::function<double()> time);

  // The readable line and the JSON line of an event, appended to `out`
  // (a buffer kept by the caller grows no more once it is long enough).
  static void AppendText(std::string& out, const TraceEvent& e);
  static void AppendJson(std::string& out, const TraceEvent& e);
  static void AppendValueText(std::string& out, const TraceValue& v);
  static std::string ToJson(const TraceEvent& e);
  static std::string ToText(const TraceEvent& e);
  static std::string ValueText(const TraceValue& v);
  // On the running engine's trace; does nothing when no engine runs.
  static void Record(std::string_view kind, std::span<const TraceField> fields);
  static void Record(std::string_view kind, std::initializer_list<TraceField> fields) {
    Record(kind, std::span<const TraceField>(fields.begin(), fields.size()));
  }

  static constexpr size_t kCapacity = 100000;
  // Room for the kept events' texts, made with the trace.
  static constexpr size_t kHistoryBytes = size_t{16} << 20;

 private:
  TraceHistory m_history;
  std::map<int, Sink> m_sinks;
  int m_nextSink = 1;
  uint64_t m_emitted = 0;
  std::function<int64_t()> m_frame;
  std::function<double()> m_time;
};

}  // namespace pc
