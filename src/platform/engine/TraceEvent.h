#pragma once
// One event of the trace: frame, time, kind (scene, page, toast, log, event,
// ad, pref, notification, link, quit ...) and the kind's fields. An event
// refers to its texts: the caller's while it is being recorded, the trace's
// own copies once kept (see TraceHistory).

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <variant>

namespace pc {

using TraceValue = std::variant<bool, int64_t, double, std::string_view>;

struct TraceField {
  std::string_view key;
  TraceValue value;
  TraceField(std::string_view k, bool v) : key(k), value(v) {}
  TraceField(std::string_view k, int v) : key(k), value(static_cast<int64_t>(v)) {}
  TraceField(std::string_view k, int64_t v) : key(k), value(v) {}
  TraceField(std::string_view k, double v) : key(k), value(v) {}
  TraceField(std::string_view k, float v) : key(k), value(static_cast<double>(v)) {}
  TraceField(std::string_view k, std::string_view v) : key(k), value(v) {}
  // Without it a literal would turn into a bool.
  TraceField(std::string_view k, const char* v) : key(k), value(std::string_view(v)) {}
  TraceField(std::string_view k, const std::string& v) : key(k), value(std::string_view(v)) {}
  TraceField(std::string_view k, TraceValue v) : key(k), value(v) {}
};

struct TraceEvent {
  int64_t frame = 0;
  double time = 0;
  std::string_view kind;
  std::span<const TraceField> fields;
  const TraceValue* Field(std::string_view key) const;
  std::string FieldText(std::string_view key) const;
};

}  // namespace pc
