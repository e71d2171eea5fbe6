// `policecar record --level N --out FILE`: plays ramp level N headless with
// the autopilot and writes the player car's world position and rotation of
// every frame as a traffic recording, from the frame it is clear of the start
// point (a traffic car replayed from there never starts inside the player's).
// A lane offset and a cruising speed give the recordings of one level
// different paths.

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/Cli.h"
#include "menus/Level_selection_UI.h"
#include "app/LevelAutopilot.h"
#include "app/Session.h"
#include "foundation/GameEnum.h"
#include "levels/M_PlayerController.h"
#include "levels/MissionController.h"
#include "platform/engine/PrefsStore.h"
#include "platform/engine/SceneManager.h"
#include "scenes/LevelTable.h"
#include "services/AwaitedFields.h"

namespace pc {

namespace {

struct RecordOptions {
  int level = 1;
  std::string out;
  float lane = 0;
  float cruise = 24;
  float clear = 15;  // metres from the start point where the recording begins
  double maxSeconds = 240;  // of the level, a recording never runs longer
};

// Fixed at three decimals with no spaces: (1, 2.5, -0.25) becomes 1.000,2.500,-0.250.
std::string Triple(Vector3 v) {
  char text[96];
  std::snprintf(text, sizeof text, "%.3f,%.3f,%.3f", v.x, v.y, v.z);
  return text;
}

int Record(CommandContext& ctx, const RecordOptions& o) {
  HostOptions h = ctx.MakeHostOptions();
  if (o.level < 1 || o.level > LevelTable::CountFiles(h.contentDir)) {
    ctx.err << "record: level " << o.level << " is not shipped in " << h.contentDir.string() << '\n';
    return 2;
  }
  Session session(h, SessionOutput{nullptr, ctx.TraceStream(), true});
  Engine& engine = session.engine();
  for (int i = 0; i < 600 && engine.activeScene().name != "MainMenu"; ++i) session.Step();
  // As the level page starts a level.
  Level_selection_UI::SelectedLevelTemp = o.level;
  PrefsStore::SetInt(GameEnum::SelectedLevel, o.level);
  SceneManager::LoadSceneAsync("Zantorel");
  auto& pilot = engine.System<LevelAutopilot>();
  pilot.cruiseSpeed = o.cruise;
  pilot.laneOffset = o.lane;
  std::vector<Vector3> positions, rotations;
  std::optional<Vector3> from;  // where the car was placed
  size_t outcomes = 0;
  for (const TraceEvent& e : session.events()) outcomes += e.kind == "outcome";
  const double start = engine.time().unscaledTime;
  bool ended = false;
  while (!ended && engine.time().unscaledTime - start < o.maxSeconds && !session.quit()) {
    session.Step();
    if (engine.activeScene().name != "Zantorel") continue;
    // A slow recording drives the whole course: the countdown never runs out on it.
    if (MissionController* mission = MissionController::max.get()) mission->missionValue = std::max(mission->missionValue, 60);
    if (M_PlayerController* car = M_PlayerController::max.get(); car && car->gameObject()->activeInHierarchy()) {
      const Vector3 at = car->transform().position();
      if (!from) from = at;
      if (!positions.empty() || Vector3::Distance(*from, at) >= o.clear) {
        positions.push_back(at);
        rotations.push_back(car->transform().eulerAngles());
      }
    }
    size_t now = 0;
    for (const TraceEvent& e : session.events()) now += e.kind == "outcome";
    ended = now > outcomes;
  }
  if (positions.size() < 2) {
    ctx.err << "record: the car never drove in level " << o.level << '\n';
    return 1;
  }
  std::ofstream file(o.out, std::ios::binary | std::ios::trunc);
  file << "<allparent>\n<AllPOS>\n";
  for (const Vector3& p : positions) file << "<p>" << Triple(p) << "</p>\n";
  file << "</AllPOS>\n<AllROT>\n";
  for (const Vector3& r : rotations) file << "<r>" << Triple(r) << "</r>\n";
  file << "</AllROT>\n</allparent>\n";
  if (!file) {
    ctx.err << "record: cannot write " << o.out << '\n';
    return 2;
  }
  ctx.out << "recorded " << positions.size() << " frames of level " << o.level << (ended ? "" : " (no outcome)")
          << " into " << o.out << '\n';
  return 0;
}

}  // namespace

void RegisterRecordCommand() {
  CommandRegistry::AddCommand(
      "record", "play a ramp level with the autopilot and write the car's path as a traffic recording",
      [](CLI::App& sub) {
        auto o = std::make_shared<RecordOptions>();
        sub.add_option("--level", o->level, "the ramp level")->required()->check(CLI::Range(1, 1000));
        sub.add_option("--out", o->out, "the recording file to write")->required();
        sub.add_option("--lane", o->lane, "metres right (or left, negative) of the waypoints")->check(CLI::Range(-20.0, 20.0));
        sub.add_option("--cruise", o->cruise, "the autopilot's cruising speed, m/s")->check(CLI::Range(5.0, 60.0));
        sub.add_option("--clear", o->clear, "metres from the start point where the recording begins (default 15)")
            ->check(CLI::Range(0.0, 200.0));
        sub.add_option("--seconds", o->maxSeconds, "record at most this long (default: until the outcome, 240 s at most)")
            ->check(CLI::Range(1.0, 240.0));
        return CommandRegistry::Run([o](CommandContext& ctx) { return Record(ctx, *o); });
      });
}

}  // namespace pc
