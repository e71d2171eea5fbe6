#include "scenes/PlayerCars.h"

#include "levels/M_PlayerController.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/ParticleSystem.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"

namespace pc {

std::vector<PlayerCarBuild> PlayerCarBuilds(const std::filesystem::path&) {
  // Heavier cars carry more torque; all of them brake hard when gas is let go.
  std::vector<PlayerCarBuild> cars(6);
  const char* names[] = {"Patrol", "Interceptor", "Ranger", "Pursuit", "Hunter", "Thunder"};
  for (size_t i = 0; i < cars.size(); ++i) {
    PlayerCarBuild& c = cars[i];
    float f = static_cast<float>(i);
    c.name = names[i];
    c.mass = 1500 + 60 * f;
    c.setup.torque = 3200 + 300 * f;
    c.setup.maxSpeed = 55 + 2 * f;
    c.setup.brake = 300;
  }
  return cars;
}

Prefab PlayerCarPrefab(const PlayerCarBuild& car) {
  return Prefab("PlayerCar", [car](GameObject& root) {
    root.setTag("Player");
    auto* rb = root.AddComponent<Rigidbody>();
    rb->setMass(car.mass);
    rb->setCenterOfMass(car.centerOfMass);
    rb->angularDrag = 0.05f;
    auto* body = root.AddComponent<BoxCollider>();
    // The body sits above the wheels' hard points; its box starts at the sills.
    body->size = {car.size.x, car.size.y * 0.8f, car.size.z};
    body->center = {0, car.size.y * 0.25f, 0};
    auto* vehicle = root.AddComponent<VehicleController>();
    vehicle->setup = car.setup;
    auto* rules = root.AddComponent<M_PlayerController>();
    GameObject* flame = GameObject::Create("Flame", &root);
    flame->transform().setLocalPosition({0, 0, -car.size.z * 0.5f});
    auto* fx = flame->AddComponent<ParticleSystem>();
    fx->playOnAwake = false;
    fx->loop = true;
    rules->flame1 = fx;
    const char* wheels[] = {"Wheel_FL", "Wheel_FR", "Wheel_RL", "Wheel_RR"};
    for (int i = 0; i < VehicleController::kWheels; ++i) {
      GameObject* w = GameObject::Create(wheels[i], &root);
      vehicle->wheelModels[static_cast<size_t>(i)] = &w->transform();
    }
  });
}

}  // namespace pc
