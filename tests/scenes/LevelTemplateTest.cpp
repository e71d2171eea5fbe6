// A level's template built from its file: a road of pieces becomes colliders a
// car drives on (the deck, the kicker's slope), with no road over its gap and a
// fail zone down in the gap's chasm.
#include "scenes/LevelTemplate.h"

#include <gtest/gtest.h>

#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Prefab.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"

namespace pc {
namespace {

const char* kRoadLevel = R"({
  "timeLimit": 60,
  "start": {"position": [0, 0.6, 3], "lookAt": [0, 0.6, 60]},
  "road": {"width": 12, "pieces": [
    {"straight": 30}, {"ramp": 10, "rise": 2}, {"gap": 20}, {"straight": 40}]},
  "finish": {"position": [0, 2, 90], "size": [12, 6, 4]},
  "autopilot": [[0, 0.5, 10], [0, 0.5, 110]]
})";

struct LevelTemplateTest : ::testing::Test {
  Engine engine;
  void Build(const char* text) {
    std::string error;
    auto level = LevelTable::Parse(text, "road.json", 1, error);
    ASSERT_TRUE(level) << error;
    Instantiate(MakeLevelTemplate(*level));
    engine.Step(1.0 / 60);
  }
  // What a ray straight down from high above (x, z) meets first.
  std::string Under(float x, float z, float& y, bool triggers = false) {
    RaycastHit hit;
    if (!PhysicsWorld::Get().Raycast({x, 50, z}, {0, -1, 0}, 200, hit, triggers)) return "nothing";
    y = hit.point.y;
    return hit.collider->gameObject()->name();
  }
};

TEST_F(LevelTemplateTest, ARoadOfPiecesIsSolidWhereItIsAndOpenOverItsGap) {
  Build(kRoadLevel);
  float y = 0;
  for (float z : {1.0f, 15.0f, 29.0f, 61.0f, 99.0f}) {
    SCOPED_TRACE("z " + std::to_string(z));
    EXPECT_EQ(Under(0, z, y), "Road");
    EXPECT_NEAR(y, 0, 1e-3f);
    EXPECT_EQ(Under(5.5f, z, y), "Road") << "the road is narrower than its width";
  }
  EXPECT_EQ(Under(0, 39.5f, y), "Ramp");
  EXPECT_NEAR(y, 2 * 0.95f * 0.95f, 0.02f) << "the kicker does not rise ever steeper to its lip";
  EXPECT_NE(Under(0, 45, y), "Road") << "road over the gap";
  EXPECT_LT(y, -10) << "no chasm under the gap";
  EXPECT_EQ(Under(0, 45, y, true), "FailVolume");
}

}  // namespace
}  // namespace pc
