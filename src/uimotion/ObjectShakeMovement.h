#pragma once
// Shakes its object once a second.

#include "platform/engine/Behaviour.h"

namespace pc {

class ObjectShakeMovement : public Behaviour {
 public:
  const char* typeName() const override { return "ObjectShakeMovement"; }
  void Start() override;
  void buttonPress();
};

}  // namespace pc
