#include "platform/engine/Trace.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "platform/engine/Engine.h"

namespace pc {
namespace {

constexpr char kHex[] = "0123456789abcdef";

// One event is one line: a text from outside (a link, a remote value, a log
// line) must not start a line of its own or pass for another field. Control
// characters are escaped; a text with blanks, quotes or escapes is quoted.
void AppendReadable(std::string& out, std::string_view v) {
  bool plain = !v.empty();
  for (unsigned char c : v) plain = plain && c > 0x20 && c != 0x7f && c != '"' && c != '\\';
  if (plain) {
    out += v;
    return;
  }
  out += '"';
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

// Whether `v` is well-formed UTF-8 (no overlong forms, surrogates or code points past U+10FFFF).
bool IsUtf8(std::string_view v) {
  const auto* p = reinterpret_cast<const unsigned char*>(v.data());
  const unsigned char* end = p + v.size();
  while (p < end) {
    const unsigned char c = *p++;
    if (c < 0x80) continue;
    int more = 0;
    unsigned char lo = 0x80, hi = 0xBF;
    if (c >= 0xC2 && c <= 0xDF) {
      more = 1;
    } else if (c >= 0xE0 && c <= 0xEF) {
      more = 2;
      if (c == 0xE0) lo = 0xA0;
      if (c == 0xED) hi = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      more = 3;
      if (c == 0xF0) lo = 0x90;
      if (c == 0xF4) hi = 0x8F;
    } else {
      return false;
    }
    if (end - p < more || *p < lo || *p > hi) return false;
    ++p;
    for (int i = 1; i < more; ++i, ++p) {
      if (*p < 0x80 || *p > 0xBF) return false;
    }
  }
  return true;
}

// A JSON string as the JSON library writes it; a text that is not UTF-8 is
// left to the library, which replaces what it cannot read.
void AppendJsonString(std::string& out, std::string_view v) {
  if (!IsUtf8(v)) {
    out += nlohmann::json(std::string(v)).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    return;
  }
  out += '"';
  for (unsigned char c : v) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20) {
          out += "\\u00";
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

const TraceValue* TraceEvent::Field(std::string_view key) const {
  for (const TraceField& f : fields) {
    if (f.key == key) return &f.value;
  }
  return nullptr;
}

std::string TraceEvent::FieldText(std::string_view key) const {
  const TraceValue* v = Field(key);
  return v ? Trace::ValueText(*v) : std::string();
}

Trace::Trace() : m_history({kCapacity, kHistoryBytes}) {}

void Trace::Emit(std::string_view kind, std::span<const TraceField> fields) {
  const TraceEvent e{m_frame ? m_frame() : 0, m_time ? m_time() : 0, kind, fields};
  ++m_emitted;
  for (auto& [id, sink] : m_sinks) sink(e);
  m_history.Add(e);
}

int Trace::AddSink(Sink sink) {
  int id = m_nextSink++;
  m_sinks.emplace(id, std::move(sink));
  return id;
}

void Trace::RemoveSink(int id) { m_sinks.erase(id); }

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
