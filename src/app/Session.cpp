/*
 * Plays the game as a series of launches and condenses them into one set of totals. A launch
 * builds a host, replays the events its construction left in the trace and then listens for later
 * ones, so both kinds pass through the same counting and output step. Landing adds the host's
 * frame and time figures to the totals before destroying it. A summary asked for while a host is
 * live therefore adds that host's figures to a copy, while the event counts are already current.
 */
#include "app/Session.h"

#include <cstdio>
#include <ostream>

#include "platform/engine/Engine.h"
#include "platform/engine/PrefsStore.h"

namespace pc {

Session::Session(HostOptions options, SessionOutput output, std::function<void(const TraceEvent&)> observer)
    : m_options(std::move(options)), m_output(output), m_observer(std::move(observer)) {
  Launch();
}

Session::~Session() { Land(); }

void Session::Launch() {
  m_host = std::make_unique<GameHost>(m_options);
  ++m_totals.launches;
  Trace& trace = m_host->engine().trace();
  trace.Emit("launch", {{"number", m_totals.launches},
                        {"dataDir", m_options.dataDir.empty() ? std::string("(memory)") : m_options.dataDir.string()},
                        {"seed", static_cast<int64_t>(m_options.seed)},
                        {"device", m_options.device.name}});
  // What the installers and the store did while the host was built comes first.
  for (const TraceEvent& e : trace.events()) Observe(e);
  // Attached after the replay, so that no replayed event is also delivered by the sink and counted
  // twice. The sink captures this, so the host must be gone before the session's members are.
  trace.AddSink([this](const TraceEvent& e) { Observe(e); });
}

void Session::Land() {
  // Makes a repeated call harmless: a host's figures enter the totals once.
  if (!m_host) return;
  // What a launch could not save by its end is lost with it: the summary says so.
  PrefsStore& prefs = m_host->engine().prefs();
  if (!prefs.Flush()) {
    if (const auto failure = prefs.saveFailure()) {
      m_totals.unsaved += failure->unsaved;
      m_totals.saveError = failure->error;
    }
  }
  // This refers into the engine, so the figures have to be read before the host is reset below.
  const TimeState& t = m_host->engine().time();
  m_totals.frames += t.frameCount;
  m_totals.gameSeconds += t.time;
  m_totals.realSeconds += t.unscaledTime;
  // Assigned rather than accumulated: after a relaunch the flag speaks for the latest launch.
  m_totals.quit = m_host->engine().app().quitRequested;
  // The sink stays: what the game does while it shuts down belongs to the trace too.
  m_host.reset();
  // Flushed after the host is gone, so that lines written during its shutdown are included.
  if (m_output.json) m_output.json->flush();
  if (m_output.text) m_output.text->flush();
}

void Session::Relaunch() {
  Land();
  Launch();
}

void Session::Step() {
  if (quit()) return;
  m_host->engine().Step();
}

bool Session::quit() const { return m_host && m_host->engine().app().quitRequested; }

void Session::Observe(const TraceEvent& e) {
  if (e.kind == "scene") {
    m_totals.scenes.push_back(e.FieldText("name"));
  } else if (e.kind == "toast") {
    ++m_totals.toasts;
  } else if (e.kind == "pref") {
    ++m_totals.prefsWritten;
  } else if (e.kind == "log") {
    std::string level = e.FieldText("level");
    // Each comparison adds 1 or 0, so other levels change neither count.
    m_totals.warnings += level == "warning";
    m_totals.errors += level == "error";
  } else if (e.kind == "analytics") {
    const TraceValue* dropped = e.Field("dropped");
    if (dropped && std::holds_alternative<int64_t>(*dropped)) m_totals.analyticsDropped += std::get<int64_t>(*dropped);
  } else if (e.kind == "outcome") {
    std::string text = e.FieldText("result") + " " + e.FieldText("cause");
    const TraceValue* d = e.Field("distance");
    // The distance is left out unless the event carries it as a double. A value of 270.4 adds "
    // 270 m", which gives for example "complete landed 270 m, 1000 coins".
    if (d && std::holds_alternative<double>(*d)) {
      char metres[48];
      std::snprintf(metres, sizeof metres, " %.0f m", std::get<double>(*d));
      text += metres;
    }
    m_totals.outcomes.emplace_back(text + ", " + e.FieldText("coins") + " coins");
  }
  if (m_output.text) {
    m_line.clear();
    Trace::AppendText(m_line, e);
    m_line += '\n';
    *m_output.text << m_line;
  }
  if (m_output.json) {
    m_line.clear();
    Trace::AppendJson(m_line, e);
    m_line += '\n';
    *m_output.json << m_line;
  }
  if (m_output.keepEvents) m_events.Add(e);
  // Called last, so the observer finds this event already counted and written.
  if (m_observer) m_observer(e);
}

// Without a host there is nothing waiting to be saved, which counts as success.
bool Session::SaveNow() { return !m_host || m_host->engine().prefs().Flush(); }

SessionSummary Session::Summary() const {
  // Works on a copy, so asking twice gives the same answer: 600 frames from ended launches and 100
  // in the running one make 700 both times. After Land the host is null and nothing is added
  // twice.
  SessionSummary s = m_totals;
  if (m_host) {
    if (const auto failure = m_host->engine().prefs().saveFailure()) {
      s.unsaved += failure->unsaved;
      s.saveError = failure->error;
    }
    const TimeState& t = m_host->engine().time();
    s.frames += t.frameCount;
    s.gameSeconds += t.time;
    s.realSeconds += t.unscaledTime;
    s.quit = m_host->engine().app().quitRequested;
  }
  return s;
}

std::string Session::FormatSummary(const SessionSummary& s) {
  char line[160];
  std::string out = "--- summary ---\n";
  if (s.launches > 1) out += "launches:      " + std::to_string(s.launches) + "\n";
  out += "frames:        " + std::to_string(s.frames) + "\n";
  std::snprintf(line, sizeof line, "game seconds:  %.3f (real %.3f)\n", s.gameSeconds, s.realSeconds);
  out += line;
  std::string scenes;
  // The separator goes before every name but the first, so A and B become "A -> B".
  for (const std::string& name : s.scenes) scenes += (scenes.empty() ? "" : " -> ") + name;
  out += "scenes:        " + (scenes.empty() ? std::string("(none)") : scenes) + "\n";
  out += "toasts:        " + std::to_string(s.toasts) + "\n";
  out += "prefs written: " + std::to_string(s.prefsWritten) + "\n";
  out += "warnings:      " + std::to_string(s.warnings) + "\n";
  out += "errors:        " + std::to_string(s.errors) + "\n";
  for (const std::string& o : s.outcomes) out += "outcome:       " + o + "\n";
  if (s.analyticsDropped > 0) out += "analytics:     " + std::to_string(s.analyticsDropped) + " records dropped\n";
  if (s.unsaved > 0) {
    out += "NOT SAVED:     " + std::to_string(s.unsaved) + (s.unsaved == 1 ? " change" : " changes") +
           " to the progress (" + s.saveError + ")\n";
  }
  if (s.quit) out += "the game quit\n";
  return out;
}

}  // namespace pc
