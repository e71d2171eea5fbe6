#pragma once
// The whole game, headless as `policecar run` plays it (the real build list,
// installers and content), taken into one scene of its build list and left
// to settle, then stepped frame by frame while the malloc family is counted
// on the game thread. Needs MallocCounter linked into the program.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "app/Plugins.h"
#include "app/Session.h"
#include "menus/Level_selection_UI.h"
#include "platform/engine/DeviceProfile.h"
#include "platform/engine/Engine.h"
#include "scenes/BuildList.h"
#include "support/MallocCounter.h"
#include "support/TempDir.h"

namespace pc::testing {

struct FrameAllocations {
  std::string scene;           // the scene the counted frames ran in
  int64_t frames = 0;          // frames counted
  uint64_t allocations = 0;    // malloc-family calls of the game thread in them
  int64_t allocatingFrames = 0;
  int64_t firstAllocating = -1;  // frame number of the first that allocated
  uint64_t otherThreads = 0;   // calls of every other thread meanwhile
  // Frames in which the game reported something (a trace line), which may create objects.
  int64_t eventFrames = 0;
  // Calls in the other frames that did not come through Bullet, and those that did.
  uint64_t ownInQuietFrames = 0;
  uint64_t bulletInQuietFrames = 0;
};

class SteadyFrames {
 public:
  static constexpr double kSettleSeconds = 30;

  // Boots on a fresh data folder, waits for "MainMenu", loads `buildIndex`
  // (unless it is the menu; for the ramp levels' scene, level `rampLevel`
  // when given) and plays kSettleSeconds in it.
  explicit SteadyFrames(int buildIndex, int rampLevel = 0) : m_folder("pc-steady") {
    RegisterPlugins();
    HostOptions h;
    h.dataDir = m_folder.path() / "data";
    h.contentDir = std::filesystem::path(PC_SOURCE_DIR) / "content";
    h.device = DeviceProfile::Load(h.contentDir / "devices" / "desktop.json");
    m_session = std::make_unique<Session>(h, SessionOutput{nullptr, nullptr, false});
    const int menu = engine().FindSceneIndex("MainMenu");
    for (int i = 0; i < 600 && engine().activeScene().buildIndex != menu; ++i) m_session->Step();
    if (rampLevel > 0) Level_selection_UI::SelectedLevelTemp = rampLevel;
    if (buildIndex != menu) engine().LoadScene(buildIndex);
    Play(kSettleSeconds);
  }

  Engine& engine() { return m_session->engine(); }
  Session& session() { return *m_session; }

  void Play(double seconds) {
    const double until = engine().time().unscaledTime + seconds;
    while (!m_session->quit() && engine().time().unscaledTime + 1e-9 < until) m_session->Step();
  }

  // Plays `frames` more frames, counting what each allocates.
  FrameAllocations Count(int64_t frames) {
    MallocCounter::WatchThisThread();
    FrameAllocations out;
    out.scene = engine().activeScene().name;
    const uint64_t allBefore = MallocCounter::all();
    for (int64_t i = 0; i < frames && !m_session->quit(); ++i) {
      const int64_t frame = engine().time().frameCount;
      const uint64_t before = MallocCounter::watched();
      const uint64_t bulletBefore = MallocCounter::watchedBullet();
      const uint64_t events = engine().trace().emitted();
      m_session->Step();
      const uint64_t made = MallocCounter::watched() - before;
      const uint64_t bullet = MallocCounter::watchedBullet() - bulletBefore;
      ++out.frames;
      if (engine().trace().emitted() != events) {
        ++out.eventFrames;
      } else {
        out.ownInQuietFrames += made - bullet;
        out.bulletInQuietFrames += bullet;
      }
      if (made == 0) continue;
      out.allocations += made;
      if (out.allocatingFrames++ == 0) out.firstAllocating = frame;
    }
    out.otherThreads = MallocCounter::all() - allBefore - out.allocations;
    return out;
  }

 private:
  TempDir m_folder;
  std::unique_ptr<Session> m_session;
};

}  // namespace pc::testing
