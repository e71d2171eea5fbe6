#pragma once
// Shared pieces of the foundation tests: a temporary data folder, a launch of
// the real game on it, and looks at the trace and the log.

#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/TempDir.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/engine/Trace.h"
#include "scenes/BuildList.h"

namespace pc::testing {

namespace fs = std::filesystem;

// The game's own build list and content on a prefs store in `dir` (memory when empty).
inline std::unique_ptr<Engine> LaunchGame(const fs::path& dir = {}) {
  EngineOptions o;
  if (!dir.empty()) o.prefs = OpenSqlitePrefs(dir);
  o.dataDir = dir;
  o.contentDir = fs::path(PC_SOURCE_DIR) / "content";
  auto engine = std::make_unique<Engine>(std::move(o));
  engine->SetBuildList(GameBuildList());
  engine->Boot();
  return engine;
}

// Headless frames until the scene is active; false after `maxFrames`.
inline bool StepUntilScene(Engine& e, const std::string& scene, int maxFrames = 600) {
  for (int i = 0; i < maxFrames; ++i) {
    if (e.activeScene().name == scene) return true;
    e.Step();
  }
  return e.activeScene().name == scene;
}

inline std::vector<TraceEvent> EventsOf(Engine& e, std::string_view kind);

// Loads the scene by name and steps until it has been built (also when it is the active one).
inline bool LoadAndWait(Engine& e, const std::string& scene, int maxFrames = 10) {
  auto loads = [&] {
    size_t n = 0;
    for (const TraceEvent& ev : EventsOf(e, "scene")) n += ev.FieldText("name") == scene;
    return n;
  };
  const size_t before = loads();
  SceneManager::LoadScene(scene);
  for (int i = 0; i < maxFrames && loads() == before; ++i) e.Step();
  return loads() > before;
}

inline std::vector<TraceEvent> EventsOf(Engine& e, std::string_view kind) {
  std::vector<TraceEvent> out;
  for (const TraceEvent& ev : e.trace().events()) {
    if (ev.kind == kind) out.push_back(ev);
  }
  return out;
}

// Error lines other than the analytics guard's: a bare launch has no
// analytics service, and the garage reports its pages all the same.
inline int ErrorsBesidesAnalytics() {
  int n = 0;
  for (const LogLine& l : Log::Lines()) n += l.level == LogLevel::Error && !l.text.starts_with("fire not inited");
  return n;
}

inline int LogCount(std::string_view fragment) {
  int n = 0;
  for (const LogLine& l : Log::Lines()) {
    if (l.text.find(fragment) != std::string::npos) ++n;
  }
  return n;
}

}  // namespace pc::testing
