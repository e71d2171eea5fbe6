// How the shipped cars drive, on a road laid as the levels lay theirs: each
// brakes to a stop from 20 m/s in a distance set by its brakes and grip and
// stays there, keeps straight braking hard from near its top speed, leans in a
// curve and dips its nose under the brakes, and the cars the garage shows as
// faster lap a course of curves faster.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/vehicle/VehicleController.h"
#include "foundation/CarTable.h"
#include "scenes/PlayerCars.h"
#include "scenes/TrackBuilder.h"

namespace pc {
namespace {

const std::filesystem::path kContent = std::filesystem::path(PC_SOURCE_DIR) / "content";

LevelRoadPiece Straight(float length) {
  LevelRoadPiece p;
  p.length = length;
  p.width = 14;
  return p;
}

LevelRoadPiece Turn(bool right, float degrees, float radius) {
  LevelRoadPiece p;
  p.kind = right ? LevelRoadPiece::Kind::Right : LevelRoadPiece::Kind::Left;
  p.angle = degrees;
  p.radius = radius;
  p.width = 14;
  return p;
}

// A road of pieces and one shipped car at its start, stepped at the game's fixed rate.
struct Drive {
  Engine engine;
  Track track;
  VehicleController* car = nullptr;

  Drive(const PlayerCarBuild& build, std::vector<LevelRoadPiece> pieces) {
    LevelRoad road;
    road.width = 14;
    road.pieces = std::move(pieces);
    track = TrackBuilder::Lay(road);
    for (const CourseMesh& m : track.meshes) {
      auto* c = GameObject::Create(m.name.c_str())->AddComponent<MeshCollider>();
      c->convex = false;
      c->vertices = m.vertices;
      c->triangles = m.triangles;
    }
    car = Instantiate(PlayerCarPrefab(build), {0, 1, 4}, Quaternion::identity())->GetComponent<VehicleController>();
    Steps(50, 0, 0, 0);
  }
  void Steps(int n, float gas, float brake, float steer) {
    for (int i = 0; i < n; ++i) {
      car->gasInput = gas;
      car->brakeInput = brake;
      car->steerInput = steer;
      engine.Step(0.02);
    }
  }
  // Gas straight ahead until `speed`; false if it never got there.
  bool UpTo(float speed) {
    for (int i = 0; i < 50 * 60 && car->speed() < speed; ++i) Steps(1, 1, 0, 0);
    return car->speed() >= speed;
  }
  Vector3 at() const { return car->transform().position(); }
  float heading() const {
    const Vector3 f = car->transform().forward();
    return std::atan2(f.x, f.z);
  }
};

// How far (degrees) one of the car's own axes points up out of the level.
float Tilt(Vector3 axis) { return std::asin(std::clamp(Vector3::Dot(axis, Vector3::up()), -1.0f, 1.0f)) * 57.29578f; }

// Full brake from 20 m/s: the distance is what the brakes or, where less, the tyres allow, and
// the car then stands where it stopped.
TEST(CarHandlingTest, EveryCarBrakesToAStopFromTwentyMetresASecondAndStaysThere) {
  const std::vector<PlayerCarBuild> cars = PlayerCarBuilds(kContent);
  ASSERT_EQ(cars.size(), 6u);
  struct Stop {
    float distance, deceleration;
  };
  std::vector<Stop> stops;
  for (const PlayerCarBuild& build : cars) {
    SCOPED_TRACE(build.name);
    Drive d(build, {Straight(400)});
    ASSERT_TRUE(d.UpTo(20));
    const Vector3 from = d.at();
    int steps = 0;
    for (; steps < 50 * 10 && d.car->speed() > 0.05f; ++steps) d.Steps(1, 0, 1, 0);
    const float distance = Vector3::Distance(from, d.at());
    // What the car can do at best: its brakes' force, or half its tyres' grip under its weight.
    const float grip = VehicleController::kBrakeGrip * build.setup.frictionSlip * 9.81f;
    stops.push_back({distance, std::min(VehicleController::kWheels * build.setup.brake / build.mass, grip)});
    EXPECT_GT(distance, 12) << "stops harder than tyres can";
    EXPECT_LT(distance, 40) << "brakes too weak";
    EXPECT_LT(std::fabs(d.at().x), 0.2f) << "pulled to a side";
    RecordProperty(build.name + "_stop_m", std::to_string(distance));

    // Held braked: it settles on its springs and then stands still.
    d.Steps(50, 0, 1, 0);
    const Vector3 rest = d.at();
    float fastest = 0;
    for (int i = 0; i < 50 * 10; ++i) {
      d.Steps(1, 0, 1, 0);
      fastest = std::max(fastest, std::fabs(d.car->speed()));
    }
    EXPECT_LT(fastest, 0.05f) << "creeps braked at rest";
    EXPECT_LT(Vector3::Distance(rest, d.at()), 0.05f);
  }
  // The car able to decelerate harder stops shorter.
  for (size_t a = 0; a < stops.size(); ++a) {
    for (size_t b = 0; b < stops.size(); ++b) {
      if (stops[a].deceleration > stops[b].deceleration * 1.05f) {
        EXPECT_LT(stops[a].distance, stops[b].distance) << cars[a].name << " against " << cars[b].name;
      }
    }
  }
}

// Full brake near the top speed with the wheel turned a little, as a driver braking into a bend
// does: the car slows along its way instead of spinning round.
TEST(CarHandlingTest, HardBrakingFromHighSpeedKeepsTheCarPointingAlongItsWay) {
  for (const PlayerCarBuild& build : PlayerCarBuilds(kContent)) {
    SCOPED_TRACE(build.name);
    Drive d(build, {Straight(1800)});
    ASSERT_TRUE(d.UpTo(48));
    for (int i = 0; i < 50 * 8 && d.car->speed() > 1; ++i) {
      d.Steps(1, 0, 1, i < 25 ? 0.3f : 0.0f);
      const Vector3 v = d.car->GetComponent<Rigidbody>()->velocity();
      if (std::hypot(v.x, v.z) < 5) break;
      // The angle between where the car points and where it goes.
      float slip = std::atan2(v.x, v.z) - d.heading();
      slip = std::atan2(std::sin(slip), std::cos(slip));
      ASSERT_LT(std::fabs(slip), 0.25f) << "sliding sideways at " << d.car->speed() << " m/s";
    }
    EXPECT_LT(d.car->speed(), 5) << "still fast after 8 s of full brake";
    EXPECT_LT(std::fabs(d.at().x), 7) << "left the 14 m road";
  }
}

// The body rolls out of a curve and pitches forward under the brakes: a little, as a car on its
// springs does.
TEST(CarHandlingTest, TheBodyLeansInACurveAndDipsUnderTheBrakes) {
  const PlayerCarBuild build = PlayerCarBuilds(kContent).front();
  // Round a right-hand bend of 40 m at 15 m/s, 0.6 g, steering at its middle.
  Drive d(build, {Straight(100), Turn(true, 180, 40)});
  ASSERT_TRUE(d.UpTo(15));
  while (d.at().z < 100) d.Steps(1, d.car->speed() < 15 ? 1.0f : 0.0f, 0, 0);
  float roll = 0;
  for (int i = 0; i < 150; ++i) {
    const Vector3 centre{40, 0, 100};
    const Vector3 out = d.at() - centre;
    const float wide = std::hypot(out.x, out.z) - 40;
    d.Steps(1, d.car->speed() < 15 ? 1.0f : 0.0f, 0, std::clamp(0.6f + wide, 0.0f, 1.0f));
    if (i >= 100) roll += Tilt(d.car->transform().right()) / 50;
  }
  EXPECT_GT(roll, 0.5f) << "the body leans out of the turn, its right side up";
  EXPECT_LT(roll, 6.0f);
  EXPECT_TRUE(d.car->WheelGrounded(1) && d.car->WheelGrounded(3)) << "inner wheels lifted";

  Drive s(build, {Straight(400)});
  ASSERT_TRUE(s.UpTo(20));
  const float level = Tilt(s.car->transform().forward());
  s.Steps(10, 0, 1, 0);
  const float dip = Tilt(s.car->transform().forward()) - level;
  EXPECT_LT(dip, -0.5f) << "the nose goes down under the brakes";
  EXPECT_GT(dip, -6.0f);
}

// A driver that keeps to the middle of the road and, before each curve, brakes down to what the
// car's tyres hold there.
float Lap(const PlayerCarBuild& build, float& offRoad) {
  const float grip = VehicleController::kCorneringGrip * build.setup.frictionSlip * 9.81f;
  Drive d(build, {Straight(150), Turn(true, 90, 50), Straight(120), Turn(false, 120, 35), Straight(200),
                  Turn(true, 60, 80), Straight(250)});
  std::vector<RoadSection> line;
  std::vector<float> radius;
  for (const RoadStretch& s : d.track.stretches) {
    for (const RoadSection& r : s.sections) {
      line.push_back(r);
      radius.push_back(s.piece.kind == LevelRoadPiece::Kind::Straight ? 1e6f : s.piece.radius);
    }
  }
  const float length = d.track.end.distance;
  size_t next = 0;
  offRoad = -1e9f;
  for (int step = 0; step < 50 * 200; ++step) {
    const Vector3 at = d.at();
    while (next + 1 < line.size() && Vector3::Distance(line[next].centre, at) < 12) ++next;
    const RoadSection& near = line[next];
    if (near.distance >= length - 1 || Vector3::Distance(d.track.end.centre, at) < 12) {
      return static_cast<float>(step) * 0.02f;
    }
    // How far it is from the middle of the road here.
    const Vector3 across = near.across();
    size_t behind = next == 0 ? 0 : next - 1;
    offRoad = std::max(offRoad, std::fabs(Vector3::Dot(at - line[behind].centre, across)) - near.halfWidth);
    const Vector3 to = near.centre - at;
    float off = std::atan2(to.x, to.z) - d.heading();
    off = std::atan2(std::sin(off), std::cos(off));
    // The slowest speed that the road ahead asks for, within braking distance.
    float target = build.setup.maxSpeed;
    for (size_t k = next; k < line.size() && line[k].distance < near.distance + 120; ++k) {
      const float corner = std::sqrt(grip * radius[k]) * 0.9f;
      const float ahead = std::max(0.0f, line[k].distance - near.distance - 8);
      target = std::min(target, std::sqrt(corner * corner + 2 * 6 * ahead));
    }
    const float v = d.car->speed();
    d.Steps(1, v < target ? 1.0f : 0.0f, v > target + 1 ? 1.0f : 0.0f, std::clamp(off / 0.3f, -1.0f, 1.0f));
  }
  return 1e9f;
}

TEST(CarHandlingTest, TheCarsTheGarageShowsFasterLapACourseOfCurvesFaster) {
  const std::vector<CarSpec> specs = CarTable::Load(kContent);
  const std::vector<PlayerCarBuild> cars = PlayerCarBuilds(kContent);
  ASSERT_EQ(specs.size(), cars.size());
  std::vector<float> laps;
  for (const PlayerCarBuild& build : cars) {
    SCOPED_TRACE(build.name);
    float offRoad = 0;
    laps.push_back(Lap(build, offRoad));
    EXPECT_LT(laps.back(), 200) << "did not finish the lap";
    EXPECT_LT(offRoad, 0) << "left the road by " << offRoad << " m";
    RecordProperty(build.name + "_lap_s", std::to_string(laps.back()));
  }
  for (size_t a = 0; a < cars.size(); ++a) {
    for (size_t b = 0; b < cars.size(); ++b) {
      if (specs[a].stats.speed > specs[b].stats.speed) {
        EXPECT_LT(laps[a], laps[b]) << cars[a].name << " against " << cars[b].name;
      }
    }
  }
}

}  // namespace
}  // namespace pc
