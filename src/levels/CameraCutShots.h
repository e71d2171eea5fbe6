#pragma once
// The intro shots: a separate camera at two placements, each drifting
// sideways, always aimed at the player car; then the chase camera takes over.
// Runs when its object is first shown (the car rules show it at the launch).
// Timeline for duration d, game time: 0 shot 1; d shot 2; d + 1 sound change;
// d + 3 back to the chase camera.

#include "platform/engine/Behaviour.h"
#include "platform/engine/Object.h"
#include "platform/engine/Rendering.h"
#include "platform/engine/Transform.h"

namespace pc {

class CameraCutShots : public Behaviour {
 public:
  const char* typeName() const override { return "CameraCutShots"; }
  static inline Ref<CameraCutShots> max;

  Ref<Transform> point_1, point_2;
  Ref<Camera> startCam;
  float duration = 1.5f;
  Ref<Transform> target;

  void positionone();
  void position2();
  void endOfCameraAnim();
  void disableStartCamera();

  void Awake() override { max = this; }
  void Start() override;
  void LateUpdate() override;
  void OnDisable() override;
};

}  // namespace pc
