/*
 * Turns the content's car specs into prefabs for the player's car. Each spec is first flattened
 * into a PlayerCarBuild, which holds the body figures, the vehicle setup and the look; the
 * prefab's build function then puts the physics body, vehicle, sounds, rules, flame and models on
 * a root object. The same wheel figures go into both the setup and the model, so the drawn wheels
 * match the simulated ones.
 */
#include "scenes/PlayerCars.h"

#include <algorithm>

#include "foundation/CarTable.h"
#include "foundation/SoundManager.h"
#include "levels/M_PlayerController.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/ParticleSystem.h"
#include "platform/engine/Rendering.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/vehicle/VehicleController.h"
#include "platform/vehicle/VehicleSound.h"

namespace pc {

CarModel CarModelOf(const CarSpec& spec) {
  CarModel m;
  m.style = spec.showroom.style;
  m.paint = {spec.showroom.color.x, spec.showroom.color.y, spec.showroom.color.z, 1};
  m.livery = {spec.showroom.livery.x, spec.showroom.livery.y, spec.showroom.livery.z, 1};
  m.stripe = {spec.showroom.stripe.x, spec.showroom.stripe.y, spec.showroom.stripe.z, 1};
  m.size = spec.body.size;
  m.wheelRadius = spec.wheels.radius;
  m.wheelWidth = spec.wheels.width;
  m.frontZ = spec.wheels.frontZ;
  m.rearZ = spec.wheels.rearZ;
  m.halfTrack = spec.wheels.halfTrack;
  // The tyres' foot with the car at rest: its weight shared by four springs sinks each by g / (4 k).
  const CarSpec::Suspension& s = spec.suspension;
  // Stiffness is held to at least 1 to avoid dividing by zero, and the sag cannot exceed the
  // spring's length. With stiffness 20 it is 9.81 / 80, about 0.12. The rest length must not be
  // negative, as std::clamp needs ordered bounds.
  const float sag = std::clamp(9.81f / (4 * std::max(s.stiffness, 1.0f)), 0.0f, s.restLength);
  // Down from the hard point by the spring's loaded length, then by the wheel's radius: connection
  // 0, rest length 0.3, sag 0.12 and radius 0.35 give -0.53.
  m.groundY = spec.wheels.connectionY - s.restLength + sag - spec.wheels.radius;
  return m;
}

std::vector<PlayerCarBuild> PlayerCarBuilds(const std::filesystem::path& contentDir) {
  std::vector<CarSpec> specs;
  if (contentDir.empty()) {
    // An engine without a content folder (a test's) drives the built-in cars.
    for (int i = 0; i < CarTable::kDefaultCount; ++i) specs.push_back(CarTable::Default(i));
  } else {
    specs = CarTable::Load(contentDir);
  }
  std::vector<PlayerCarBuild> cars;
  // The builds keep the order of the specs, so an index into one list fits the other.
  for (const CarSpec& spec : specs) {
    PlayerCarBuild c;
    c.name = spec.name;
    c.mass = spec.body.mass;
    c.centerOfMass = spec.body.centerOfMass;
    c.size = spec.body.size;
    VehicleSetup& v = c.setup;
    v.wheelRadius = spec.wheels.radius;
    v.wheelWidth = spec.wheels.width;
    v.frontZ = spec.wheels.frontZ;
    v.rearZ = spec.wheels.rearZ;
    v.halfTrack = spec.wheels.halfTrack;
    v.connectionY = spec.wheels.connectionY;
    v.restLength = spec.suspension.restLength;
    v.stiffness = spec.suspension.stiffness;
    v.damping = spec.suspension.damping;
    v.compression = spec.suspension.compression;
    v.maxTravelCm = spec.suspension.maxTravelCm;
    v.frictionSlip = spec.suspension.frictionSlip;
    v.torque = spec.engine.torque;
    v.maxSpeed = spec.engine.maxSpeed;
    v.brake = spec.brake;
    v.maxSteerAngle = spec.steering.maxAngle;
    v.steerSpeed = spec.steering.speed;
    c.model = CarModelOf(spec);
    cars.push_back(c);
  }
  return cars;
}

Prefab PlayerCarPrefab(const PlayerCarBuild& car) {
  // The build is captured by value, so the prefab stays valid after the caller's list of cars is
  // gone.
  return Prefab("PlayerCar", [car](GameObject& root) {
    root.setTag("Player");
    auto* rb = root.AddComponent<Rigidbody>();
    rb->setMass(car.mass);
    rb->setCenterOfMass(car.centerOfMass);
    rb->angularDrag = 0.05f;
    auto* body = root.AddComponent<BoxCollider>();
    // The body sits above the wheels' hard points; its box starts at the sills.
    body->size = {car.size.x, car.size.y * 0.8f, car.size.z};
    // For a height of 1.4 the box is 1.12 high around 0.35, so it spans -0.21 to 0.91 and leaves
    // the space below to the wheels.
    body->center = {0, car.size.y * 0.25f, 0};
    auto* vehicle = root.AddComponent<VehicleController>();
    vehicle->setup = car.setup;
    // The engine's source first: it is the one soundInGame3d lets sound in the ramp levels only.
    auto source = [&root](const char* clip, bool loop) {
      auto* s = root.AddComponent<AudioSource>();
      s->clip = clip;
      s->loop = loop;
      return s;
    };
    auto* sounds = root.AddComponent<VehicleSound>();
    // Engine and skid are lasting sounds and loop; landing and impact are single events and do
    // not.
    sounds->engine = source("engine", true);
    sounds->skid = source("skid", true);
    sounds->landing = source("landing", false);
    sounds->impact = source("crash", false);
    root.AddComponent<soundInGame3d>();
    auto* rules = root.AddComponent<M_PlayerController>();
    GameObject* flame = GameObject::Create("Flame", &root);
    // Half the body's length behind the origin, at the tail: -2.3 for a car 4.6 long.
    flame->transform().setLocalPosition({0, 0, -car.size.z * 0.5f});
    flame->transform().setLocalEulerAngles({0, 180, 0});  // its cone points out of the car's back
    auto* fx = flame->AddComponent<ParticleSystem>();
    // The flame stays off when the car appears; the rules component receives it below as flame1.
    fx->playOnAwake = false;
    fx->loop = true;
    fx->shape = ParticleShape::Cone;
    fx->burstCount = 0;
    fx->rateOverTime = 90;
    // With a lifetime of 0.3 a particle travels about 2.7 units, and at 90 a second some 27 are
    // alive at once. Changing speed or lifetime changes the flame's length.
    fx->startSpeed = 9;
    fx->startSize = 0.4f;
    fx->startLifetime = 0.3f;
    fx->coneAngle = 12;
    fx->startColor = {1, 0.9f, 0.45f, 1};
    fx->endColor = {0.9f, 0.2f, 0.05f, 0};
    rules->flame1 = fx;
    DressCar(root, car.model, false);
    const char* wheels[] = {"Wheel_FL", "Wheel_FR", "Wheel_RL", "Wheel_RR"};
    // The index picks the name, the model and the vehicle's slot together, so the order front
    // left, front right, rear left, rear right must stay the same in all three. The name list has
    // four entries, which kWheels must not exceed.
    for (int i = 0; i < VehicleController::kWheels; ++i) {
      vehicle->wheelModels[static_cast<size_t>(i)] = &AddWheel(root, car.model, i, wheels[i])->transform();
    }
  });
}

}  // namespace pc
