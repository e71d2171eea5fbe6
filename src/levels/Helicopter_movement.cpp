/*
 * Flies the object along its path and back for as long as it is enabled: each finished leg
 * reverses movePath and books the next startMove.
 */
#include "levels/Helicopter_movement.h"

#include <algorithm>

#include "platform/tween/Tween.h"

namespace pc {

// Room made as the level starts, not on the flight's first leg.
void Helicopter_movement::Start() { m_points.reserve(movePath.size()); }

void Helicopter_movement::OnEnable() { Invoke("startMove", 0.1f, &Helicopter_movement::startMove); }

void Helicopter_movement::OnDisable() {
  // Both the booked start and the running tween must end, as either one would keep the flight
  // going.
  CancelInvoke("startMove");
  Tween::Stop(gameObject());
}

void Helicopter_movement::startMove() {
  m_points.clear();
  for (const auto& node : movePath) {
    // Positions are read anew for each leg, and nodes that no longer exist are skipped.
    if (GameObject* go = node.get()) m_points.push_back(go->transform().position());
  }
  if (m_points.empty()) return;
  Tween::MovePath(gameObject(), m_points)
      .time(3)
      .ease(Ease::linear)
      .onComplete([this] {
        std::reverse(movePath.begin(), movePath.end());
        if (isActiveAndEnabled()) Invoke("startMove", 0.1f, &Helicopter_movement::startMove);
      })
      .Start();
}

}  // namespace pc
