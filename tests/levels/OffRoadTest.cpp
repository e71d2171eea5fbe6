// Ground everywhere the car can reach: in every shipped level the car set down
// off the road, on either side at places along the course, stands on the grass
// and drives back onto the road; on the grass it pulls away slower and rolls
// to rest sooner, at every quality; driven off
// into a level's water it still fails by the water.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "LevelTestSupport.h"
#include "app/LevelAutopilot.h"
#include "levels/M_GameManager.h"
#include "levels/MissionController.h"
#include "levels/PreLevelFail.h"
#include "platform/engine/GameObject.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"
#include "platform/physics/Rigidbody.h"
#include "platform/vehicle/VehicleController.h"
#include "scenes/LevelTable.h"
#include "scenes/TrackBuilder.h"
#include "services/AwaitedFields.h"
#include "services/Firebase_Manager_kx.h"

namespace pc {
namespace {

namespace fs = std::filesystem;

struct Level {
  Engine engine{testing::ShippedContent()};
  VehicleController* car = nullptr;

  float drag = 0;

  explicit Level(int n) {
    testing::OpenLevelFromMenu(engine, n);
    for (int i = 0; i < 600 && !(car && car->isActiveAndEnabled()); ++i) {
      engine.Step();
      car = VehicleController::Player();
    }
    if (car) drag = car->GetComponent<Rigidbody>()->drag;
  }
  // Steps a frame with the driver's inputs, and keeps the countdown from ending the level.
  void Drive(float gas, float steer) {
    if (MissionController* m = MissionController::max.get()) m->missionValue = 999;
    car->gasInput = gas;
    car->steerInput = steer;
    car->brakeInput = 0;
    engine.Step();
  }
  // What lies under a point: the first collider a ray down from `above` it meets.
  static const Collider* Under(Vector3 at, float& y, bool triggers = false, float above = 60) {
    RaycastHit hit;
    if (!PhysicsWorld::Get().Raycast({at.x, at.y + above, at.z}, {0, -1, 0}, 400, hit, triggers)) return nullptr;
    y = hit.point.y;
    return hit.collider;
  }
  // Under the car's body, which a ray from above would meet first.
  const Collider* UnderCar(float& y) const { return Under(car->transform().position(), y, false, -0.3f); }
  static bool OnGrass(Vector3 at) {
    float y;
    const Collider* c = Under(at, y);
    return c && dynamic_cast<const TerrainCollider*>(c);
  }
  // Sets the car down at rest a little above the ground at `at`, facing `heading` (radians from +z).
  void SetDown(Vector3 at, float heading) {
    float y = 0;
    Under(at, y);
    car->transform().setPosition({at.x, y + 1.2f, at.z});
    car->transform().setRotation(Quaternion::Euler({0, heading * 57.29578f, 0}));
    auto* body = car->GetComponent<Rigidbody>();
    body->setVelocity({});
    body->setAngularVelocity({});
    // As it was when the level began: a landing zone the car crossed before slows it down.
    body->drag = drag;
  }
  // An outcome, or the pre-fail page that a fall or the water opens before it.
  bool Ended() {
    const M_GameManager* gm = M_GameManager::max.get();
    const bool preFail = gm && gm->preLevel && gm->preLevel->gameObject()->activeInHierarchy();
    return preFail || !testing::EventsOf(engine, "outcome").empty();
  }
};

// A point `t` (0..1) of the way along the road's middle, and the path's heading there.
Vector3 Along(const std::vector<Vector3>& path, float t, float& heading) {
  float total = 0;
  for (size_t i = 1; i < path.size(); ++i) total += Vector3::Distance(path[i - 1], path[i]);
  float left = total * t;
  for (size_t i = 1; i < path.size(); ++i) {
    const float step = Vector3::Distance(path[i - 1], path[i]);
    if (left <= step || i + 1 == path.size()) {
      const Vector3 d = path[i] - path[i - 1];
      heading = std::atan2(d.x, d.z);
      return Vector3::Lerp(path[i - 1], path[i], step > 0 ? left / step : 0);
    }
    left -= step;
  }
  heading = 0;
  return path.front();
}

// Whether the level's water or a chasm's floor lies under the car set down
// at `at`, or near enough to slide into.
bool Hazard(Vector3 at) {
  for (float dx : {-6.0f, 0.0f, 6.0f}) {
    for (float dz : {-6.0f, 0.0f, 6.0f}) {
      float y;
      const Collider* c = Level::Under(at + Vector3{dx, 0, dz}, y, true);
      if (!c || !c->isTrigger) continue;
      const std::string& name = c->gameObject()->name();
      if (name.find("water") != std::string::npos || name == "FailVolume") return true;
    }
  }
  return false;
}

TEST(OffRoadTest, EveryLevelHasGroundBesideItsRoadThatTheCarDrivesBackFrom) {
  const fs::path content = fs::path(PC_SOURCE_DIR) / "content";
  const LevelTable table = LevelTable::Load(content);
  ASSERT_GE(table.count(), 10);
  for (int n = 1; n <= table.count(); ++n) {
    SCOPED_TRACE("level " + std::to_string(n));
    Level level(n);
    ASSERT_NE(level.car, nullptr);
    ASSERT_TRUE(table.level(n)->road);
    std::vector<Vector3> line;
    for (const DrivingPoint& p : TrackBuilder::DrivingLine(TrackBuilder::Lay(*table.level(n)->road))) line.push_back(p.at);
    int dry = 0;
    for (float t : {0.15f, 0.35f, 0.55f, 0.75f}) {
      // Near the road, and out where the ground rolls.
      const float further = t == 0.35f || t == 0.75f ? 30.0f : 10.0f;
      for (float side : {-1.0f, 1.0f}) {
        float heading = 0;
        const Vector3 on = Along(line, t, heading);
        // Driving back there would finish the level.
        const LevelBox& finish = table.level(n)->finish;
        if (std::hypot(on.x - finish.position.x, on.z - finish.position.z) < 60) continue;
        const Vector3 across{std::cos(heading) * side, 0, -std::sin(heading) * side};
        // Out across the road until the ground under it is grass, then on.
        float out = 0;
        while (out < 80 && !Level::OnGrass(on + across * out)) out += 0.5f;
        ASSERT_LT(out, 80) << "no ground within 80 m of the road at " << t << " to the " << side;
        const Vector3 spot = on + across * (out + further);
        if (Hazard(spot)) continue;  // the level's water (its own test below) and chasms
        ++dry;
        SCOPED_TRACE("off the road at " + std::to_string(spot.x) + ", " + std::to_string(spot.z));
        level.SetDown(spot, heading - side * 1.5707963f);
        for (int i = 0; i < 90; ++i) level.Drive(0, 0);
        float ground = 0;
        ASSERT_TRUE(dynamic_cast<const TerrainCollider*>(level.UnderCar(ground)));
        EXPECT_LT(level.car->transform().position().y - ground, 1.5f) << "the car does not stand on the ground";
        for (int w = 0; w < VehicleController::kWheels; ++w) EXPECT_TRUE(level.car->WheelGrounded(w)) << "wheel " << w;
        // Back towards the road's middle.
        bool back = false;
        for (int i = 0; i < 60 * 15 && !back; ++i) {
          const Vector3 to = on - level.car->transform().position();
          const Vector3 f = level.car->transform().forward();
          float off = std::atan2(to.x, to.z) - std::atan2(f.x, f.z);
          off = std::atan2(std::sin(off), std::cos(off));
          level.Drive(level.car->speed() < 8 ? 1.0f : 0.0f, std::clamp(off * 2, -1.0f, 1.0f));
          float y = 0;
          const Collider* under = level.UnderCar(y);
          back = under && !dynamic_cast<const TerrainCollider*>(under) && level.car->WheelGrounded(0) &&
                 level.car->WheelGrounded(1);
        }
        EXPECT_TRUE(back) << "the car did not get back onto the road";
        EXPECT_FALSE(level.Ended()) << "leaving the road ended the level";
      }
    }
    EXPECT_GE(dry, 4) << "too few places beside the road to leave it";
  }
}

// The grass is the vehicle's own matter: it holds with the wheel effects (skid marks, sounds)
// switched off, as the low quality settings do.
TEST(OffRoadTest, OnTheGrassTheCarPullsAwaySlowerAndCoastsToRestSoonerThanOnTheRoad) {
  for (bool effects : {true, false}) {
    SCOPED_TRACE(effects ? "wheel effects on" : "wheel effects off");
    VehicleController::SetWheelEffectsSwitch(&effects);
    Level level(1);
    ASSERT_NE(level.car, nullptr);
    auto pullAway = [&](Vector3 at) {
      level.SetDown(at, 0);
      for (int i = 0; i < 60; ++i) level.Drive(0, 0);
      for (int i = 0; i < 90; ++i) level.Drive(1, 0);
      return level.car->speed();
    };
    // Let go at 8 m/s, the distance rolled to rest.
    auto coast = [&](Vector3 at) {
      level.SetDown(at, 0);
      for (int i = 0; i < 60; ++i) level.Drive(0, 0);
      level.car->GetComponent<Rigidbody>()->setVelocity({0, 0, 8});
      const float from = level.car->transform().position().z;
      for (int i = 0; i < 60 * 30 && level.car->speed() > 0.05f; ++i) level.Drive(0, 0);
      return level.car->transform().position().z - from;
    };
    const float road = pullAway({0, 0, 40});
    const float grass = pullAway({-30, 0, 40});
    float y = 0;
    ASSERT_TRUE(dynamic_cast<const TerrainCollider*>(level.UnderCar(y)));
    EXPECT_GT(road, 8);
    EXPECT_LT(grass, road * 0.85f) << "road " << road << " m/s, grass " << grass << " m/s";
    const float rolledOnRoad = coast({0, 0, 40});
    const float rolledOnGrass = coast({-30, 0, 40});
    EXPECT_LT(rolledOnGrass, rolledOnRoad * 0.5f) << "road " << rolledOnRoad << " m, grass " << rolledOnGrass << " m";
  }
  VehicleController::SetWheelEffectsSwitch(nullptr);
}

// Off the road the autopilot drives at the grass's speeds: set down on it at 18 m/s beside level
// 1's straight, where the road's plan holds 24, it brakes towards what a fifth of the grip allows
// (the road's plan had it speed up), and back on the road it picks the road's speed up again.
TEST(OffRoadTest, TheAutopilotOnTheGrassDrivesAtTheSpeedsItsGripAllows) {
  Level level(1);
  ASSERT_NE(level.car, nullptr);
  auto& pilot = level.engine.System<LevelAutopilot>();
  pilot.on = false;
  auto onGrass = [&] {
    float y = 0;
    return dynamic_cast<const TerrainCollider*>(level.UnderCar(y)) != nullptr;
  };
  level.SetDown({-40, 0, 40}, 0);
  for (int i = 0; i < 60; ++i) level.Drive(0, 0);
  ASSERT_TRUE(onGrass());
  level.car->GetComponent<Rigidbody>()->setVelocity({0, 0, 18});
  pilot.on = true;
  bool braked = false;
  float slowed = 1e9f;  // the speed after 1.5 to 3 s on the grass
  int frames = 0;
  for (; frames < 180 && onGrass(); ++frames) {
    if (MissionController* m = MissionController::max.get()) m->missionValue = 999;
    level.engine.Step();
    braked = braked || level.car->brakeInput > 0;
    slowed = level.car->speed();
  }
  ASSERT_GE(frames, 90) << "back on the road too soon to show anything";
  EXPECT_TRUE(braked) << "it held the road's speed on the grass";
  EXPECT_LT(slowed, 17) << "it set out at 18 m/s";
  float top = 0;
  for (int i = 0; i < 60 * 8 && !level.Ended(); ++i) {
    level.engine.Step();
    if (!onGrass()) top = std::max(top, level.car->speed());
  }
  EXPECT_GT(top, 18) << "back on the road it kept to the grass's speeds";
}

TEST(OffRoadTest, DrivenOffIntoTheWaterBesideTheRoadTheLevelFails) {
  const LevelTable table = LevelTable::Load(fs::path(PC_SOURCE_DIR) / "content");
  const LevelData* data = table.level(3);
  ASSERT_TRUE(data && data->road);
  // The middle of the bridge over the canal.
  const Track laid = TrackBuilder::Lay(*data->road);
  const RoadStretch* bridge = nullptr;
  for (const RoadStretch& st : laid.stretches) {
    if (st.piece.below == LevelRoadPiece::Below::Water) bridge = &st;
  }
  ASSERT_NE(bridge, nullptr);
  const RoadSection& middle = bridge->sections[bridge->sections.size() / 2];
  Level level(3);
  ASSERT_NE(level.car, nullptr);
  // On the bridge, heading off its left edge.
  level.SetDown(middle.centre, middle.heading - 1.5707963f);
  for (int i = 0; i < 60 * 6 && !level.Ended(); ++i) level.Drive(1, 0);
  ASSERT_TRUE(level.Ended()) << "the car drove off into the water and the level went on";
  const Vector3 from = level.car->transform().position() - middle.centre;
  EXPECT_GT(-Vector3::Dot(from, middle.across()), middle.halfWidth) << "the level ended before the car left the bridge";
  EXPECT_EQ(Firebase_Manager_kx::currentReason, failCoz::water);
}

}  // namespace
}  // namespace pc
