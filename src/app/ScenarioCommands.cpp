/*
 * Keeps two process-wide tables of handlers by name, one for verbs and one for the subjects of
 * "expect", plus the text helpers those handlers share. Registration fills the tables, and lookups
 * return pointers into them. A comparison takes two steps: ParseComparison splits and vets the
 * words, then Comparison::Holds tests a value seen in the game, given as text.
 */
#include "app/ScenarioCommands.h"

#include <charconv>
#include <cmath>
#include <map>

#include "app/GameHost.h"
#include "platform/engine/Engine.h"

namespace pc {
namespace {

// The transparent std::less<> lets find take a string_view without building a std::string. The
// maps also keep names sorted, so the lists from Keys come out in order.
struct Registry {
  std::map<std::string, ScenarioVerb, std::less<>> verbs;
  std::map<std::string, ScenarioVerb, std::less<>> expectations;
};

// Built on the first call, so a registration made during static initialisation in another source
// file still finds the tables. Nothing here locks them.
Registry& Reg() {
  static Registry r;
  return r;
}

template <class Map>
std::vector<std::string> Keys(const Map& m) {
  std::vector<std::string> out;
  for (const auto& [k, v] : m) out.push_back(k);
  return out;
}

}  // namespace

Engine& ScenarioContext::engine() { return host().engine(); }

// Replacing a handler assigns into the existing map node, so a pointer Find returned earlier then
// sees the new handler.
void ScenarioCommands::Register(std::string verb, ScenarioVerb handler) {
  Reg().verbs.insert_or_assign(std::move(verb), std::move(handler));
}

void ScenarioCommands::RegisterExpectation(std::string subject, ScenarioVerb handler) {
  Reg().expectations.insert_or_assign(std::move(subject), std::move(handler));
}

// Null for an unknown name. Map nodes don't move when others are added, and nothing here erases
// one, so the pointer stays valid.
const ScenarioVerb* ScenarioCommands::Find(std::string_view verb) {
  auto it = Reg().verbs.find(verb);
  return it == Reg().verbs.end() ? nullptr : &it->second;
}

const ScenarioVerb* ScenarioCommands::FindExpectation(std::string_view subject) {
  auto it = Reg().expectations.find(subject);
  return it == Reg().expectations.end() ? nullptr : &it->second;
}

std::vector<std::string> ScenarioCommands::Verbs() { return Keys(Reg().verbs); }
std::vector<std::string> ScenarioCommands::Expectations() { return Keys(Reg().expectations); }

std::optional<double> ParseNumber(std::string_view text) {
  if (text.empty()) return std::nullopt;
  // from_chars refuses a leading plus, so "+5" needs this to read as 5. A lone "+" becomes empty
  // and fails below.
  if (text.front() == '+') text.remove_prefix(1);
  double v = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  // The whole text must be used up: "5 m" is refused. from_chars also reads "inf" and "nan", which
  // isfinite rejects.
  if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(v)) return std::nullopt;
  return v;
}

std::optional<int64_t> ParseInteger(std::string_view text) {
  if (text.empty()) return std::nullopt;
  if (text.front() == '+') text.remove_prefix(1);
  int64_t v = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  // "1.0" stops at the point and is refused; a value beyond int64_t sets ec.
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return v;
}

const char* ComparisonOperators() { return "==, !=, <, <=, >, >=, contains, !contains"; }

bool Comparison::Holds(std::string_view seen) const {
  // Tested before any number parsing, so digits match as text: "1000" contains "00".
  if (op == "contains") return seen.find(value) != std::string_view::npos;
  if (op == "!contains") return seen.find(value) == std::string_view::npos;
  std::optional<double> a = ParseNumber(seen);
  std::optional<double> b = ParseNumber(value);
  if (a && b) {
    // Floats are stored in single precision: 0.1 reads back as 0.100000001.
    double tolerance = 1e-5 * std::max(1.0, std::fabs(*b));
    // The tolerance scales with the expected value but never drops below 1e-5: expecting 1000
    // allows 0.01 either way.
    bool equal = std::fabs(*a - *b) <= tolerance;
    if (op == "==") return equal;
    if (op == "!=") return !equal;
    // Near-equal values are not "less": 4.99999 fails "< 5" but passes "<= 5".
    if (op == "<") return *a < *b && !equal;
    if (op == "<=") return *a < *b || equal;
    if (op == ">") return *a > *b && !equal;
    if (op == ">=") return *a > *b || equal;
    return false;
  }
  if (op == "==") return seen == value;
  if (op == "!=") return seen != value;
  return false;  // an order needs two numbers
}

// Empty text becomes a visible pair of quotes. A backslash alone doesn't cause quoting, but is
// escaped once something else does.
std::string Comparison::Quote(std::string_view text) {
  bool plain = !text.empty();
  for (char c : text) plain = plain && c != ' ' && c != '\t' && c != '"';
  if (plain) return std::string(text);
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + '"';
}

std::string ParseComparison(const std::vector<std::string>& words, size_t at, Comparison& out) {
  if (words.size() < at + 2) return std::string("expects an operator (") + ComparisonOperators() + ") and a value";
  if (words.size() > at + 2) return "has words after the value: quote a value that holds spaces";
  static const char* kOps[] = {"==", "!=", "<", "<=", ">", ">=", "contains", "!contains"};
  for (const char* op : kOps) {
    if (words[at] == op) {
      out.op = op;
      out.value = words[at + 1];
      // Holds answers false for an order without two numbers, so such a line is refused here. By
      // now out is already filled, despite the error.
      if ((out.op == "<" || out.op == "<=" || out.op == ">" || out.op == ">=") && !ParseNumber(out.value)) {
        return "'" + out.op + "' compares numbers, and " + Comparison::Quote(out.value) + " is not one";
      }
      return {};
    }
  }
  return "unknown operator '" + words[at] + "' (use " + ComparisonOperators() + ")";
}

std::string DescribeMissingPath(const Engine& engine, std::string_view path) {
  if (path.size() > kMaxPathLength) {
    return "no object at " + std::string(path.substr(0, 60)) + "... (a path of " + std::to_string(path.size()) +
           " characters, more than " + std::to_string(kMaxPathLength) + ")";
  }
  std::string out = "no object at " + std::string(path);
  std::vector<std::string> near = engine.NearestPaths(path, 5);
  if (near.empty()) return out + " (the scene has no objects)";
  out += "; nearest:";
  for (size_t i = 0; i < near.size(); ++i) out += (i ? ", " : " ") + near[i];
  return out;
}

}  // namespace pc
