#pragma once
// A zone of a ramp level that ends the run when the player car enters it:
// the finish, or a fail volume (water, whose cause the car's water rule
// records, or a fall off the track, which records that the car slipped out).

#include "platform/engine/Behaviour.h"

namespace pc {

class LevelZone : public Behaviour {
 public:
  const char* typeName() const override { return "LevelZone"; }
  enum class Kind { Finish, Fail, Fall };
  Kind kind = Kind::Fail;
  void OnTriggerEnter(Collider& other) override;
};

}  // namespace pc
