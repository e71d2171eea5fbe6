#pragma once
// A landing ground: the player car that enters it is braked (drag 3).

#include "platform/engine/Behaviour.h"

namespace pc {

class GroundPlaneDetection : public Behaviour {
 public:
  const char* typeName() const override { return "GroundPlaneDetection"; }
  void OnTriggerEnter(Collider& other) override;
};

}  // namespace pc
