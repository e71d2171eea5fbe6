#include "levels/Ufo.h"

#include <cmath>

#include "platform/engine/Time.h"

namespace pc {

void Ufo::Update() {
  if (n < 0 || n >= static_cast<int>(ufoTargetObj.size())) return;
  GameObject* target = ufoTargetObj[static_cast<size_t>(n)].get();
  if (!target) return;
  const Vector3 from = transform().position();
  const Vector3 to = target->transform().position();
  const float distance = Vector3::Distance(from, to);
  // Rounded to the nearest whole number, halves to even, as the saucer's arrival test.
  if (std::nearbyint(distance) == 0) {
    ++n;
    return;
  }
  const float step = kSpeed * Time::deltaTime();
  transform().setPosition(step >= distance ? to : from + (to - from) * (step / distance));
}

}  // namespace pc
