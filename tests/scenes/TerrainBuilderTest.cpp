// The ground shaped around a course: under the road below its surface, beside
// it just below its edge (banked edges too), rising into hills and a rim away
// from it, under the level's water and down into the chasms the course has.
#include "scenes/TerrainBuilder.h"

#include <gtest/gtest.h>

#include <cmath>

namespace pc {
namespace {

using Below = LevelRoadPiece::Below;

// A road 12 m wide along +z from z0 to z1, its surface at y, banked `bank` degrees.
GroundStrip Strip(float z0, float z1, float y = 0, float bank = 0) {
  GroundStrip g;
  g.a.centre = {0, y, z0};
  g.b.centre = {0, y, z1};
  g.a.halfWidth = g.b.halfWidth = 6;
  g.a.bank = g.b.bank = bank * 0.0174532925f;
  return g;
}

// The ground's height at a point of its grid.
float At(const TerrainGrid& g, float x, float z) {
  const int i = static_cast<int>(std::lround((x - g.x0) / g.spacing));
  const int j = static_cast<int>(std::lround((z - g.z0) / g.spacing));
  EXPECT_TRUE(i >= 0 && i < g.columns && j >= 0 && j < g.rows) << x << ", " << z << " is off the grid";
  return g.At(std::clamp(i, 0, g.columns - 1), std::clamp(j, 0, g.rows - 1));
}

TEST(TerrainBuilderTest, GroundLiesUnderAndBesideTheRoadAndRisesAwayFromIt) {
  const TerrainGrid g = TerrainBuilder::Build({Strip(0, 200)}, {}, LevelTerrain{}, 1);
  EXPECT_LE(g.x0, -106);
  EXPECT_GE(g.xEnd(), 106);
  EXPECT_LE(g.z0, -100);
  EXPECT_GE(g.zEnd(), 300);
  EXPECT_EQ(g.heights.size(), static_cast<size_t>(g.columns) * static_cast<size_t>(g.rows));
  for (float z : {0.0f, 100.0f, 200.0f}) {
    SCOPED_TRACE("z " + std::to_string(z));
    EXPECT_NEAR(At(g, 0, z), -TerrainBuilder::kUnderRoad, 1e-4f);
    EXPECT_NEAR(At(g, 4, z), -TerrainBuilder::kUnderRoad, 1e-4f);
    for (float x : {-10.0f, -8.0f, 8.0f, 10.0f}) EXPECT_NEAR(At(g, x, z), -TerrainBuilder::kShoulderDrop, 1e-4f);
  }
  // Past the road's end the ground runs on at its height.
  EXPECT_NEAR(At(g, 0, 204), -TerrainBuilder::kShoulderDrop, 1e-4f);
  EXPECT_GT(At(g, 90, 100), 8) << "no valley side far from the road";
  EXPECT_GT(At(g, -90, 100), 8);
  EXPECT_GE(g.At(0, g.rows / 2), TerrainBuilder::kRimHeight) << "no rim at the edge";
  EXPECT_GE(g.At(g.columns / 2, g.rows - 1), TerrainBuilder::kRimHeight);
  EXPECT_FLOAT_EQ(g.highest, *std::max_element(g.heights.begin(), g.heights.end()));
}

TEST(TerrainBuilderTest, BesideABankedRoadTheGroundFollowsEachEdge) {
  const TerrainGrid g = TerrainBuilder::Build({Strip(0, 100, 5, 10)}, {}, LevelTerrain{}, 1);
  const float drop = 6 * std::sin(10 * 0.0174532925f);
  EXPECT_NEAR(At(g, 8, 50), 5 - drop - TerrainBuilder::kShoulderDrop, 1e-3f);
  EXPECT_NEAR(At(g, -8, 50), 5 + drop - TerrainBuilder::kShoulderDrop, 1e-3f);
  EXPECT_LT(At(g, 4, 50), 5 - 4 * std::tan(10 * 0.0174532925f)) << "the ground shows through the banked road";
}

TEST(TerrainBuilderTest, TheLevelsWaterAndTheCoursesChasmsGoDown) {
  LevelBox pool;
  pool.position = {-20, -2, 100};
  pool.size = {20, 2, 40};
  GroundStrip chasm = Strip(200, 220);
  chasm.road = false;
  chasm.below = Below::Chasm;
  chasm.depth = 12;
  chasm.span = 70;
  const TerrainGrid g = TerrainBuilder::Build({Strip(0, 200), chasm, Strip(220, 300)}, {pool}, LevelTerrain{}, 1);
  EXPECT_LE(At(g, -20, 100), -1 - TerrainBuilder::kUnderWater);
  EXPECT_LE(At(g, -12, 82), -1 - TerrainBuilder::kUnderWater);
  EXPECT_GT(At(g, -20, 124), -1) << "the ground beyond the water went down too";
  for (float x : {0.0f, 30.0f, -34.0f}) EXPECT_NEAR(At(g, x, 210), -12, 1e-4f);
  EXPECT_GT(At(g, 40, 210), -1) << "the chasm is wider than its span";
  EXPECT_NEAR(At(g, 0, 196), -TerrainBuilder::kUnderRoad, 1e-4f) << "the road before the chasm lost its ground";
  EXPECT_FLOAT_EQ(g.lowest, -12);
}

TEST(TerrainBuilderTest, TheSameCourseGivesTheSameGroundAndTheSeedOnlyItsHills) {
  const std::vector<GroundStrip> course{Strip(0, 150)};
  const TerrainGrid a = TerrainBuilder::Build(course, {}, LevelTerrain{}, 7);
  const TerrainGrid b = TerrainBuilder::Build(course, {}, LevelTerrain{}, 7);
  const TerrainGrid c = TerrainBuilder::Build(course, {}, LevelTerrain{}, 8);
  EXPECT_EQ(a.heights, b.heights);
  EXPECT_NE(a.heights, c.heights);
  EXPECT_EQ(At(a, 8, 75), At(c, 8, 75));
  LevelTerrain flat;
  flat.hills = 0;
  const TerrainGrid plain = TerrainBuilder::Build(course, {}, flat, 7);
  EXPECT_NEAR(At(plain, 60, 75), -TerrainBuilder::kShoulderDrop, 0.2f) << "no hills asked for, yet the ground rose";
}

}  // namespace
}  // namespace pc
