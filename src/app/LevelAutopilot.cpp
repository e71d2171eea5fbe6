/*
 * Turns the car's position and the mission's waypoints into steer, gas and brake once per
 * LateUpdate, after looking for an open result page. Progress is kept in m_next from frame to
 * frame, and SceneUnloading resets it together with the result timer.
 */
#include "app/LevelAutopilot.h"

#include <cmath>

#include "levels/GameOverController.h"
#include "levels/M_GameManager.h"
#include "levels/MissionController.h"
#include "platform/engine/Application.h"
#include "platform/engine/GameObject.h"
#include "platform/vehicle/VehicleController.h"

namespace pc {

void LevelAutopilot::QuitAfterResult() {
  M_GameManager* level = M_GameManager::max.get();
  if (!quitAfterResult || !level) return;
  auto shown = [](const Ref<GameOverController>& screen) {
    GameOverController* s = screen.get();
    return s && ((s->LevelCompletedPage && s->LevelCompletedPage->activeInHierarchy()) ||
                 (s->LevelFailPage && s->LevelFailPage->activeInHierarchy()));
  };
  if (!shown(level->LevelCompletedObj) && !shown(level->LevelFailObj)) return;
  const double now = Engine::current().time().unscaledTime;
  if (m_resultAt < 0) m_resultAt = now;
  // Unscaled time keeps counting while the game's time scale is 0. A page first seen at 40 s quits
  // at 42 s, and quitRequested prevents asking twice.
  if (now - m_resultAt >= 2 && !Application::quitRequested()) Application::Quit();
}

void LevelAutopilot::LateUpdate() {
  if (!on) return;
  QuitAfterResult();
  VehicleController* car = VehicleController::Player();
  MissionController* mission = MissionController::max.get();
  if (!car || !mission || mission->waypoints.empty() || !car->isActiveAndEnabled()) return;
  const Transform& t = car->transform();
  const Vector3 at = t.position();
  const Vector3 forward = t.forward();
  const auto& points = mission->waypoints;
  const Vector3 lane{laneOffset, 0, 0};  // the track runs along +z
  // A waypoint counts as passed once it is close or behind the car.
  while (m_next < static_cast<int>(points.size())) {
    const Vector3 to = points[static_cast<size_t>(m_next)] + lane - at;
    const float flat = std::sqrt(to.x * to.x + to.z * to.z);
    // The dot product with the car's forward is positive for points ahead; height is ignored.
    if (flat > reachRadius && to.x * forward.x + to.z * forward.z > 0) break;
    ++m_next;
  }
  // Past the end, the last waypoint stays the target, which keeps the index valid.
  if (m_next >= static_cast<int>(points.size())) m_next = static_cast<int>(points.size()) - 1;
  const Vector3 to = points[static_cast<size_t>(m_next)] + lane - at;
  const float heading = std::atan2(forward.x, forward.z);
  // Wrapped to the shorter turn: bearing -3.0 against heading 3.0 gives -6.0, which becomes about
  // 0.28.
  float off = std::atan2(to.x, to.z) - heading;
  while (off > Mathf::PI) off -= 2 * Mathf::PI;
  while (off < -Mathf::PI) off += 2 * Mathf::PI;
  // With fullSteerAngle 0.5, being 0.25 rad off gives half steer.
  car->steerInput = Mathf::Clamp(off / fullSteerAngle, -1, 1);
  const float speed = car->speed();
  // From cruiseSpeed to 3 above it the car coasts, so gas and brake do not alternate.
  car->gasInput = speed < cruiseSpeed ? 1.0f : 0.0f;
  car->brakeInput = speed > cruiseSpeed + 3 ? 1.0f : 0.0f;
}

}  // namespace pc
