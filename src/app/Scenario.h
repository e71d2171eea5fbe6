#pragma once
// Scenario files: one command a line, '#' starts a comment, words split on
// blanks, double quotes keep blanks in a word (\" and \\ inside). The verbs
// come from ScenarioCommands; the whole file is checked before it runs.

#include <filesystem>
#include <functional>
#include <iosfwd>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "app/GameHost.h"

namespace pc {

struct ScenarioLine {
  int number = 0;
  std::string text;                // as written, without its comment
  std::vector<std::string> words;  // words[0] is the verb
};

struct Scenario {
  std::string name;
  std::vector<ScenarioLine> lines;
};

// Far beyond a hand-written scenario; a line or file past them is refused.
inline constexpr std::size_t kMaxScenarioLine = 4096;
inline constexpr std::uintmax_t kMaxScenarioBytes = std::uintmax_t{16} << 20;

struct ScenarioError {
  int line = 0;
  std::string text;
  std::string message;
};

// Splits a line into words; false with the reason when a quote is left open.
bool SplitScenarioLine(std::string_view line, std::vector<std::string>& words, std::string& error);
std::variant<Scenario, ScenarioError> ParseScenario(std::string_view source, std::string name);

struct ScenarioRunOptions {
  HostOptions host;        // an empty dataDir gets a fresh temporary folder
  bool keepData = false;   // leave that temporary folder behind
  bool quiet = false;      // only the verdict, no trace
  std::ostream* json = nullptr;
  // Runs after every frame (the desktop window draws it); false ends the run,
  // as a closed window does, and the lines not yet run fail it. With it,
  // frames go on after the last line until it says stop, `finished` holds
  // (the window's screenshot is taken) or the game quits.
  std::function<bool(Engine&)> afterFrame;
  std::function<bool()> finished;
};

// Exit codes of the scenario command.
// kScenarioInUse: another process holds the data folder named for it.
enum ScenarioExit { kScenarioPassed = 0, kScenarioFailed = 1, kScenarioInvalid = 2, kScenarioInUse = 3 };

int RunScenario(const Scenario& scenario, const ScenarioRunOptions& options, std::ostream& out, std::ostream& err);
int RunScenarioFile(const std::filesystem::path& file, const ScenarioRunOptions& options, std::ostream& out,
                    std::ostream& err);

}  // namespace pc
