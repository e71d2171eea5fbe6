#pragma once
// Scenery beside a level's road by its theme: trees, pines, buildings, fences,
// lamp posts, cones, containers, cacti and rocks, placed from the course and a
// seed (the same level always the same), on the ground and never on a road or
// over the level's water, merged into one mesh for each square of ground so the
// window draws a handful of meshes, coarser far off. It is decoration: no colliders, so the
// grass beside the road stays the open ground a car drives back from.

#include <string>
#include <vector>

#include "platform/engine/Math.h"
#include "scenes/LevelTable.h"
#include "scenes/TerrainBuilder.h"
#include "scenes/TrackBuilder.h"

namespace pc {

class GameObject;

struct SceneryItem {
  enum class Kind { Tree, Pine, Building, Fence, Lamp, Cone, Container, Cactus, Rock };
  Kind kind = Kind::Tree;
  Vector3 position;  // its foot, on the ground
  float heading = 0;  // degrees about y
  float scale = 1;
  int variant = 0;  // colour and shape pick
};

class SceneryBuilder {
 public:
  static constexpr float kChunkLength = 150;  // the side of a square of ground whose scenery is one mesh
  static constexpr float kClearance = 4;      // from any road's edge to the nearest scenery
  // A chunk is drawn whole up to kNearDistance from the camera, coarse up to kFarDistance, then not.
  static constexpr float kNearDistance = 30, kFarDistance = 200;

  // Where the theme's things stand along the strips of the course.
  static std::vector<SceneryItem> Place(const std::vector<GroundStrip>& strips, const std::vector<LevelBox>& water,
                                        const TerrainGrid& ground, const std::string& theme, unsigned seed);
  // The items as meshes under `parent`, one for each square of kChunkLength they stand in.
  static void Build(GameObject& parent, const std::vector<SceneryItem>& items);
  // The ground's height at (x, z), between its grid points.
  static float GroundAt(const TerrainGrid& g, float x, float z);
};

}  // namespace pc
