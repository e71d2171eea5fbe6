#pragma once
// A run of the game from the command: the host of the current launch, the
// outputs every trace event goes to (readable text, JSON lines), and the
// totals over all launches for the closing summary.

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "app/GameHost.h"
#include "platform/engine/Trace.h"

namespace pc {

struct SessionOutput {
  std::ostream* text = nullptr;  // readable trace, as it happens
  std::ostream* json = nullptr;  // one JSON object a line
  bool keepEvents = true;        // for expectations over the whole session
};

struct SessionSummary {
  int launches = 0;
  int64_t frames = 0;
  double gameSeconds = 0;
  double realSeconds = 0;
  std::vector<std::string> scenes;  // in the order they loaded
  int toasts = 0;
  int prefsWritten = 0;
  int warnings = 0;
  int errors = 0;
  std::vector<std::string> outcomes;  // each result screen: "complete landed 270 m, 1000 coins"
  int64_t analyticsDropped = 0;  // records the analytics queue lost for good
  // Changes to the prefs that could not be saved: at the end of a launch, and
  // waiting in the one still running; why the last commit failed.
  std::size_t unsaved = 0;
  std::string saveError;
  bool quit = false;
};

class Session {
 public:
  // Launches at once; throws PrefsFolderError when the data folder cannot be written.
  // `observer` hears every event as it happens, over all launches (what a driver of the game reacts to).
  Session(HostOptions options, SessionOutput output, std::function<void(const TraceEvent&)> observer = {});
  ~Session();

  GameHost& host() { return *m_host; }
  Engine& engine() { return m_host->engine(); }
  // One headless frame (Engine::HeadlessFrameTime); none once the game quit.
  void Step();
  bool quit() const;
  void Relaunch();
  const std::vector<TraceEvent>& events() const { return m_events.events(); }
  void SetTextOutput(std::ostream* text) { m_output.text = text; }
  // Tries once more to save what the running launch could not, and waits for the try.
  bool SaveNow();
  SessionSummary Summary() const;
  static std::string FormatSummary(const SessionSummary& s);

 private:
  void Launch();
  void Land();
  void Observe(const TraceEvent& e);

  HostOptions m_options;
  SessionOutput m_output;
  std::function<void(const TraceEvent&)> m_observer;
  std::unique_ptr<GameHost> m_host;
  TraceHistory m_events{{}};  // every event of every launch, when kept
  std::string m_line;         // the output line being written, its room reused
  SessionSummary m_totals;  // of the launches that ended, plus the event counts
};

}  // namespace pc
