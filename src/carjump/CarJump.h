#pragma once
// Brakes the player vehicle whenever gas is not pressed. Runs after the
// vehicle has read the driver's controls for the frame, so its brake holds
// for the next physics steps.

#include "platform/engine/Behaviour.h"

namespace pc {

class CarJump : public Behaviour {
 public:
  const char* typeName() const override { return "CarJump"; }
  void LateUpdate() override;
};

}  // namespace pc
