#pragma once
// A whole autopilot run as `policecar run --autopilot --start SCENE [--level N]`
// plays it: a fresh data folder, the game's installers (ads, services, remote
// config, the content server the recordings come from), from the scene's load
// to its outcome, with the malloc family counted on the game thread frame by
// frame. Needs MallocCounter linked into the program.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "app/Plugins.h"
#include "app/Session.h"
#include "platform/engine/DeviceProfile.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Trace.h"
#include "scenes/LevelTable.h"
#include "support/MallocCounter.h"
#include "support/TempDir.h"

namespace pc::testing {

inline std::filesystem::path GameContent() { return std::filesystem::path(PC_SOURCE_DIR) / "content"; }

// The ramp level of the content with the longest drive.
inline int LongestLevel() { return LevelTable::Load(GameContent()).LongestDrive(); }

struct RunFrames {
  int64_t frames = 0;      // from the first frame in the scene to the one with the outcome
  bool outcome = false;    // the run reached its result
  int64_t eventFrames = 0;  // frames in which the game reported something (a trace line)
  // Calls in the other frames outside Bullet, and Bullet's own; the frames of ours.
  uint64_t ownInQuietFrames = 0;
  uint64_t bulletInQuietFrames = 0;
  int64_t ownAllocatingFrames = 0;
  int64_t firstOwnAllocating = -1;  // frame count of the first
  uint64_t inEventFrames = 0;
};

class WholeRun {
 public:
  // "Zantorel_carJump", or "Zantorel" with a level number.
  WholeRun(const std::string& scene, std::optional<int> level = std::nullopt) : m_folder("pc-whole-run"), m_scene(scene) {
    RegisterPlugins();
    HostOptions h;
    h.dataDir = m_folder.path() / "data";
    h.contentDir = GameContent();
    h.device = DeviceProfile::Load(h.contentDir / "devices" / "desktop.json");
    h.settings["autopilot"] = "";
    h.settings["start"] = scene;
    if (level) h.settings["level"] = std::to_string(*level);
    m_session = std::make_unique<Session>(h, SessionOutput{nullptr, nullptr, false});
  }

  Engine& engine() { return m_session->engine(); }
  Session& session() { return *m_session; }

  // Steps until the scene is loaded and, unless `justLoaded`, through the frame after it, in which its objects
  // start and the physics world builds their shapes; at most `maxFrames`. False when the scene never came.
  bool ReachScene(int maxFrames = 1200, bool justLoaded = false) {
    for (int i = 0; i < maxFrames && !m_session->quit(); ++i) {
      if (engine().activeScene().name == m_scene) {
        if (!justLoaded) m_session->Step();
        return engine().activeScene().name == m_scene;
      }
      m_session->Step();
    }
    return false;
  }

  // Plays from here to the outcome (at most `maxFrames`), counting each frame's allocations.
  RunFrames PlayToOutcome(int64_t maxFrames) {
    MallocCounter::WatchThisThread();
    RunFrames out;
    const Trace& trace = engine().trace();
    const int outcomes = trace.Count("outcome");
    for (int64_t i = 0; i < maxFrames && !m_session->quit(); ++i) {
      const int64_t frame = engine().time().frameCount;
      const uint64_t before = MallocCounter::watched();
      const uint64_t bulletBefore = MallocCounter::watchedBullet();
      const uint64_t events = trace.emitted();
      m_session->Step();
      const uint64_t made = MallocCounter::watched() - before;
      const uint64_t bullet = MallocCounter::watchedBullet() - bulletBefore;
      ++out.frames;
      if (trace.emitted() != events) {
        ++out.eventFrames;
        out.inEventFrames += made;
        if (trace.Count("outcome") != outcomes) {
          out.outcome = true;
          break;
        }
        continue;
      }
      out.ownInQuietFrames += made - bullet;
      out.bulletInQuietFrames += bullet;
      if (made != bullet && out.ownAllocatingFrames++ == 0) out.firstOwnAllocating = frame;
    }
    return out;
  }

 private:
  TempDir m_folder;
  std::string m_scene;
  std::unique_ptr<Session> m_session;
};

}  // namespace pc::testing
