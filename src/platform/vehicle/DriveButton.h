#pragma once
// An on-screen driving control: holds its control (gas, brake, left, right)
// while a finger is down on it, and lets go when the finger lifts or the
// button goes away.

#include "platform/engine/Behaviour.h"
#include "platform/engine/Input.h"

namespace pc {

class DriveButton final : public Behaviour {
 public:
  const char* typeName() const override { return "DriveButton"; }
  Control control = Control::Gas;

  void OnPointerDown(const PointerEventData& e) override;
  void OnPointerUp(const PointerEventData& e) override;
  void OnDisable() override;

 private:
  bool m_down = false;
};

}  // namespace pc
