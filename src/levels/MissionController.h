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
  // A broken piece below this height fell past everything of the level: it
  // leaves the physics world instead of falling on for the rest of the level.
  float belowWorld = -100;
  // Where the autopilot drives, start to finish, and the least speed each
  // waypoint asks for (a jump's run-up; 0: any). Without speeds, none asks.
  std::vector<Vector3> waypoints;
  std::vector<float> waypointSpeeds;

  void Awake() override { max = this; }
  void OnDestroy() override {
    if (max == this) max = nullptr;
  }
  // Lets every glass piece fall under physics.
  void breakGlassTarget();
  // Once a second while broken pieces fall: those below the world are switched off.
  void Update() override;

 private:
  void dropFallenPieces();
  bool m_piecesFalling = false;
  float m_nextFallenCheck = 0;
};

}  // namespace pc
