#pragma once
// The car-jump world as data: content/scenes/Zantorel_carJump.json. The
// approach road, two ramps (the second steeper), the landing area with a stop
// zone every `spacing` metres from the launch object, the ground zone of the
// landing, water beyond, the end plot that opens the second ramp, the
// catch-all zones around it all, the most launch acceleration the landing
// area is laid out for, and the intro-shot placements. A file that is
// missing or breaks the schema logs an error naming the file and the field,
// and that value (or the whole layout) keeps its default.

#include <array>
#include <filesystem>

#include "platform/engine/Math.h"

namespace pc {

struct CarJumpLayout {
  Vector3 carStart{0, 0.8f, 0};
  float roadWidth = 14;
  struct Ramp {
    float startZ = 200;  // foot of the ramp
    float length = 40;
    float height = 8;
    float width = 12;
  };
  std::array<Ramp, 2> ramps{Ramp{200, 40, 8, 12}, Ramp{200, 40, 11, 12}};
  // Measured from the launch object along the road. The zones rise to the catch-all's ceiling
  // and reach far out to the sides; the strip drawn of them is `markWidth` wide.
  float firstZone = 70;
  float spacing = 10;
  float farthest = 1100;
  float zoneHeight = 600;
  float zoneWidth = 1000;
  float markWidth = 60;
  float groundZoneHeight = 1.5f;
  float waterLength = 200;
  float endPlotDistance = 360;
  float catchAllHeight = 600;
  // The most launch acceleration the car is given, whatever "flyboost" has grown to: every
  // flight up to it comes down inside the zones.
  float maxFlyboost = 1300;
  // Intro shots, relative to the launch object.
  Vector3 shot1{14, 6, 20};
  Vector3 shot2{-20, 12, 60};
  float shotDuration = 1.5f;

  static CarJumpLayout Load(const std::filesystem::path& contentDir);
};

}  // namespace pc
