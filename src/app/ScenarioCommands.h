#pragma once
// The verbs of the scenario language, by name. The scenario parser knows no
// verb itself: each subsystem registers the verbs it serves ("ads", "remote",
// "link", "hold"...) and the subjects of "expect" it can check, so a new verb
// needs no change to the parser. A verb nobody registered is refused when the
// file is read.

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/Trace.h"

namespace pc {

class Engine;
class GameHost;

// The outcome of one line: passed, or what the line expected and what was seen.
struct StepResult {
  bool ok = true;
  std::string expected;
  std::string seen;
  static StepResult Pass() { return {}; }
  static StepResult Fail(std::string expected, std::string seen) { return {false, std::move(expected), std::move(seen)}; }
};

// What a verb may do to the running game.
class ScenarioContext {
 public:
  virtual ~ScenarioContext() = default;
  virtual GameHost& host() = 0;
  Engine& engine();
  // Headless frames of the engine's frame time; they stop early once the game quits.
  virtual void Frames(int64_t count) = 0;
  // Frame by frame until this much real (unscaled) time has passed.
  virtual void Seconds(double realSeconds) = 0;
  // Ends the launch and starts the next on the same data folder.
  virtual void Relaunch() = 0;
  virtual std::ostream& out() = 0;
  // Every trace event of the scenario so far, over all its launches.
  virtual const std::vector<TraceEvent>& events() const = 0;
};

struct ScenarioVerb {
  std::string usage;  // e.g. "ads NETWORK PLACEMENT ready|empty"
  // Checks the words after the verb when the file is read: the reason they
  // are wrong, or empty. Unset: any words.
  std::function<std::string(const std::vector<std::string>& args)> check;
  std::function<StepResult(ScenarioContext& ctx, const std::vector<std::string>& args)> run;
};

class ScenarioCommands {
 public:
  // A later registration of the same name replaces the earlier.
  static void Register(std::string verb, ScenarioVerb handler);
  // "expect SUBJECT ...": the handler gets the words after the subject.
  static void RegisterExpectation(std::string subject, ScenarioVerb handler);
  static const ScenarioVerb* Find(std::string_view verb);
  static const ScenarioVerb* FindExpectation(std::string_view subject);
  static std::vector<std::string> Verbs();
  static std::vector<std::string> Expectations();
};

// ---- helpers for verb handlers

std::optional<double> ParseNumber(std::string_view text);
std::optional<int64_t> ParseInteger(std::string_view text);

// The comparison of an expectation: "== 1000", "!= x", "< 5", "contains abc".
struct Comparison {
  std::string op;
  std::string value;
  // Numbers compare as numbers (a float within a small tolerance), everything else as text.
  bool Holds(std::string_view seen) const;
  std::string Describe() const { return op + " " + Quote(value); }
  static std::string Quote(std::string_view text);
};
// Reads "OP VALUE" from the words (exactly two); empty error when it worked.
std::string ParseComparison(const std::vector<std::string>& words, size_t at, Comparison& out);
// The operators ParseComparison accepts, for usage texts.
const char* ComparisonOperators();

// "no object at PATH; nearest: a, b, c" for a path that names nothing.
// Longer than any object path of the game; a longer one is not compared with
// every object for the nearest ones (that search grows with its length).
inline constexpr std::size_t kMaxPathLength = 1024;
std::string DescribeMissingPath(const Engine& engine, std::string_view path);

}  // namespace pc
