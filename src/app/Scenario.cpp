/*
 * Reads a scenario into checked lines and plays them in order against one game session, turning
 * the outcome into an exit code. Parsing looks up each line's verb and runs its check, so a bad
 * line in a file is reported before a session is made. Running hands each verb a Runner, through
 * which it steps frames, relaunches and reads events. The Runner also remembers whether the caller
 * ended the run, and the loop asks it after each line that passed. The first failed line ends the
 * run, and progress left unsaved at the end denies the pass.
 */
#include "app/Scenario.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <iostream>
#include <sstream>

#include "app/Plugins.h"
#include "app/ScenarioCommands.h"
#include "app/Session.h"
#include "platform/engine/Log.h"

namespace pc {
namespace {

namespace fs = std::filesystem;

// Gives an empty string for a blank line. The \r is in the set so that a file with Windows line
// ends reads the same.
std::string Trimmed(std::string_view s) {
  size_t a = s.find_first_not_of(" \t\r");
  if (a == std::string_view::npos) return {};
  size_t b = s.find_last_not_of(" \t\r");
  return std::string(s.substr(a, b - a + 1));
}

std::string JoinNames(const std::vector<std::string>& names) {
  std::string out;
  for (const std::string& n : names) out += (out.empty() ? "" : ", ") + n;
  return out;
}

// Holds references to the session and the output, so both must outlive it. A quit is read from the
// session each time, while a stop asked for by afterFrame is kept here and never cleared, not even
// by a relaunch.
class Runner final : public ScenarioContext {
 public:
  Runner(Session& session, std::ostream& out, bool quiet, std::function<bool(Engine&)> afterFrame)
      : m_session(session), m_out(out), m_quiet(quiet), m_afterFrame(std::move(afterFrame)) {}
  GameHost& host() override { return m_session.host(); }
  // Go() is asked before each step, so a quit or a stop partway drops the remaining frames without
  // an error.
  void Frames(int64_t count) override {
    for (int64_t i = 0; i < count && Go(); ++i) Step();
  }
  void Seconds(double realSeconds) override {
    const TimeState& t = m_session.engine().time();
    // Unscaled time, so a time scale of zero in the game does not hold up a wait. The 1e-9 below
    // absorbs rounding: with until at 2.0 and the clock at 1.9999999999, no extra frame runs.
    double until = t.unscaledTime + realSeconds;
    while (t.unscaledTime + 1e-9 < until && Go()) Step();
  }
  bool stopped() const { return m_stopped; }
  // A frame was asked for after the run ended: the line asking for it ran short.
  bool cutShort() const { return m_cutShort; }
  bool gameQuit() const { return m_session.quit(); }
  void Relaunch() override {
    m_session.Relaunch();
    // Lets a quit in the new launch be announced again.
    m_saidQuit = false;
  }
  std::ostream& out() override { return m_out; }
  const std::vector<TraceEvent>& events() const override { return m_session.events(); }

 private:
  void Step() {
    m_session.Step();
    if (m_afterFrame && !m_afterFrame(m_session.engine())) m_stopped = true;
  }
  // Only a frame asked for after the stop marks the line as cut short. With three frames to run, a
  // stop on the second sets the mark; a stop on the third does not, since the loop's count runs
  // out before Go() is asked.
  bool Go() {
    if (Quit()) return false;
    m_cutShort = m_cutShort || m_stopped;
    return !m_stopped;
  }
  bool Quit() {
    if (!m_session.quit()) return false;
    if (!m_saidQuit && !m_quiet) m_out << "(the game has quit: no more frames until the next relaunch)\n";
    m_saidQuit = true;
    return true;
  }
  Session& m_session;
  std::ostream& m_out;
  bool m_quiet;
  bool m_saidQuit = false;
  std::function<bool(Engine&)> m_afterFrame;
  bool m_stopped = false;
  bool m_cutShort = false;
};

// A data folder of the scenario's own, gone when it ends.
class TempFolder {
 public:
  TempFolder() {
    std::string pattern = (fs::temp_directory_path() / "policecar-scenario-XXXXXX").string();
    // mkdtemp writes the real name over the X's in place, so pattern holds the path of the new
    // folder afterwards.
    if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a temporary data folder in " + fs::temp_directory_path().string());
    m_path = pattern;
  }
  ~TempFolder() {
    if (m_keep) return;
    // With an error code a failed removal is dropped; an exception leaving a destructor would end
    // the process.
    std::error_code ec;
    fs::remove_all(m_path, ec);
  }
  void keep() { m_keep = true; }
  const fs::path& path() const { return m_path; }

 private:
  fs::path m_path;
  bool m_keep = false;
};

}  // namespace

// A quote may open anywhere in a word and joins what touches it: a"b c"d is the one word ab cd,
// and "" alone is an empty word. On false, words holds those finished before the one with the open
// quote.
bool SplitScenarioLine(std::string_view line, std::vector<std::string>& words, std::string& error) {
  words.clear();
  size_t i = 0;
  const size_t n = line.size();
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
  while (i < n) {
    while (i < n && blank(line[i])) ++i;
    if (i >= n || line[i] == '#') break;  // a '#' inside a word (a link's fragment) is kept
    std::string word;
    while (i < n && !blank(line[i])) {
      if (line[i] != '"') {
        word += line[i++];
        continue;
      }
      size_t open = i++;
      bool closed = false;
      while (i < n) {
        char c = line[i];
        // Before any other character the backslash is kept as written, so \n in quotes stays two
        // characters.
        if (c == '\\' && i + 1 < n && (line[i + 1] == '"' || line[i + 1] == '\\')) {
          word += line[i + 1];
          i += 2;
        } else if (c == '"') {
          closed = true;
          ++i;
          break;
        } else {
          word += c;
          ++i;
        }
      }
      if (!closed) {
        error = "the quote opened at column " + std::to_string(open + 1) + " is never closed";
        return false;
      }
    }
    words.push_back(std::move(word));
  }
  return true;
}

// Stops at the first bad line. Blank and comment lines are counted but not kept, so the numbers in
// errors and in the run's output match the source.
std::variant<Scenario, ScenarioError> ParseScenario(std::string_view source, std::string name) {
  RegisterPlugins();
  Scenario scenario{std::move(name), {}};
  int number = 0;
  size_t pos = 0;
  while (pos <= source.size()) {
    size_t end = source.find('\n', pos);
    if (end == std::string_view::npos) end = source.size();
    std::string_view raw = source.substr(pos, end - pos);
    // On a last line without a newline, end is the size, so this goes one past it and ends the
    // loop. A source ending in a newline gives one more, empty line, which is skipped below.
    pos = end + 1;
    ++number;
    // Every verb's words (paths above all) come from a line, so one cap bounds them all.
    if (raw.size() > kMaxScenarioLine) {
      return ScenarioError{number, std::string(raw.substr(0, 60)) + "...",
                           "the line is " + std::to_string(raw.size()) + " characters long, more than " +
                               std::to_string(kMaxScenarioLine)};
    }
    ScenarioLine line{number, Trimmed(raw), {}};
    std::string error;
    if (!SplitScenarioLine(raw, line.words, error)) return ScenarioError{number, line.text, error};
    if (line.words.empty()) continue;
    const std::string& verb = line.words[0];
    const ScenarioVerb* handler = ScenarioCommands::Find(verb);
    if (!handler) {
      return ScenarioError{number, line.text,
                           "unknown command '" + verb + "': no subsystem has registered it (known: " +
                               JoinNames(ScenarioCommands::Verbs()) + ")"};
    }
    if (handler->check) {
      std::vector<std::string> args(line.words.begin() + 1, line.words.end());
      std::string why;
      // A check that throws becomes an error of its line, like a check that returns a reason.
      try {
        why = handler->check(args);
      } catch (const std::exception& e) {
        why = std::string("its check stopped with an error: ") + e.what();
      }
      if (!why.empty()) {
        std::string usage = handler->usage.empty() ? "" : " (usage: " + handler->usage + ")";
        return ScenarioError{number, line.text, verb + ": " + why + usage};
      }
    }
    scenario.lines.push_back(std::move(line));
  }
  return scenario;
}

// Each line needs at least one word, as ParseScenario ensures: words[0] is read without a test.
int RunScenario(const Scenario& scenario, const ScenarioRunOptions& options, std::ostream& out, std::ostream& err) {
  RegisterPlugins();
  // The log expectations look at the whole log, so lines left by an earlier run in the same
  // process would count in this one.
  Log::Clear();
  HostOptions host = options.host;
  // Declared before the session so that it is destroyed after it: the folder is removed only once
  // the session is gone.
  std::optional<TempFolder> temp;
  if (host.dataDir.empty()) {
    try {
      temp.emplace();
    } catch (const std::exception& e) {
      err << "policecar: " << e.what() << '\n';
      return kScenarioInvalid;
    }
    host.dataDir = temp->path();
    if (options.keepData) {
      temp->keep();
      out << "data folder: " << host.dataDir.string() << '\n';
    }
  }

  std::optional<Session> session;
  try {
    session.emplace(host, SessionOutput{options.quiet ? nullptr : &out, options.json, true});
  } catch (const PrefsInUseError& e) {
    err << "policecar: " << e.what() << '\n';
    return kScenarioInUse;
  } catch (const PrefsFolderError& e) {
    err << "policecar: " << e.what() << '\n';
    return kScenarioInvalid;
  }
  Runner runner(*session, out, options.quiet, options.afterFrame);

  for (std::size_t i = 0; i < scenario.lines.size(); ++i) {
    const ScenarioLine& line = scenario.lines[i];
    if (!options.quiet) out << "> " << line.number << ": " << line.text << '\n';
    const ScenarioVerb* handler = ScenarioCommands::Find(line.words[0]);
    std::vector<std::string> args(line.words.begin() + 1, line.words.end());
    StepResult result;
    // Parsing does not test for a run function, so a verb registered without one gets this far and
    // fails here.
    if (!handler || !handler->run) {
      result = StepResult::Fail("a command that runs", "'" + line.words[0] + "' has no handler");
    } else {
      try {
        result = handler->run(runner, args);
      } catch (const std::exception& e) {
        result = StepResult::Fail("the command to run", std::string("it stopped with an error: ") + e.what());
      }
    }
    // Tested before the stop, so a line that fails just as the run ends is reported as failed, not
    // as not run.
    if (!result.ok) {
      err << scenario.name << ":" << line.number << ": FAILED: " << line.text << '\n'
          << "  expected: " << result.expected << '\n'
          << "  seen:     " << result.seen << '\n';
      if (!options.quiet) out << Session::FormatSummary(session->Summary());
      return kScenarioFailed;
    }
    if (!runner.stopped()) continue;
    // The run ended (the window closed): what it did not run has not passed.
    const bool during = runner.cutShort();
    // With five lines and a stop at the third (i = 2): cut short, it counts itself and 3 of 5 did
    // not run; if it ran whole, counting starts at the fourth and gives 2 of 5. A stop after a
    // whole last line leaves nothing to report.
    const std::size_t first = during ? i : i + 1;
    if (first == scenario.lines.size()) break;
    const ScenarioLine& from = scenario.lines[first];
    const int last = scenario.lines.back().number;
    err << scenario.name << ":" << from.number << ": NOT RUN: the run ended " << (during ? "during" : "before") << " '"
        << from.text << "': " << scenario.lines.size() - first << " of " << scenario.lines.size() << " commands ("
        << (from.number == last ? "line " + std::to_string(last)
                                : "lines " + std::to_string(from.number) + " to " + std::to_string(last))
        << ") did not run" << (during ? " to their end" : "") << '\n';
    if (!options.quiet) out << Session::FormatSummary(session->Summary());
    return kScenarioFailed;
  }
  // A stop from here on does not fail the scenario, since its lines have all run.
  if (options.afterFrame) {
    while (!runner.stopped() && !runner.gameQuit() && !(options.finished && options.finished())) runner.Frames(1);
  }
  // Comes before the summary, whose unsaved count decides the verdict.
  session->SaveNow();
  SessionSummary summary = session->Summary();
  if (!options.quiet) out << Session::FormatSummary(summary);
  if (summary.unsaved > 0) {
    // Every expectation held, but the progress the run made is not on the disk.
    err << scenario.name << ": FAILED: the progress could not be saved (" << summary.saveError << ")\n";
    return kScenarioInvalid;
  }
  out << scenario.name << ": passed (" << scenario.lines.size() << " commands, " << summary.frames << " frames)\n";
  return kScenarioPassed;
}

int RunScenarioFile(const fs::path& file, const ScenarioRunOptions& options, std::ostream& out, std::ostream& err) {
  // Opened without waiting and read only when a regular file: a FIFO would wait for its writer for ever.
  const int fd = open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  struct stat st {};
  if (fd < 0 || fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    if (fd >= 0) close(fd);
    err << "policecar: cannot read the scenario " << file.string() << (fd >= 0 ? ": not a regular file" : "") << '\n';
    return kScenarioInvalid;
  }
  if (static_cast<std::uintmax_t>(st.st_size) > kMaxScenarioBytes) {
    close(fd);
    err << "policecar: the scenario " << file.string() << " is larger than " << kMaxScenarioBytes << " bytes\n";
    return kScenarioInvalid;
  }
  std::string text;
  char buf[64 * 1024];
  ssize_t n = 0;
  while (text.size() <= kMaxScenarioBytes && (n = read(fd, buf, sizeof buf)) > 0) text.append(buf, static_cast<size_t>(n));
  close(fd);
  // The size was tested before reading, but the file can grow meanwhile; the loop stops after the
  // first read that goes past the cap, and that text is refused here.
  if (n < 0 || text.size() > kMaxScenarioBytes) {
    err << "policecar: cannot read the scenario " << file.string() << '\n';
    return kScenarioInvalid;
  }
  auto parsed = ParseScenario(text, file.string());
  if (auto* e = std::get_if<ScenarioError>(&parsed)) {
    err << file.string() << ":" << e->line << ": cannot read: " << e->text << '\n' << "  " << e->message << '\n';
    return kScenarioInvalid;
  }
  return RunScenario(std::get<Scenario>(parsed), options, out, err);
}

}  // namespace pc
