#pragma once
// Spins a wheel model about its own x axis by `weelspeed` degrees a frame, in
// the ramp-level scene only.

#include "platform/engine/Behaviour.h"

namespace pc {

class rotatetyre : public Behaviour {
 public:
  const char* typeName() const override { return "rotatetyre"; }
  float weelspeed = 100;
  bool needtorotate = false;
  void OnEnable() override;
  void Update() override;
};

}  // namespace pc
