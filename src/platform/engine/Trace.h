#pragma once
// What happened, as events: frame, time, kind (scene, page, toast, log,
// event, ad, pref, notification, link, quit ...) and the kind's fields.
// Sinks print them readably or write them as JSON lines.

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace pc {

using TraceValue = std::variant<bool, int64_t, double, std::string>;

struct TraceField {
  std::string key;
  TraceValue value;
  TraceField(std::string k, bool v) : key(std::move(k)), value(v) {}
  TraceField(std::string k, int v) : key(std::move(k)), value(static_cast<int64_t>(v)) {}
  TraceField(std::string k, int64_t v) : key(std::move(k)), value(v) {}
  TraceField(std::string k, double v) : key(std::move(k)), value(v) {}
  TraceField(std::string k, float v) : key(std::move(k)), value(static_cast<double>(v)) {}
  TraceField(std::string k, std::string v) : key(std::move(k)), value(std::move(v)) {}
  TraceField(std::string k, const char* v) : key(std::move(k)), value(std::string(v)) {}
  TraceField(std::string k, std::string_view v) : key(std::move(k)), value(std::string(v)) {}
};

struct TraceEvent {
  int64_t frame = 0;
  double time = 0;
  std::string kind;
  std::vector<TraceField> fields;
  const TraceValue* Field(std::string_view key) const;
  std::string FieldText(std::string_view key) const;
};

class Trace {
 public:
  using Sink = std::function<void(const TraceEvent&)>;
  void Emit(std::string kind, std::vector<TraceField> fields);
  int AddSink(Sink sink);
  void RemoveSink(int id);
  // The most recent events (at most kCapacity), oldest first.
  const std::vector<TraceEvent>& events() const { return m_events; }
  int Count(std::string_view kind) const;
  // Events emitted since the start, dropped ones included.
  uint64_t emitted() const { return m_emitted; }
  void SetClock(std::function<int64_t()> frame, std::function<double()> time);

  static std::string ToJson(const TraceEvent& e);
  static std::string ToText(const TraceEvent& e);
  static std::string ValueText(const TraceValue& v);
  // On the running engine's trace; does nothing when no engine runs.
  static void Record(std::string kind, std::vector<TraceField> fields);

  static constexpr size_t kCapacity = 100000;

 private:
  std::vector<TraceEvent> m_events;
  std::map<int, Sink> m_sinks;
  int m_nextSink = 1;
  uint64_t m_emitted = 0;
  std::function<int64_t()> m_frame;
  std::function<double()> m_time;
};

}  // namespace pc
