#pragma once
// A ramp level's template, built from its data: the track, the zones, the
// save points, stars, glass target, launch, hazards, bystanders and the
// autopilot's path, under one root that carries the MissionController.

#include "platform/engine/Prefab.h"
#include "scenes/LevelTable.h"

namespace pc {

// Physics layers of the ramp-level scene.
struct LevelLayers {
  static constexpr int kPlayer = 8;   // the player car
  static constexpr int kTraffic = 9;  // the replay cars: they meet the player, not the zones
  static constexpr int kZones = 10;   // save points and stop zones
};

Prefab MakeLevelTemplate(const LevelData& level);

}  // namespace pc
