#include "app/LevelAutopilot.h"

#include <algorithm>
#include <cmath>

#include "levels/GameOverController.h"
#include "levels/M_GameManager.h"
#include "levels/MissionController.h"
#include "platform/engine/Application.h"
#include "platform/engine/GameObject.h"
#include "platform/vehicle/VehicleController.h"

namespace pc {

namespace {

float Flat(Vector3 v) { return std::sqrt(v.x * v.x + v.z * v.z); }

constexpr float kJumpOvershoot = 1.2f;  // the most over a jump's speed the car takes it at
constexpr float kOffRoadLookAhead = 150;  // metres of the plan looked over for braking off the road

}  // namespace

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

void LevelAutopilot::Plan(const MissionController& mission) {
  const auto& points = mission.waypoints;
  const size_t n = points.size();
  m_line = &mission;
  m_next = 0;
  m_along.assign(n, 0);
  for (size_t i = 1; i < n; ++i) m_along[i] = m_along[i - 1] + Flat(points[i] - points[i - 1]);
  // A curve's radius from the turn between the chords of about 10 m of line on either side.
  std::vector<float> cap(n, cruiseSpeed * pace);
  for (size_t i = 0; i < n; ++i) {
    size_t a = i, b = i;
    while (a > 0 && m_along[i] - m_along[a] < 10) --a;
    while (b + 1 < n && m_along[b] - m_along[i] < 10) ++b;
    if (a == i || b == i) continue;
    const Vector3 in = points[i] - points[a], out = points[b] - points[i];
    const float turn = std::fabs(std::atan2(in.x * out.z - in.z * out.x, in.x * out.x + in.z * out.z));
    if (turn < 1e-3f) continue;
    // The chords' middles lie half the span apart, and between them the line turns by `turn`.
    const float radius = (m_along[b] - m_along[a]) / 2 / turn;
    cap[i] = std::min(cap[i], std::sqrt(cornerGrip * radius) * pace);
  }
  // A jump's run-up: fast enough to clear the gap, and not so fast that the car overshoots the landing.
  for (size_t i = 0; i < n && i < mission.waypointSpeeds.size(); ++i) {
    const float need = mission.waypointSpeeds[i];
    if (need > 0) cap[i] = std::clamp(cap[i], need, need * kJumpOvershoot);
  }
  // From the end back: never faster than braking in time for what lies ahead allows.
  m_speed = cap;
  for (size_t i = n - 1; i-- > 0;) {
    const float ahead = std::sqrt(m_speed[i + 1] * m_speed[i + 1] + 2 * brakeDecel * (m_along[i + 1] - m_along[i]));
    m_speed[i] = std::min(m_speed[i], ahead);
    if (i < mission.waypointSpeeds.size()) m_speed[i] = std::max(m_speed[i], mission.waypointSpeeds[i]);
  }
}

// On a surface that grips less than the road (the grass), a curve's speed goes with the root of
// the grip and the brakes pull with the grip: the plan's speeds so scaled, braking in time for
// what lies ahead at the grass's pull. The road's plan elsewhere.
float LevelAutopilot::OffRoadSpeed(const VehicleController& car, size_t here) const {
  float grip = 0;
  int grounded = 0;
  for (int i = 0; i < VehicleController::kWheels; ++i) {
    if (!car.WheelGrounded(i)) continue;
    grip += car.WheelGrip(i);
    ++grounded;
  }
  if (grounded == 0) return m_speed[here];
  grip = std::clamp(grip / static_cast<float>(grounded), 0.05f, 1.0f);
  if (grip > 0.99f) return m_speed[here];
  const float root = std::sqrt(grip);
  float limit = m_speed[here] * root;
  for (size_t j = here + 1; j < m_speed.size() && m_along[j] - m_along[here] < kOffRoadLookAhead; ++j) {
    const float there = m_speed[j] * root;
    limit = std::min(limit, std::sqrt(there * there + 2 * brakeDecel * grip * (m_along[j] - m_along[here])));
  }
  return limit;
}

Vector3 LevelAutopilot::At(float s, Vector3& direction) const {
  const auto& points = m_line->waypoints;
  const size_t n = points.size();
  size_t i = static_cast<size_t>(m_next);
  while (i + 2 < n && m_along[i + 1] < s) ++i;
  const Vector3 leg = points[i + 1] - points[i];
  const float length = std::max(1e-3f, m_along[i + 1] - m_along[i]);
  direction = Vector3{leg.x, 0, leg.z} * (1 / length);
  return points[i] + leg * ((s - m_along[i]) / length);
}

void LevelAutopilot::LateUpdate() {
  if (!on) return;
  QuitAfterResult();
  VehicleController* car = VehicleController::Player();
  MissionController* mission = MissionController::max.get();
  if (!car || !mission || mission->waypoints.size() < 2 || !car->isActiveAndEnabled()) return;
  if (m_line != mission || m_along.size() != mission->waypoints.size()) Plan(*mission);
  const Transform& t = car->transform();
  const Vector3 at = t.position();
  const Vector3 forward = t.forward();
  const auto& points = mission->waypoints;
  const int last = static_cast<int>(points.size()) - 1;
  // The nearest waypoint, looked for a little way on from the last one, so
  // that where the line comes back near itself the car keeps to its part.
  int best = m_next;
  float nearest = Flat(points[static_cast<size_t>(m_next)] - at);
  const float from = m_along[static_cast<size_t>(m_next)];
  for (int i = m_next + 1; i <= last && m_along[static_cast<size_t>(i)] - from < 80; ++i) {
    const float d = Flat(points[static_cast<size_t>(i)] - at);
    if (d < nearest) nearest = d, best = i;
  }
  // Set down away from there (a restart, a save point behind): the nearest of all.
  if (nearest > 30) {
    for (int i = 0; i <= last; ++i) {
      const float d = Flat(points[static_cast<size_t>(i)] - at);
      if (d < nearest) nearest = d, best = i;
    }
  }
  m_next = std::min(best, last - 1);
  const float speed = car->speed();
  const size_t here = static_cast<size_t>(m_next);
  Vector3 direction;
  const Vector3 ahead = At(m_along[here] + std::clamp(3 + 0.3f * speed, 5.0f, 14.0f), direction);
  const Vector3 aim = ahead + Vector3{direction.z, 0, -direction.x} * laneOffset;
  const Vector3 to = aim - at;
  float off = std::atan2(to.x, to.z) - std::atan2(forward.x, forward.z);
  while (off > Mathf::PI) off -= 2 * Mathf::PI;
  while (off < -Mathf::PI) off += 2 * Mathf::PI;
  car->steerInput = Mathf::Clamp(off / fullSteerAngle, -1, 1);
  const float want = std::min(m_speed[here], OffRoadSpeed(*car, here));
  car->gasInput = Mathf::Clamp((want - speed) / 2, 0, 1);
  car->brakeInput = speed > 1 ? Mathf::Clamp((speed - want - 0.5f) / 1.5f, 0, 1) : 0.0f;
}

}  // namespace pc
