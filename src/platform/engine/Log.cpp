/*
 * Keeps the log in one process-wide LogState. Write stamps a line with the frame, counts it,
 * echoes it if the console is on, hands it to the sinks and then stores it, dropping the oldest
 * line beyond the capacity.
 */
#include "platform/engine/Log.h"

#include <spdlog/spdlog.h>

#include <map>
#include <mutex>

namespace pc {
namespace {

struct LogState {
  std::deque<LogLine> lines;
  std::map<int, Log::Sink> sinks;
  int nextSink = 1;
  bool console = false;
  int counts[3] = {0, 0, 0};
  std::function<int64_t()> frame;
  std::recursive_mutex mutex;  // services' worker threads may log too
};

// Built on first use, so a line logged during static initialisation still finds its state.
LogState& State() {
  static LogState state;
  return state;
}

}  // namespace

const char* ToString(LogLevel level) {
  switch (level) {
    case LogLevel::Info: return "info";
    case LogLevel::Warning: return "warning";
    case LogLevel::Error: return "error";
  }
  return "info";
}

void Log::Write(LogLevel level, std::string_view text) {
  LogState& s = State();
  std::lock_guard lock(s.mutex);
  // Without a frame source, lines carry frame 0.
  LogLine line{level, std::string(text), s.frame ? s.frame() : 0};
  // The level is the index, so the enum's order and the size of counts must agree.
  s.counts[static_cast<int>(level)]++;
  if (s.console) {
    switch (level) {
      // The text goes in as an argument, so braces inside it are not read as format fields.
      case LogLevel::Info: spdlog::info("{}", line.text); break;
      case LogLevel::Warning: spdlog::warn("{}", line.text); break;
      case LogLevel::Error: spdlog::error("{}", line.text); break;
    }
  }
  // Sinks run under the lock in order of id, and before the move below empties the line.
  for (auto& [id, sink] : s.sinks) sink(line);
  s.lines.push_back(std::move(line));
  // Counts are not lowered here, so Count can exceed the number of lines kept.
  if (s.lines.size() > kCapacity) s.lines.pop_front();
}

const std::deque<LogLine>& Log::Lines() { return State().lines; }

bool Log::Contains(std::string_view fragment) {
  for (const LogLine& line : State().lines) {
    if (line.text.find(fragment) != std::string::npos) return true;
  }
  return false;
}

int Log::Count(LogLevel level) { return State().counts[static_cast<int>(level)]; }

void Log::Clear() {
  State().lines.clear();
  for (int& c : State().counts) c = 0;
}

int Log::AddSink(Sink sink) {
  LogState& s = State();
  // Ids are not reused after a removal, so an old id cannot remove a newer sink.
  int id = s.nextSink++;
  s.sinks.emplace(id, std::move(sink));
  return id;
}

void Log::RemoveSink(int id) { State().sinks.erase(id); }

void Log::SetConsole(bool on) {
  State().console = on;
  if (on) spdlog::set_pattern("[%^%l%$] %v");
}

void Log::SetFrameSource(std::function<int64_t()> frame) { State().frame = std::move(frame); }

}  // namespace pc
