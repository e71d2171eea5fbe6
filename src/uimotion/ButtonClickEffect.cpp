/*
 * Punches the button's vertical scale for 0.2 seconds on a press; the punch springs back by
 * itself, so the release does nothing.
 */
#include "uimotion/ButtonClickEffect.h"

#include "platform/engine/GameObject.h"

namespace pc {

void ButtonClickEffect::OnPointerDown(const PointerEventData&) {
  if (!ReactsToPress()) return;
  Tween::PunchScale(gameObject()).y(1).time(0.2f).Start();
}

void ButtonClickEffect::OnPointerUp(const PointerEventData&) {}

}  // namespace pc
