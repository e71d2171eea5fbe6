/*
 * Marks the button's control as held while pressed; m_down makes the release run once, whether the
 * finger lifts or OnDisable comes first.
 */
#include "platform/vehicle/DriveButton.h"

#include "platform/engine/Engine.h"

namespace pc {

void DriveButton::OnPointerDown(const PointerEventData&) {
  m_down = true;
  Engine::current().input().SetHeld(control, true);
}

void DriveButton::OnPointerUp(const PointerEventData&) {
  if (!m_down) return;
  m_down = false;
  Engine::current().input().SetHeld(control, false);
}

void DriveButton::OnDisable() {
  if (m_down) OnPointerUp({});
}

}  // namespace pc
