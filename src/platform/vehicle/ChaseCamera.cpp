/*
 * Places the camera behind its target once per frame, in LateUpdate, reading the followed
 * transform and easing yaw and height separately. SnapToTarget computes the same resting place
 * without easing, and both do nothing when Followed finds neither a target nor a player car.
 */
#include "platform/vehicle/ChaseCamera.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/GameObject.h"
#include "platform/engine/Time.h"
#include "platform/vehicle/VehicleController.h"

namespace pc {
namespace {

Ref<ChaseCamera> g_instance;

// Turns along DeltaAngle's difference, so 350 to 10 degrees at t 0.5 gives 360, not 180.
float LerpAngle(float a, float b, float t) { return a + Mathf::DeltaAngle(a, b) * Mathf::Clamp01(t); }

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
  float wantedYaw = followed->rotation().eulerY();
  float wantedHeight = followed->position().y + height;
  // At 60 frames a second the default damping closes 3 / 60 = 5% of the yaw gap each frame.
  float yaw = LerpAngle(me.rotation().eulerY(), wantedYaw, rotationDamping * dt);
  float y = Mathf::Lerp(me.position().y, wantedHeight, heightDamping * dt);
  Vector3 back = Quaternion::Euler({0, yaw, 0}) * Vector3::forward() * distance;
  Vector3 at = followed->position() - back;
  at.y = y;
  me.setPosition(at);
  me.LookAt(followed->position());
}

void ChaseCamera::SnapToTarget() {
  Transform* followed = Followed();
  if (!followed) return;
  Transform& me = transform();
  Vector3 back = Quaternion::Euler({0, followed->rotation().eulerY(), 0}) * Vector3::forward() * distance;
  me.setPosition(followed->position() - back + Vector3{0, height, 0});
  me.LookAt(followed->position());
}

}  // namespace pc
