#pragma once
// A stop zone of a car-jump landing area. Any collider entering it ends the
// launch push; the player car entering it makes it the pending result: 3 s
// later the time scale goes back to 1, 5 s later the distance from the launch
// object to this zone is the jump's result, and 3 s after that the result
// screen opens. A later zone entered within the 5 s replaces the result.

#include "platform/engine/Behaviour.h"
#include "platform/engine/Object.h"

namespace pc {

class carStoppingTriggers_kx : public Behaviour {
 public:
  const char* typeName() const override { return "carStoppingTriggers_kx"; }
  static inline Ref<carStoppingTriggers_kx> currentTrigger;

  void delayTimeScale();
  void showResult();
  void delayCallGameOver();
  void OnTriggerEnter(Collider& other) override;
};

}  // namespace pc
