#pragma once
// Drives the player car of a ramp level along the level's waypoints (a road's
// middle, a point every 2 m): it steers at a point a little ahead on that
// line, and holds a speed that the line's curves allow, braking in time for
// the next one, and that its jumps need, slower and braking sooner where the
// surface under its wheels grips less than the road (the grass). Writes the
// vehicle's inputs after its Update, so it wins over the held controls for the
// coming physics steps. With
// quitAfterResult it ends the application 2 s (real time) after an outcome
// screen of the level has opened.

#include <vector>

#include "platform/engine/Engine.h"

namespace pc {

class MissionController;
class VehicleController;

class LevelAutopilot final : public EngineSystem {
 public:
  bool on = true;
  bool quitAfterResult = false;
  float cruiseSpeed = 24;       // m/s on the straights
  float cornerGrip = 6;         // m/s^2 across the car it allows in a curve
  float brakeDecel = 5;         // m/s^2 it plans to brake at before a curve
  float pace = 1;               // a cautious driver below 1: every speed but a jump's scaled
  float fullSteerAngle = 0.4f;  // radians off the aim at which the wheel is full over
  float laneOffset = 0;         // metres to the right of the line

  void LateUpdate() override;
  void SceneUnloading() override {
    m_line = nullptr;
    m_resultAt = -1;
  }

  // How far along the line the car has come, in metres.
  float distanceDriven() const { return m_along.empty() ? 0 : m_along[static_cast<size_t>(m_next)]; }

 private:
  void QuitAfterResult();
  void Plan(const MissionController& mission);
  // The speed to keep at waypoint `here` on the surface under the car's wheels.
  float OffRoadSpeed(const VehicleController& car, size_t here) const;
  // The point `s` metres along the line (on past its end along the last leg), and the line's direction there.
  Vector3 At(float s, Vector3& direction) const;

  const MissionController* m_line = nullptr;
  std::vector<float> m_along;  // metres from the first waypoint
  std::vector<float> m_speed;  // what to be at, with the braking for what comes
  int m_next = 0;              // the waypoint nearest the car
  double m_resultAt = -1;
};

}  // namespace pc
