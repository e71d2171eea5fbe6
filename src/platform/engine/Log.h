#pragma once
// The debug log: plain, warning and error lines, echoed to the console,
// captured for scenario expectations and handed to sinks (the trace).

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>

namespace pc {

enum class LogLevel { Info, Warning, Error };

struct LogLine {
  LogLevel level;
  std::string text;
  int64_t frame;
};

class Log {
 public:
  using Sink = std::function<void(const LogLine&)>;

  static void Write(LogLevel level, std::string_view text);
  static void Info(std::string_view text) { Write(LogLevel::Info, text); }
  static void Warning(std::string_view text) { Write(LogLevel::Warning, text); }
  static void Error(std::string_view text) { Write(LogLevel::Error, text); }

  // The last lines written (at most kCapacity), oldest first.
  static const std::deque<LogLine>& Lines();
  static bool Contains(std::string_view fragment);
  static int Count(LogLevel level);
  static void Clear();

  static int AddSink(Sink sink);
  static void RemoveSink(int id);
  // Console echo: off by default so tests stay quiet; the command turns it on.
  static void SetConsole(bool on);
  static void SetFrameSource(std::function<int64_t()> frame);

  static constexpr size_t kCapacity = 20000;
};

const char* ToString(LogLevel level);

// The game-facing names of the engine's debug log.
struct Debug {
  static void Log(std::string_view text) { pc::Log::Info(text); }
  static void LogWarning(std::string_view text) { pc::Log::Warning(text); }
  static void LogError(std::string_view text) { pc::Log::Error(text); }
};

}  // namespace pc
