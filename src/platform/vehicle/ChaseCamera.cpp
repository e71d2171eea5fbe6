#include "platform/vehicle/ChaseCamera.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/GameObject.h"
#include "platform/engine/Time.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"
#include "platform/vehicle/VehicleController.h"

namespace pc {
namespace {

Ref<ChaseCamera> g_instance;
constexpr float kOffSurface = 0.5f;  // metres the camera keeps from a wall or slope between it and the car

// Turns along DeltaAngle's difference, so 350 to 10 degrees at t 0.5 gives 360, not 180.
float LerpAngle(float a, float b, float t) { return a + Mathf::DeltaAngle(a, b) * Mathf::Clamp01(t); }

// The first still collider (ground, road, wall) on the way from `from` along `direction`, within
// `distance`; a body on the way (a car, a hazard, a person) is looked past.
bool FirstStill(PhysicsWorld& physics, Vector3 from, Vector3 direction, float distance, RaycastHit& hit) {
  float gone = 0;
  for (int tries = 0; tries < 4 && gone < distance && physics.Raycast(from, direction, distance - gone, hit); ++tries) {
    if (!hit.collider || !hit.collider->attachedRigidbody()) {
      hit.distance += gone;
      return true;
    }
    from = hit.point + direction * 0.01f;
    gone += hit.distance + 0.01f;
  }
  return false;
}

}  // namespace

ChaseCamera* ChaseCamera::instance() { return g_instance.get(); }

void ChaseCamera::Awake() { g_instance = this; }

Transform* ChaseCamera::Followed() const {
  if (Transform* t = target.get()) return t;
  VehicleController* car = VehicleController::Player();
  return car ? &car->transform() : nullptr;
}

void ChaseCamera::LateUpdate() {
  Transform* followed = Followed();
  if (!followed) return;
  Transform& me = transform();
  float dt = Time::deltaTime();
  // The car's heading is worked out again only when its pose changed: a frame without a physics step leaves it.
  if (followed != m_followed.get()) {
    m_followed = followed;
    m_followedVersion = followed->worldVersion() - 1;
  }
  if (followed->worldVersion() != m_followedVersion) {
    m_followedVersion = followed->worldVersion();
    m_wantedYaw = followed->rotation().eulerY();
  }
  const float wantedYaw = m_wantedYaw;
  float wantedHeight = followed->position().y + height;
  float yaw = LerpAngle(me.rotation().eulerY(), wantedYaw, rotationDamping * dt);
  float y = Mathf::Lerp(me.position().y, wantedHeight, heightDamping * dt);
  Vector3 back = Quaternion::Euler({0, yaw, 0}) * Vector3::forward() * distance;
  Vector3 at = followed->position() - back;
  at.y = y;
  me.setPosition(OverGround(at, followed->position()));
  me.LookAt(followed->position());
}

Vector3 ChaseCamera::OverGround(Vector3 at, Vector3 car) const {
  PhysicsWorld& physics = PhysicsWorld::Get();
  // Kept on the car's side of a wall or a slope between them: a car come to rest with its back to one, a
  // climb the camera lags behind.
  const Vector3 eye = car + Vector3{0, 1, 0};
  const Vector3 away = at - eye;
  const float reach = away.magnitude();
  RaycastHit hit;
  // Looked for a little past the camera, so that it never stands against a face either.
  if (reach > 1e-3f && FirstStill(physics, eye, away * (1 / reach), reach + kOffSurface, hit)) {
    // Off the surface along its normal: a wall met at a glancing angle would leave it a hair away.
    at = hit.point + hit.normal.normalized() * kOffSurface;
  }
  // Down only as far as ground would still be too near: a short ray, cheap against a level's ground.
  const float top = std::max(at.y, car.y) + 2;
  if (FirstStill(physics, {at.x, top, at.z}, {0, -1, 0}, top - at.y + groundClearance, hit)) {
    at.y = std::max(at.y, hit.point.y + groundClearance);
  }
  return at;
}

void ChaseCamera::SnapToTarget() {
  Transform* followed = Followed();
  if (!followed) return;
  Transform& me = transform();
  Vector3 back = Quaternion::Euler({0, followed->rotation().eulerY(), 0}) * Vector3::forward() * distance;
  me.setPosition(OverGround(followed->position() - back + Vector3{0, height, 0}, followed->position()));
  me.LookAt(followed->position());
}

}  // namespace pc
