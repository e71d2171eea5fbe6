#pragma once
// A propeller spinning about its own up axis, a fixed angle a frame.

#include "platform/engine/Behaviour.h"

namespace pc {

class Propeller_Plane : public Behaviour {
 public:
  const char* typeName() const override { return "Propeller_Plane"; }

  float duration = 5;  // degrees per frame

  void Update() override {
    Transform& t = transform();
    t.setLocalRotation(t.localRotation() * m_turn({0, duration, 0}));
  }

 private:
  EulerCache m_turn;
};

}  // namespace pc
