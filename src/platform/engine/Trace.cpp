#include "platform/engine/Trace.h"

#include <nlohmann/json.hpp>

#include "platform/engine/Engine.h"

namespace pc {
namespace {

// One event is one line: a text from outside (a link, a remote value, a log
// line) must not start a line of its own or pass for another field. Control
// characters are escaped; a text with blanks, quotes or escapes is quoted.
void AppendReadable(std::string& out, std::string_view v) {
  static constexpr char kHex[] = "0123456789abcdef";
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

void Trace::Emit(std::string kind, std::vector<TraceField> fields) {
  TraceEvent e{m_frame ? m_frame() : 0, m_time ? m_time() : 0, std::move(kind), std::move(fields)};
  ++m_emitted;
  for (auto& [id, sink] : m_sinks) sink(e);
  if (m_events.size() >= kCapacity) m_events.erase(m_events.begin(), m_events.begin() + kCapacity / 10);
  m_events.push_back(std::move(e));
}

int Trace::AddSink(Sink sink) {
  int id = m_nextSink++;
  m_sinks.emplace(id, std::move(sink));
  return id;
}

void Trace::RemoveSink(int id) { m_sinks.erase(id); }

int Trace::Count(std::string_view kind) const {
  int n = 0;
  for (const TraceEvent& e : m_events) n += e.kind == kind;
  return n;
}

void Trace::SetClock(std::function<int64_t()> frame, std::function<double()> time) {
  m_frame = std::move(frame);
  m_time = std::move(time);
}

std::string Trace::ValueText(const TraceValue& v) {
  if (auto* b = std::get_if<bool>(&v)) return *b ? "true" : "false";
  if (auto* i = std::get_if<int64_t>(&v)) return std::to_string(*i);
  if (auto* d = std::get_if<double>(&v)) {
    nlohmann::json j = *d;
    return j.dump();
  }
  return std::get<std::string>(v);
}

std::string Trace::ToJson(const TraceEvent& e) {
  nlohmann::ordered_json j;
  j["frame"] = e.frame;
  j["time"] = std::round(e.time * 10000.0) / 10000.0;
  j["kind"] = e.kind;
  for (const TraceField& f : e.fields) {
    std::visit([&](const auto& v) { j[f.key] = v; }, f.value);
  }
  return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string Trace::ToText(const TraceEvent& e) {
  char head[64];
  std::snprintf(head, sizeof head, "[%6lld %8.3fs] %-12s", static_cast<long long>(e.frame), e.time,
                e.kind.c_str());
  std::string out = head;
  for (const TraceField& f : e.fields) {
    out += ' ';
    out += f.key;
    out += '=';
    std::string v = ValueText(f.value);
    if (std::holds_alternative<std::string>(f.value)) {
      AppendReadable(out, v);
    } else {
      out += v;
    }
  }
  return out;
}

void Trace::Record(std::string kind, std::vector<TraceField> fields) {
  if (Engine::exists()) Engine::current().trace().Emit(std::move(kind), std::move(fields));
}

}  // namespace pc
