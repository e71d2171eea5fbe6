#pragma once
// A probe that sweeps its trigger around a horizontal circle and records the
// first and the farthest points where it touched something. (0, 0, 0) means
// not found. Its object needs a trigger collider and a kinematic body, so
// that moving it by transform is seen by the physics world.

#include "platform/engine/Behaviour.h"
#include "platform/engine/Math.h"
#include "platform/engine/Object.h"

namespace pc {

class startEndTrigger_kx : public Behaviour {
 public:
  const char* typeName() const override { return "startEndTrigger_kx"; }
  static inline Ref<startEndTrigger_kx> mee;

  Vector3 startPoint, endPoint;
  float radiousToFindSE = 10;
  float angleDelta = 0.05f;
  float currentAngle = 0.02f;
  float fullCircleInRad = 2 * Mathf::PI;
  Vector3 playerCarPos;
  Vector3 randomInCircle;
  int steps = 0;  // sweep steps taken since the last start

  static void findStartAndEndNow(Vector3 _playerCarPos);
  void loopCircle();

  void Awake() override { mee = this; }
  void Start() override;
  void OnTriggerEnter(Collider& other) override;
};

}  // namespace pc
