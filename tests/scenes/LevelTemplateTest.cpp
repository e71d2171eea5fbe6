// A level's template built from its file: a road of pieces becomes colliders a
// car drives on (the deck, the kicker's slope), with no road over its gap and a
// fail zone down in the gap's chasm; its glass target breaks into shards.
#include "scenes/LevelTemplate.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Prefab.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"
#include "platform/physics/Rigidbody.h"
#include "platform/view/WorldCollector.h"
#include "platform/view/WorldView.h"
#include "levels/MissionController.h"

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
  GameObject* root = nullptr;
  void Build(const char* text) {
    std::string error;
    auto level = LevelTable::Parse(text, "road.json", 1, error);
    ASSERT_TRUE(level) << error;
    root = Instantiate(MakeLevelTemplate(*level));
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

// The glass target stands beside a road; broken, its shards fall and come to rest on the
// ground around it, and the window is given them to draw seen through.
TEST_F(LevelTemplateTest, TheBrokenGlassFallsToPiecesThatComeToRestOnTheGround) {
  Build(R"({
    "timeLimit": 60,
    "start": {"position": [0, 0.6, 3], "lookAt": [0, 0.6, 60]},
    "road": {"width": 12, "pieces": [{"straight": 80}]},
    "glassTarget": {"holder": {"name": "holder", "position": [0, 2, 40], "size": [12, 4, 2]}, "columns": 3, "rows": 2},
    "finish": {"position": [0, 2, 75], "size": [12, 6, 4]},
    "autopilot": [[0, 0.5, 10], [0, 0.5, 70]]
  })");
  ASSERT_NE(root->transform().Find("GlassTarget"), nullptr);
  GameObject* pane = root->transform().Find("GlassTarget")->gameObject();
  std::vector<GameObject*> pieces;
  for (Transform* t : pane->transform().children()) pieces.push_back(t->gameObject());
  ASSERT_GT(pieces.size(), 6u) << "the pane is more pieces than its metres";
  WorldScene scene;
  CollectWorld(engine, scene);
  int seenThrough = 0;
  for (const WorldShape& s : scene.shapes) seenThrough += s.alpha < 1 ? 1 : 0;
  EXPECT_EQ(seenThrough, static_cast<int>(pieces.size())) << "every shard is drawn as glass, nothing else is";

  root->GetComponent<MissionController>()->breakGlassTarget();
  // Steps of the physics (no clock): until every shard lies still, for 20 s of game time at most.
  auto still = [&] {
    for (GameObject* p : pieces) {
      if (p->GetComponent<Rigidbody>()->velocity().magnitude() > 0.02f) return false;
    }
    return true;
  };
  int steps = 0;
  for (int calm = 0; calm < 30 && steps < 1200; ++steps) {
    engine.Step(1.0 / 60);
    calm = still() ? calm + 1 : 0;
  }
  EXPECT_LT(steps, 1200) << "the shards never came to rest";
  std::vector<Vector3> rest;
  for (GameObject* p : pieces) rest.push_back(p->transform().position());
  for (GameObject* p : pieces) p->SetActive(false);
  root->transform().Find("GlassFloor")->gameObject()->SetActive(false);
  engine.Step(1.0 / 60);
  for (size_t i = 0; i < rest.size(); ++i) {
    SCOPED_TRACE("shard " + std::to_string(i));
    float ground = 0;
    EXPECT_EQ(Under(rest[i].x, rest[i].z, ground), "Terrain");
    EXPECT_GT(rest[i].y, ground - 0.05f) << "fell into the ground";
    EXPECT_LT(rest[i].y, ground + 1.0f) << "still up in the air (a shard may lie on another)";
  }
}

}  // namespace
}  // namespace pc
