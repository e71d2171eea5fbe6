/*
 * Each late frame moves the jet straight towards the current point and then tests for arrival. The
 * way back needs no code of its own: the list itself is reversed and walked forwards again.
 */
#include "levels/drawPath.h"

#include <algorithm>

#include "platform/engine/Time.h"

namespace pc {

void drawPath::OnEnable() {
  GameObject* jet = JetPlane.get();
  if (!jet || movePath.empty() || !movePath.front()) return;
  jet->transform().setPosition(movePath.front()->transform().position());
}

void drawPath::LateUpdate() {
  GameObject* jet = JetPlane.get();
  if (!jet || !(speedToMove > 0) || movePath.empty()) return;
  if (currentPathID < 0 || currentPathID >= static_cast<int>(movePath.size())) currentPathID = 0;
  GameObject* point = movePath[static_cast<size_t>(currentPathID)].get();
  if (!point) return;
  Transform& t = jet->transform();
  const Vector3 to = point->transform().position();
  const Vector3 from = t.position();
  const float distance = Vector3::Distance(from, to);
  const float step = speedToMove * Time::deltaTime();
  // Clamped so that a long frame cannot overshoot, and so that a distance of 0 is never divided
  // by.
  t.setPosition(step >= distance ? to : from + (to - from) * (step / distance));
  // Turning leaves the position as it is: read once.
  const float left = Vector3::Distance(t.position(), to);
  if (left > 0.0001f) t.LookAt(to);
  if (left <= reachDistance) ++currentPathID;
  if (currentPathID >= static_cast<int>(movePath.size())) {
    currentPathID = 0;
    // The point just reached is now the first, so the jet passes it again before it heads for the
    // one before.
    std::reverse(movePath.begin(), movePath.end());
  }
}

}  // namespace pc
