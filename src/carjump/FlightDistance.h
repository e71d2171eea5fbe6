#pragma once
// The distance label while the car flies: from the launch object to the car,
// along the ground, growing with the flight from the launch on, until a stop
// zone writes the measured distance there or a result page opens.

#include "platform/engine/Behaviour.h"

namespace pc {

class FlightDistance : public Behaviour {
 public:
  const char* typeName() const override { return "FlightDistance"; }
  void Update() override;

 private:
  bool m_launched = false;
  int m_shown = -1;
};

}  // namespace pc
