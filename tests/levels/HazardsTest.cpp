/*
 * Drives the moving hazards of a level one frame at a time on an otherwise bare engine and
 * compares their positions and angles with expected values. The fixture marks a car as alive
 * before each test, since obstacles stand still without one, and Point makes the empty objects
 * that serve as path ends, targets and places. Some motions advance by a fixed step per frame and
 * others by elapsed time, so expectations use either frame counts or the engine's frame time.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "levels/Helicopter_movement.h"
#include "levels/M_GameManager.h"
#include "levels/ObstacleController.h"
#include "levels/PlayerPostion.h"
#include "levels/Propeller_Plane.h"
#include "levels/Ufo.h"
#include "levels/drawPath.h"
#include "platform/engine/Engine.h"

namespace pc {
namespace {

class HazardsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    M_GameManager::PlayerCarAlive = true;
    engine.Step();
  }
  // The flag is static and outlives the engine, so it is cleared to keep it from reaching the next
  // test.
  void TearDown() override { M_GameManager::PlayerCarAlive = false; }
  GameObject* Point(Vector3 p) {
    GameObject* go = GameObject::Create("Point");
    go->transform().setPosition(p);
    return go;
  }
  Engine engine;
};

TEST_F(HazardsTest, PendulumTurnsInTheFrameThatReachesItsEnd) {
  // No obstacle type is set, so this also covers the default, which is the pendulum.
  auto* o = GameObject::Create("Hang")->AddComponent<ObstacleController>();
  std::vector<int> shown;
  for (int i = 0; i < 300; ++i) {
    engine.Step();
    shown.push_back(o->zRotation);
    // Compared as a difference of angles, because a rotation of -70 may read back as 290.
    EXPECT_NEAR(Mathf::DeltaAngle(o->transform().eulerAngles().z, static_cast<float>(o->zRotation)), 0, 1e-3);
  }
  EXPECT_EQ(*std::max_element(shown.begin(), shown.end()), 69) << "70 is never shown";
  EXPECT_EQ(*std::min_element(shown.begin(), shown.end()), -70) << "-70 is";
  EXPECT_EQ(std::vector<int>(shown.begin(), shown.begin() + 3), (std::vector<int>{1, 2, 3}));
  // Index i holds frame i + 1. Index 68 shows 69; the next frame reaches 70 and turns back at
  // once, so 69 appears twice. From there 139 steps down lead to -70 at index 208.
  EXPECT_EQ(std::vector<int>(shown.begin() + 67, shown.begin() + 71), (std::vector<int>{68, 69, 69, 68}));
  // Down from 69 at frame 69 to -70 at frame 208, then up again.
  EXPECT_EQ(std::vector<int>(shown.begin() + 207, shown.begin() + 210), (std::vector<int>{-69, -70, -69}));
}

TEST_F(HazardsTest, SpringAndRammerRiseAndSinkByTheirSteps) {
  struct Case {
    obstacleType type;
    float highest;
    float firstStep;
    float fall;
  };
  // The spring's top of 2.05 equals seven rises of 0.3 less one fall of 0.05, and the rammer's
  // 0.099 equals a hundred rises of 0.001 less one fall. Both steps are thus taken in the turning
  // frame.
  const Case cases[] = {
      {obstacleType::SpringPlatform, 2.05f, 0.3f, 0.05f},
      {obstacleType::vertical, 0.099f, 0.001f, 0.001f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.type));
    GameObject* pivot = GameObject::Create("Pivot");
    pivot->transform().setPosition({5, 1, 5});
    auto* o = GameObject::Create("Mover", pivot)->AddComponent<ObstacleController>();
    o->_obstacleType = c.type;
    std::vector<float> heights;
    // The rammer needs about 200 frames to go up and down at 0.001 a frame, so 400 hold a full
    // cycle and leave samples after the top for the search below.
    for (int i = 0; i < 400; ++i) {
      engine.Step();
      heights.push_back(o->transform().localPosition().y);
    }
    EXPECT_NEAR(heights[0], c.firstStep, 1e-5);
    // The last frame at the highest height: the rammer shows its top twice, as the pendulum does.
    const float highest = *std::max_element(heights.begin(), heights.end());
    // find gives the first sample at the top, and the loop moves on to the last of an equal run.
    // Otherwise the fall measured from it would be 0 for the rammer.
    auto top = std::find(heights.begin(), heights.end(), highest);
    while (*(top + 1) == highest) ++top;
    EXPECT_NEAR(*top, c.highest, 2e-3);
    EXPECT_NEAR(*top - *(top + 1), c.fall, 1e-4) << "sinks from the top by its own step";
    EXPECT_LE(*std::min_element(heights.begin(), heights.end()), 0.0001f) << "comes back down";
    EXPECT_EQ(o->transform().position().x, 5) << "moves in its pivot's frame";
  }
}

TEST_F(HazardsTest, ObstaclesFreezeOnceNoCarIsAlive) {
  auto* hang = GameObject::Create("Hang")->AddComponent<ObstacleController>();
  auto* bar = GameObject::Create("Bar")->AddComponent<ObstacleController>();
  bar->_obstacleType = obstacleType::rotateObject;
  bar->rotateSpeed = 60;
  for (int i = 0; i < 10; ++i) engine.Step();
  EXPECT_EQ(hang->zRotation, 10);
  const float turned = bar->transform().eulerAngles().y;
  // The bar turns by degrees per second and so depends on the frame time, while the pendulum above
  // moves one degree per frame.
  EXPECT_NEAR(turned, 60 * 10 * engine.HeadlessFrameTime(), 0.01);
  M_GameManager::PlayerCarAlive = false;
  for (int i = 0; i < 10; ++i) engine.Step();
  EXPECT_EQ(hang->zRotation, 10);
  EXPECT_EQ(bar->transform().eulerAngles().y, turned);
}

TEST_F(HazardsTest, SaucerVisitsItsTargetsAndStaysAtTheLast) {
  auto* ufo = GameObject::Create("Ufo")->AddComponent<Ufo>();
  GameObject* a = Point({0, 0, 30});
  GameObject* b = Point({0, 20, 30});
  ufo->ufoTargetObj = {a, b};
  const float perFrame = Ufo::kSpeed * static_cast<float>(engine.HeadlessFrameTime());
  engine.Step();
  EXPECT_NEAR(ufo->transform().position().z, perFrame, 1e-3);
  for (int i = 0; i < 200; ++i) engine.Step();
  // n ends at the number of targets, one past the last index, which marks the route as finished.
  EXPECT_EQ(ufo->n, 2);
  EXPECT_NEAR(Vector3::Distance(ufo->transform().position(), b->transform().position()), 0, 0.5f);
  const Vector3 rest = ufo->transform().position();
  // Moving the last target after arrival shows that the saucer rests and does not keep following
  // it.
  b->transform().setPosition({50, 50, 50});
  for (int i = 0; i < 10; ++i) engine.Step();
  EXPECT_EQ(ufo->transform().position(), rest) << "after the last target it stays";
}

TEST_F(HazardsTest, JetFliesItsPathBackAndForth) {
  GameObject* host = GameObject::Create("JetPath");
  GameObject* jet = GameObject::Create("Jet");
  // The host stays inactive until its fields are filled, so that startup finds the jet and the
  // path. The position check right after activation runs before any step, so the jet must be
  // placed during activation.
  host->SetActive(false);
  auto* path = host->AddComponent<drawPath>();
  path->JetPlane = jet;
  GameObject* p0 = Point({0, 10, 0});
  GameObject* p1 = Point({0, 10, 10});
  path->movePath = {p0, p1};
  path->speedToMove = 30;
  host->SetActive(true);
  EXPECT_EQ(jet->transform().position(), p0->transform().position()) << "starts on the first point";
  std::vector<float> z;
  for (int i = 0; i < 120; ++i) {
    engine.Step();
    z.push_back(jet->transform().position().z);
  }
  EXPECT_NEAR(*std::max_element(z.begin(), z.end()), 10, 1e-3);
  EXPECT_LT(z.back(), 10) << "flies back after the last point";
  // The first 30 samples are left out because the jet starts near 0 and they would pass by
  // themselves. The margin allows for a turn between frames: at speed 30, a 1/60 s frame covers
  // 0.5.
  EXPECT_LT(*std::min_element(z.begin() + 30, z.end()), 0.6f) << "and reaches the first again";
}

TEST_F(HazardsTest, HelicopterReachesTheEndIn3SecondsThenFliesBack) {
  GameObject* heli = GameObject::Create("Heli");
  heli->SetActive(false);
  auto* h = heli->AddComponent<Helicopter_movement>();
  h->movePath = {Point({0, 0, 0}), Point({0, 0, 30})};
  heli->SetActive(true);
  const double dt = engine.HeadlessFrameTime();
  auto run = [&](double seconds) {
    for (int i = 0; i < static_cast<int>(seconds / dt); ++i) engine.Step();
  };
  // The runs add up. The first look is at 2.9 s, the second at 3.2 s, just past the arrival at 3.1
  // s, and the third at 6.3 s, just past the return at 6.2 s.
  run(0.1 + 3.0 - 0.2);
  EXPECT_LT(heli->transform().position().z, 29.5f) << "still on its way";
  run(0.3);
  EXPECT_NEAR(heli->transform().position().z, 30, 1e-3) << "at the end after 0.1 s and 3 s";
  run(0.1 + 3.0);
  EXPECT_NEAR(heli->transform().position().z, 0, 1e-3) << "back at the start over the reversed path";
}

TEST_F(HazardsTest, PlacementsAreUsedInOrderOnce) {
  auto* places = GameObject::Create("Places")->AddComponent<PlayerPostion>();
  places->array = {Point({1, 0, 0}), Point({2, 0, 0})};
  GameObject* man = GameObject::Create("Man");
  // Two places but three calls: the third entry meets a counter of 2 and takes the branch that
  // expects no move. Parking the man at 9, 9, 9 first makes a missing move visible.
  const Vector3 expected[] = {{1, 0, 0}, {2, 0, 0}, {2, 0, 0}};
  for (const Vector3& e : expected) {
    man->transform().setPosition({9, 9, 9});
    if (e.x == 2 && places->counter == 2) {
      PlayerPostion::addCharHere(man->transform());
      EXPECT_EQ(man->transform().position(), Vector3(9, 9, 9)) << "every place used: not moved";
      continue;
    }
    PlayerPostion::addCharHere(man->transform());
    EXPECT_EQ(man->transform().position(), e);
  }
  EXPECT_EQ(places->counter, 2);
}

TEST_F(HazardsTest, PropellerTurnsItsDegreesEveryFrame) {
  auto* p = GameObject::Create("Prop")->AddComponent<Propeller_Plane>();
  // Here duration acts as degrees per frame, whatever the frame time, so 5 frames of 7 give 35.
  p->duration = 7;
  for (int i = 0; i < 5; ++i) engine.Step();
  EXPECT_NEAR(p->transform().localEulerAngles().y, 35, 1e-3);
}

}  // namespace
}  // namespace pc
