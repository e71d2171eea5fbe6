/*
 * Constructs an engine over the source tree's content directory, boots it and steps frames until
 * the active scene is MainMenu, then gives tests short queries on what it shows and what it did.
 * Object queries go through one path lookup that throws when nothing is found, so a wrong path
 * ends the test with that path in the message. Event queries scan the whole trace, which may
 * already hold events from the launch, so a test about later events takes a count first and
 * compares.
 */
#pragma once
// The real game launched on the shipped content, stepped into the main menu.

#include <filesystem>
#include <memory>
#include <string>

#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/engine/PrefsBackend.h"
#include "platform/engine/Trace.h"
#include "platform/ui/Widgets.h"
#include "scenes/BuildList.h"

namespace pc::testing {

struct MenuLaunch {
  std::unique_ptr<Engine> engine;

  // `prefs` runs before the boot scene: keys a test wants already stored.
  explicit MenuLaunch(DeviceProfile device = {}, const std::function<void()>& prefs = {},
                      const std::filesystem::path& dataDir = {}) {
    Log::Clear();
    EngineOptions o;
    if (!dataDir.empty()) o.prefs = OpenSqlitePrefs(dataDir);
    o.dataDir = dataDir;
    o.device = device;
    o.contentDir = std::filesystem::path(PC_SOURCE_DIR) / "content";
    engine = std::make_unique<Engine>(std::move(o));
    if (prefs) prefs();
    engine->SetBuildList(GameBuildList());
    engine->Boot();
    // The cap of 600 steps keeps a launch that stays short of the menu from looping forever; the
    // constructor does not report that case itself.
    for (int i = 0; i < 600 && engine->activeScene().name != "MainMenu"; ++i) engine->Step();
    Seconds(0.5);  // the menu's first frames: showroom and entrance
  }

  void Seconds(double s) {
    const double dt = engine->HeadlessFrameTime();
    // The margin absorbs rounding in the summed t: 0.1 s at a dt of 0.02 stays 5 steps instead of
    // gaining a sixth.
    for (double t = 0; t < s - 1e-9; t += dt) engine->Step();
  }
  GameObject& At(const std::string& path) const {
    GameObject* go = engine->FindPath(path);
    if (!go) throw std::runtime_error("no object at " + path);
    return *go;
  }
  bool Active(const std::string& path) const { return At(path).activeInHierarchy(); }
  std::string TextAt(const std::string& path) const { return At(path).GetComponent<Text>()->text; }
  TapResult TapAt(const std::string& path) { return Tap(At(path)); }
  int Count(const std::string& kind) const {
    int n = 0;
    for (const TraceEvent& ev : engine->trace().events()) n += ev.kind == kind;
    return n;
  }
  std::string LastToast() const {
    std::string last;
    for (const TraceEvent& ev : engine->trace().events()) {
      if (ev.kind == "toast") last = ev.FieldText("text");
    }
    return last;
  }
  int Loads(const std::string& scene) const {
    int n = 0;
    for (const TraceEvent& ev : engine->trace().events()) n += ev.kind == "scene" && ev.FieldText("name") == scene;
    return n;
  }
};

inline DeviceProfile Device(int graphicsMB, int systemMB) {
  DeviceProfile d;
  d.graphicsMemoryMB = graphicsMB;
  d.systemMemoryMB = systemMB;
  return d;
}

}  // namespace pc::testing
