// Scenery by theme: the same course and seed give the same things in the same
// places, each theme its own kinds, none on a road (the course's or another
// that passes near), over the level's water or off the ground.

#include "scenes/SceneryBuilder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

namespace pc {
namespace {

using Kind = SceneryItem::Kind;

struct SceneryBuilderTest : ::testing::Test {
  // A road north 400 m, and a second road crossing it east to west at z = 200.
  std::vector<GroundStrip> strips;
  std::vector<LevelBox> water;
  TerrainGrid ground;
  SceneryBuilderTest() {
    LevelRoad north;
    north.pieces.push_back({});
    north.pieces.back().kind = LevelRoadPiece::Kind::Straight;
    north.pieces.back().length = 400;
    north.pieces.back().width = 12;
    strips = TrackBuilder::Lay(north).strips;
    LevelRoad east = north;
    east.start = {-200, 0, 200};
    east.heading = 90;
    for (const GroundStrip& s : TrackBuilder::Lay(east).strips) strips.push_back(s);
    LevelBox pond;
    pond.position = {40, 0, 300};
    pond.size = {30, 2, 30};
    water.push_back(pond);
    ground = TerrainBuilder::Build(strips, water, LevelTerrain{}, 3);
  }
  static bool OnARoad(const std::vector<GroundStrip>& roads, Vector3 p, float clear) {
    for (const GroundStrip& s : roads) {
      const Vector3 a = s.a.centre, d = s.b.centre - s.a.centre;
      const float len = d.x * d.x + d.z * d.z;
      const float t = len > 0 ? std::clamp(((p.x - a.x) * d.x + (p.z - a.z) * d.z) / len, 0.0f, 1.0f) : 0;
      const float ex = a.x + d.x * t - p.x, ez = a.z + d.z * t - p.z;
      if (std::sqrt(ex * ex + ez * ez) < s.a.halfWidth + clear) return true;
    }
    return false;
  }
};

TEST_F(SceneryBuilderTest, EachThemeItsOwnThingsBesideTheRoadsAndTheSameEveryTime) {
  std::set<std::set<Kind>> themes;
  for (const char* theme : {"countryside", "forest", "city", "docks", "desert", "canyon"}) {
    SCOPED_TRACE(theme);
    const auto items = SceneryBuilder::Place(strips, water, ground, theme, 7);
    ASSERT_GT(items.size(), 20u) << "a bare course";
    std::set<Kind> kinds;
    for (const SceneryItem& item : items) {
      kinds.insert(item.kind);
      EXPECT_FALSE(OnARoad(strips, item.position, 0.5f)) << "on a road at " << item.position.x << ", " << item.position.z;
      EXPECT_FALSE(std::abs(item.position.x - 40) < 15 && std::abs(item.position.z - 300) < 15) << "in the pond";
      EXPECT_NEAR(item.position.y, SceneryBuilder::GroundAt(ground, item.position.x, item.position.z), 1e-4)
          << "not standing on the ground";
    }
    themes.insert(kinds);
    const auto again = SceneryBuilder::Place(strips, water, ground, theme, 7);
    ASSERT_EQ(again.size(), items.size());
    for (size_t i = 0; i < items.size(); ++i) EXPECT_EQ(again[i].position, items[i].position);
  }
  EXPECT_EQ(themes.size(), 6u) << "two themes set out the same kinds";
  const auto docks = SceneryBuilder::Place(strips, water, ground, "docks", 7);
  EXPECT_TRUE(std::any_of(docks.begin(), docks.end(), [](const SceneryItem& i) { return i.kind == Kind::Container; }));
}

}  // namespace
}  // namespace pc
