#pragma once
// A level's course as geometry: the road laid out from its pieces, the meshes
// its surface, ramps and barriers are drawn and collided as, the zones under
// its chasms and water, and the strips of course the ground is shaped around
// (the road's or the track boxes'). The same level always gives the very same
// geometry.

#include <string>
#include <vector>

#include "platform/engine/Math.h"
#include "scenes/LevelTable.h"

namespace pc {

// A cross-section of the road, on its surface.
struct RoadSection {
  Vector3 centre;
  float heading = 0;  // radians from +z towards +x
  float bank = 0;     // radians; positive: the right edge lower
  float halfWidth = 6;
  float distance = 0;  // along the centre line from the road's start

  Vector3 forward() const;
  // Across the surface from the middle to the right edge, banked with it.
  Vector3 across() const;
  Vector3 up() const;
  // A point of the edge: -1 the left, 1 the right.
  Vector3 Edge(float side) const { return centre + across() * (halfWidth * side); }
};

// The sections of one piece, from where it starts to where it ends.
struct RoadStretch {
  LevelRoadPiece piece;
  std::vector<RoadSection> sections;
};

struct CourseMesh {
  std::string name;  // what the object is called (its look comes from it)
  std::vector<Vector3> vertices;
  std::vector<int> triangles;
};

// A strip of course between two sections, for the ground to fit: it lies under
// and beside a road, runs on at the line of a gap over open ground, or drops
// into a chasm or under water across `span` around the line.
struct GroundStrip {
  RoadSection a, b;
  bool road = true;  // a surface the ground stays under
  LevelRoadPiece::Below below = LevelRoadPiece::Below::Ground;
  float depth = 0;  // chasm: its floor below the line; water: its surface below the line
  float span = 0;   // chasm, water: how wide across the line
};

// A point of the line a driver follows along the road's middle, with the least
// speed the course asks for there: the run-up to a gap, fast enough to clear it.
struct DrivingPoint {
  Vector3 at;
  float leastSpeed = 0;  // m/s; 0 where any speed will do
};

struct Track {
  std::vector<RoadStretch> stretches;
  RoadSection end;                    // where the last piece ends
  std::vector<CourseMesh> meshes;     // the road in pieces of about kChunkLength, ramps, barriers
  std::vector<LevelBox> water;        // under the pieces over water
  std::vector<LevelBox> failVolumes;  // the floors of the chasms
  std::vector<GroundStrip> strips;
};

class TrackBuilder {
 public:
  static constexpr float kChunkLength = 60;  // metres of road a mesh holds at most
  static constexpr float kDeckDepth = 1;     // from the road's surface to its underside
  static constexpr float kChasmReach = 30;   // how far a chasm or water reaches past each edge

  // Lays the pieces end to end and builds what they are made of.
  static Track Lay(const LevelRoad& road);
  // The strips of the old tracks' boxes (ramps ride on them and add none).
  static std::vector<GroundStrip> StripsOf(const std::vector<LevelPiece>& track);
  // The road's middle from its start to its end, a point every `step` metres or closer.
  static std::vector<DrivingPoint> DrivingLine(const Track& track, float step = 2);
  // The speed at a lip of `lift` above the road that carries a car `length`
  // metres on to land `drop` lower, leaving at `angle` radians up.
  static float JumpSpeed(float length, float drop, float angle);
  // The section `t` (0..1) of the way along a piece that starts at `from`.
  static RoadSection Along(const RoadSection& from, const LevelRoadPiece& piece, float t);
};

}  // namespace pc
