/*
 * Squashes the scale on an accepted press and sets it to one on release, so the button's rest
 * scale should be one.
 */
#include "uimotion/longSooth.h"

#include "platform/engine/GameObject.h"

namespace pc {

void longSooth::OnPointerDown(const PointerEventData&) {
  if (!ReactsToPress()) return;
  transform().setLocalScale({0.95f, 0.9f, 0.95f});
}

void longSooth::OnPointerUp(const PointerEventData&) { transform().setLocalScale(Vector3::one()); }

}  // namespace pc
