#pragma once
// The ground around a level's course, as a grid of heights: just below the
// road beside it (a car that leaves the road drives on and can climb back),
// rolling away from it into hills and valley sides, rising steeply at the
// grid's edge; dropped into the chasms and under the water the level places.
// The same course always gives the same ground.

#include <vector>

#include "scenes/LevelTable.h"
#include "scenes/TrackBuilder.h"

namespace pc {

struct TerrainGrid {
  float x0 = 0, z0 = 0;  // the world's x and z of point (0, 0)
  float spacing = 2;
  int columns = 0, rows = 0;
  std::vector<float> heights;  // row after row along +z, each along +x
  float lowest = 0, highest = 0;

  float At(int i, int j) const {
    return heights[static_cast<size_t>(j) * static_cast<size_t>(columns) + static_cast<size_t>(i)];
  }
  float xEnd() const { return x0 + static_cast<float>(columns - 1) * spacing; }
  float zEnd() const { return z0 + static_cast<float>(rows - 1) * spacing; }
};

class TerrainBuilder {
 public:
  static constexpr float kSpacing = 2;           // metres between points, unless the course is huge
  static constexpr float kShoulderDrop = 0.15f;  // the grass beside a road lies this far below its edge
  static constexpr float kUnderRoad = 0.15f;     // and as far below its surface underneath it
  static constexpr float kUnderWater = 1.2f;     // under a level's water, at least this far below its surface
  static constexpr float kRimWidth = 16;         // the last metres before the edge rise as a wall
  static constexpr float kRimHeight = 30;

  // `water` are the level's own water zones; `seed` picks the hills.
  static TerrainGrid Build(const std::vector<GroundStrip>& strips, const std::vector<LevelBox>& water,
                           const LevelTerrain& options, unsigned seed);
};

}  // namespace pc
