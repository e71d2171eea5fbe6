#pragma once
// The ramp levels as data: one JSON file a level, content/levels/levelN.json,
// N counted from 1. A file that cannot be read or breaks the schema leaves
// its level empty with an error that names the file and the field, so the
// other levels still load.

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/Math.h"

namespace pc {

// A placed box: track piece, zone or volume. Size is the full extent.
struct LevelBox {
  std::string name;
  Vector3 position;
  Vector3 size{1, 1, 1};
  Vector3 rotation;  // Euler degrees
};

struct LevelPiece {
  enum class Kind { Box, Ramp };  // a ramp is a wedge rising towards its local +z
  Kind kind = Kind::Box;
  LevelBox box;
};

// A road laid piece after piece: each piece starts where the one before ended,
// with its heading, height, bank and width, so that moving or changing one
// piece moves everything after it.
struct LevelRoadPiece {
  enum class Kind { Straight, Left, Right, Ramp, Gap };
  enum class Below { Ground, Chasm, Water };
  Kind kind = Kind::Straight;
  float length = 0;  // straight, ramp, gap: metres along the centre line
  float angle = 0;   // left, right: degrees turned
  float radius = 0;  // left, right: from the turn's centre to the road's centre line
  float climb = 0;   // metres gained over the piece, smoothly (negative: a drop)
  float bank = 0;    // degrees at the piece's end (positive: the right edge lower)
  float width = 0;   // metres at the piece's end
  float rise = 0;    // ramp: height of its lip above the road under it
  Below below = Below::Ground;
  float depth = 0;  // chasm, water: how far below the road its floor or surface lies
  bool barrierLeft = false, barrierRight = false;
};

struct LevelRoad {
  Vector3 start;      // the middle of the road's first edge, on its surface
  float heading = 0;  // degrees from +z towards +x
  float width = 12;
  float bank = 0;
  std::vector<LevelRoadPiece> pieces;
};

// The ground that surrounds the course.
struct LevelTerrain {
  float margin = 100;  // metres of ground beyond the course on every side
  float hills = 3;     // how high the rolling ground rises away from the road
  std::string color;   // "#rrggbb"; empty: the game's grass
};

struct LevelGlassTarget {
  LevelBox holder;  // the zone that breaks the glass when the car enters it
  int columns = 3;  // pieces across and up the pane
  int rows = 3;
};

struct LevelLaunch {
  LevelBox object;  // the launch object
  LevelBox stop;    // the zone at the landing that ends the launch push
};

struct LevelHazard {
  enum class Kind { Hang, Vertical, RotateObject, SpringPlatform, Ufo, Helicopter, Jet, Propeller };
  Kind kind = Kind::Hang;
  Vector3 position;
  Vector3 size{1, 1, 1};
  float rotateSpeed = 90;          // rotateObject: degrees per second
  float speed = 20;                // jet: units per second
  float duration = 5;              // propeller: degrees per frame
  std::vector<Vector3> path;       // ufo targets, helicopter and jet paths
};

// The look a level is dressed in: its scenery and palette.
inline constexpr std::array<std::string_view, 8> kLevelThemes{"harbour", "countryside", "city",  "desert",
                                                              "docks",   "forest",      "canyon", "night"};

struct LevelData {
  int number = 0;
  std::string name;
  std::string theme = "countryside";  // one of kLevelThemes
  int timeLimit = 60;  // whole seconds
  Vector3 startPosition;
  Vector3 startLookAt{0, 0, 1};
  std::vector<LevelPiece> track;
  std::optional<LevelRoad> road;
  LevelTerrain terrain;
  std::vector<LevelBox> savePoints;
  std::vector<Vector3> stars;
  std::optional<LevelGlassTarget> glassTarget;
  std::optional<LevelLaunch> launch;
  std::optional<LevelBox> shareTarget;  // the target marker with its floating buttons
  std::vector<LevelHazard> hazards;
  std::vector<Vector3> bystanders;
  std::vector<Vector3> placements;  // where knocked-over bystanders come back
  std::vector<LevelBox> water;
  std::vector<LevelBox> groundZones;
  LevelBox finish;
  std::vector<LevelBox> failVolumes;
  float par = 0;                   // seconds the autopilot's drive takes; 0: not measured
  std::vector<Vector3> autopilot;  // waypoints from the start to the finish; a road gives its own line
};

const char* ToString(LevelHazard::Kind kind);

class LevelTable {
 public:
  // Content files are small; anything larger is refused unread.
  static constexpr std::uintmax_t kMaxFileBytes = 1 << 20;

  // Every levelN.json from N = 1 up to the first number without a file. Logs
  // one error line for each file that does not load.
  static LevelTable Load(const std::filesystem::path& contentDir);
  // The number of levels shipped, counting files only (as the level page does).
  static int CountFiles(const std::filesystem::path& contentDir);
  static std::filesystem::path FileOf(const std::filesystem::path& contentDir, int number);

  static std::optional<LevelData> LoadFile(const std::filesystem::path& file, int number, std::string& error);
  // `source` names the text in errors ("level3.json").
  static std::optional<LevelData> Parse(std::string_view text, std::string_view source, int number,
                                        std::string& error);

  int count() const { return static_cast<int>(m_levels.size()); }
  // Null for a number outside 1..count() or a file that did not load.
  const LevelData* level(int number) const;
  // The level with the longest drive, its autopilot's way from the start to the finish; 1 when none loaded.
  int LongestDrive() const;
  // Why level `number` did not load; empty when it did.
  std::string error(int number) const;

 private:
  struct Slot {
    std::optional<LevelData> data;
    std::string error;
  };
  std::vector<Slot> m_levels;
};

}  // namespace pc
