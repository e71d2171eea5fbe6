#pragma once
// The chase camera: follows the player vehicle from behind, `distance` back
// and `height` up, turning after the car's heading with `rotationDamping`
// and climbing with `heightDamping` (higher is stiffer; per second). The
// camera placed last is instance(); switching its object off hands the view
// to whichever camera is on.

#include "platform/engine/Behaviour.h"
#include "platform/engine/Object.h"

namespace pc {

class Transform;

class ChaseCamera final : public Behaviour {
 public:
  const char* typeName() const override { return "ChaseCamera"; }

  static ChaseCamera* instance();

  float height = 2.5f;
  float distance = 6.5f;
  float rotationDamping = 3.0f;
  float heightDamping = 2.0f;
  float groundClearance = 1.0f;
  // What it follows; the player vehicle when empty.
  Ref<Transform> target;

  void Awake() override;
  void LateUpdate() override;
  // Puts the camera where it belongs behind the target at once.
  void SnapToTarget();
  // What it follows now: the target, or the player vehicle.
  Transform* followed() const { return Followed(); }

 private:
  Transform* Followed() const;
  // `at` brought to the car's side of any wall or slope between them, and lifted clear of the ground under it.
  Vector3 OverGround(Vector3 at, Vector3 car) const;
  // The followed transform's heading at its pose of version m_followedVersion.
  Ref<Transform> m_followed;
  unsigned m_followedVersion = 0;
  float m_wantedYaw = 0;
};

}  // namespace pc
