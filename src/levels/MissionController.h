#pragma once
// The data of one ramp level, carried by its template: the time left, the
// save points, the start point and where the car faces there, and the glass
// target.

#include <vector>

#include "platform/engine/Behaviour.h"
#include "platform/engine/GameObject.h"

namespace pc {

class MissionController : public Behaviour {
 public:
  const char* typeName() const override { return "MissionController"; }

  static inline Ref<MissionController> max;

  int missionValue = 60;  // whole seconds left; the level's limit at first
  std::vector<Ref<GameObject>> savePoints;
  Ref<GameObject> levelStartPoint;
  Ref<GameObject> rampLookAtObject;
  Ref<GameObject> targetBreak;  // parent of the glass pieces
  // Where the autopilot drives, start to finish.
  std::vector<Vector3> waypoints;

  void Awake() override { max = this; }
  void OnDestroy() override {
    if (max == this) max = nullptr;
  }
  // Lets every glass piece fall under physics.
  void breakGlassTarget();
};

}  // namespace pc
