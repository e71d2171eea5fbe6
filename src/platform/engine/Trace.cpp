/*
 * Turns events into text and passes them on. Emit stamps an event with the clock's frame and time,
 * hands it to the sinks and then stores it in the history, which Count reads back. Two static
 * writers serve callers who need a line: AppendJson for machines and AppendText for people,
 * sharing AppendValueText for values that need no quoting. Both append to the caller's buffer;
 * ToJson, ToText and ValueText wrap them and return a new string.
 */
#include "platform/engine/Trace.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "platform/engine/Engine.h"
#include "platform/engine/JsonText.h"

namespace pc {
namespace {

constexpr char kHex[] = "0123456789abcdef";

// One event is one line: a text from outside (a link, a remote value, a log
// line) must not start a line of its own or pass for another field. Control
// characters are escaped; a text with blanks, quotes or escapes is quoted.
void AppendReadable(std::string& out, std::string_view v) {
  // An empty text is not plain, so it shows as "" rather than as nothing after the equals sign.
  bool plain = !v.empty();
  for (unsigned char c : v) plain = plain && c > 0x20 && c != 0x7f && c != '"' && c != '\\';
  if (plain) {
    out += v;
    return;
  }
  out += '"';
  // Read as unsigned, bytes from 0x80 up are not taken for control characters, so UTF-8 passes
  // unchanged. The byte 0x1b comes out as \x1b.
  for (unsigned char c : v) {
    switch (c) {
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      default:
        if (c < 0x20 || c == 0x7f) {
          out += "\\x";
          out += kHex[c >> 4];
          out += kHex[c & 0xF];
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  out += '"';
}

// The JSON library's own shortest form ("0.5", "1.0", "1e+20"); what is not finite is null.
void AppendDouble(std::string& out, double d) {
  if (!std::isfinite(d)) {
    out += "null";
    return;
  }
  char digits[64];
  const char* end = nlohmann::detail::to_chars(digits, digits + sizeof digits, d);
  out.append(digits, static_cast<size_t>(end - digits));
}

void AppendInteger(std::string& out, int64_t i) {
  // The longest int64_t takes 20 characters with its sign, so the conversion cannot run out of
  // room.
  char digits[24];
  const auto r = std::to_chars(digits, digits + sizeof digits, i);
  out.append(digits, r.ptr);
}

void AppendJsonValue(std::string& out, const TraceValue& v) {
  if (const auto* s = std::get_if<std::string_view>(&v)) {
    AppendJsonString(out, *s);
  } else {
    Trace::AppendValueText(out, v);
  }
}

}  // namespace

// The first field with the key wins here, while AppendJson writes the last value of a repeated
// key. The pointer is into the event's own fields.
const TraceValue* TraceEvent::Field(std::string_view key) const {
  for (const TraceField& f : fields) {
    if (f.key == key) return &f.value;
  }
  return nullptr;
}

// A missing field and an empty text both give an empty string; Field tells them apart.
std::string TraceEvent::FieldText(std::string_view key) const {
  const TraceValue* v = Field(key);
  return v ? Trace::ValueText(*v) : std::string();
}

Trace::Trace() : m_history({kCapacity, kHistoryBytes}) {}

void Trace::Emit(std::string_view kind, std::span<const TraceField> fields) {
  // The event only borrows the caller's kind and fields, so a sink that keeps anything past its
  // call must copy it. Frame and time are 0 until SetClock is called.
  const TraceEvent e{m_frame ? m_frame() : 0, m_time ? m_time() : 0, kind, fields};
  ++m_emitted;
  for (auto& [id, sink] : m_sinks) sink(e);
  m_history.Add(e);
}

// Ids rise from 1 and are not reused after a removal; the map runs sinks in the order they were
// added.
int Trace::AddSink(Sink sink) {
  int id = m_nextSink++;
  m_sinks.emplace(id, std::move(sink));
  return id;
}

void Trace::RemoveSink(int id) { m_sinks.erase(id); }

// Counts only what the history still holds, unlike emitted().
int Trace::Count(std::string_view kind) const {
  int n = 0;
  for (const TraceEvent& e : events()) n += e.kind == kind;
  return n;
}

void Trace::SetClock(std::function<int64_t()> frame, std::function<double()> time) {
  m_frame = std::move(frame);
  m_time = std::move(time);
}

void Trace::AppendValueText(std::string& out, const TraceValue& v) {
  if (const auto* b = std::get_if<bool>(&v)) {
    out += *b ? "true" : "false";
  } else if (const auto* i = std::get_if<int64_t>(&v)) {
    AppendInteger(out, *i);
  } else if (const auto* d = std::get_if<double>(&v)) {
    AppendDouble(out, *d);
  } else {
    out += std::get<std::string_view>(v);
  }
}

std::string Trace::ValueText(const TraceValue& v) {
  std::string out;
  AppendValueText(out, v);
  return out;
}

void Trace::AppendJson(std::string& out, const TraceEvent& e) {
  out += "{\"frame\":";
  AppendInteger(out, e.frame);
  out += ",\"time\":";
  // Four decimals are kept: 1.23456 becomes 1.2346.
  AppendDouble(out, std::round(e.time * 10000.0) / 10000.0);
  out += ",\"kind\":";
  AppendJsonString(out, e.kind);
  // Each key once, where it first comes, with its last value; a field cannot
  // stand in for the event's own frame, time or kind.
  for (size_t i = 0; i < e.fields.size(); ++i) {
    const std::string_view key = e.fields[i].key;
    bool repeated = key == "frame" || key == "time" || key == "kind";
    for (size_t j = 0; j < i && !repeated; ++j) repeated = e.fields[j].key == key;
    if (repeated) continue;
    const TraceValue* value = &e.fields[i].value;
    // With a=1, b=2, a=3 the first a takes 3, b stays 2 and the second a is skipped above, giving
    // a:3, b:2.
    for (size_t j = i + 1; j < e.fields.size(); ++j) {
      if (e.fields[j].key == key) value = &e.fields[j].value;
    }
    out += ',';
    AppendJsonString(out, key);
    out += ':';
    AppendJsonValue(out, *value);
  }
  out += '}';
}

void Trace::AppendText(std::string& out, const TraceEvent& e) {
  char head[64];
  const int n = std::snprintf(head, sizeof head, "[%6lld %8.3fs] %-12.*s", static_cast<long long>(e.frame), e.time,
                              static_cast<int>(e.kind.size()), e.kind.data());
  // snprintf returns the length it wanted, not what fitted: a 60-character kind asks for at least
  // 79, so the clamp keeps the 63 written. An error, being negative, adds nothing.
  out.append(head, static_cast<size_t>(std::clamp(n, 0, static_cast<int>(sizeof head) - 1)));
  for (const TraceField& f : e.fields) {
    out += ' ';
    out += f.key;
    out += '=';
    if (const auto* s = std::get_if<std::string_view>(&f.value)) {
      AppendReadable(out, *s);
    } else {
      AppendValueText(out, f.value);
    }
  }
}

std::string Trace::ToJson(const TraceEvent& e) {
  std::string out;
  AppendJson(out, e);
  return out;
}

std::string Trace::ToText(const TraceEvent& e) {
  std::string out;
  AppendText(out, e);
  return out;
}

void Trace::Record(std::string_view kind, std::span<const TraceField> fields) {
  if (Engine::exists()) Engine::current().trace().Emit(kind, fields);
}

}  // namespace pc
