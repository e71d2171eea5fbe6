#pragma once
// Drives the player car of a ramp level through the level's waypoints: it
// steers at the next waypoint ahead, holds the gas up to a cruising speed
// and brakes above it. Writes the vehicle's inputs after its Update, so it
// wins over the held controls for the coming physics steps. With
// quitAfterResult it ends the application 2 s (real time) after an outcome
// screen of the level has opened.

#include "platform/engine/Engine.h"

namespace pc {

class LevelAutopilot final : public EngineSystem {
 public:
  bool on = true;
  bool quitAfterResult = false;
  float cruiseSpeed = 24;   // m/s
  float reachRadius = 10;   // a waypoint this close counts as passed
  float fullSteerAngle = 0.5f;  // radians off the target at which the wheel is full over
  float laneOffset = 0;         // metres to the right of the waypoints

  void LateUpdate() override;
  void SceneUnloading() override {
    m_next = 0;
    m_resultAt = -1;
  }

  int nextWaypoint() const { return m_next; }

 private:
  void QuitAfterResult();
  int m_next = 0;
  double m_resultAt = -1;
};

}  // namespace pc
