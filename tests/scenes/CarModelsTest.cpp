// The cars as the world view is given them: each car of the content its own
// painted model standing on its wheels, the player's wheels models of their own
// that the vehicle turns, and a traffic car with its wheels in its body.

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <vector>

#include "platform/engine/Engine.h"
#include "platform/engine/Prefab.h"
#include "platform/engine/Rendering.h"
#include "platform/physics/Collider.h"
#include "platform/vehicle/VehicleController.h"
#include "platform/view/WorldCollector.h"
#include "platform/view/WorldView.h"
#include "scenes/CarModels.h"
#include "scenes/PlayerCars.h"

namespace pc {
namespace {

// The world-space corners of a drawn mesh.
std::vector<Vector3> Corners(const WorldShape& s) {
  std::vector<Vector3> out;
  for (const Vector3& v : *s.vertices) {
    out.push_back({s.model[0] * v.x + s.model[4] * v.y + s.model[8] * v.z + s.model[12],
                   s.model[1] * v.x + s.model[5] * v.y + s.model[9] * v.z + s.model[13],
                   s.model[2] * v.x + s.model[6] * v.y + s.model[10] * v.z + s.model[14]});
  }
  return out;
}

TEST(CarModels, EveryContentCarHasABodyOfItsOwnThatStandsOnTurningWheels) {
  EngineOptions options;
  options.contentDir = PC_SOURCE_DIR "/content";
  Engine engine(std::move(options));
  GameObject* floor = GameObject::Create("Floor");
  floor->transform().setPosition({0, -0.5f, 0});
  floor->AddComponent<BoxCollider>()->size = {200, 1, 400};
  const std::vector<PlayerCarBuild> cars = PlayerCarBuilds(engine.contentDir());
  ASSERT_GE(cars.size(), 6u);
  std::set<std::pair<int, size_t>> silhouettes;  // height in 5 cm, corners
  for (size_t i = 0; i < cars.size(); ++i) {
    SCOPED_TRACE(cars[i].name);
    GameObject* car = Instantiate(PlayerCarPrefab(cars[i]), Vector3{static_cast<float>(i) * 8, 1.0f, 0}, {});
    for (int k = 0; k < 90; ++k) engine.Step(1.0 / 60);  // settles on its springs
    WorldScene scene;
    CollectWorld(engine, scene);
    auto drawn = [&](const GameObject& go) -> const WorldShape* {
      const auto* model = go.GetComponent<MeshFilter>();
      for (const WorldShape& s : scene.shapes) {
        if (model && s.vertices == &model->lods[0].vertices) return &s;
      }
      return nullptr;
    };
    const WorldShape* body = drawn(*car);
    ASSERT_NE(body, nullptr) << "no model of its own";
    ASSERT_NE(body->colors, nullptr) << "the body is not painted";
    float lowest = 1e9f, highest = -1e9f, tyreFoot = 1e9f;
    for (const Vector3& c : Corners(*body)) lowest = std::min(lowest, c.y), highest = std::max(highest, c.y);
    for (const char* name : {"Wheel_FL", "Wheel_FR", "Wheel_RL", "Wheel_RR"}) {
      const WorldShape* wheel = drawn(*car->transform().Find(name)->gameObject());
      ASSERT_NE(wheel, nullptr) << name << " is not drawn";
      for (const Vector3& c : Corners(*wheel)) tyreFoot = std::min(tyreFoot, c.y);
    }
    EXPECT_NEAR(tyreFoot, 0, 0.08) << "the tyres stand on the floor";
    EXPECT_GT(lowest, tyreFoot + 0.15f) << "the body hangs clear of the floor";
    silhouettes.insert({static_cast<int>(std::round((highest - tyreFoot) * 20)), body->vertices->size()});

    // Driven on, the wheels turn about their axles.
    const Quaternion before = car->transform().Find("Wheel_FL")->rotation();
    for (int k = 0; k < 30; ++k) {
      car->GetComponent<VehicleController>()->gasInput = 1;
      engine.Step(1.0 / 60);
    }
    const Quaternion after = car->transform().Find("Wheel_FL")->rotation();
    EXPECT_LT(std::abs(before.x * after.x + before.y * after.y + before.z * after.z + before.w * after.w), 0.99f)
        << "the wheel did not turn";
    engine.Destroy(car);
    engine.Step(1.0 / 60);
  }
  EXPECT_EQ(silhouettes.size(), cars.size()) << "two cars share a model";
}

}  // namespace
}  // namespace pc
