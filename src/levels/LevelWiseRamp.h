#pragma once
// Names the launch object of the ramp that is shown. The ramp shown last
// publishes itself every time it is enabled, so switching back to a ramp
// launches (and measures) from that ramp again.

#include "platform/engine/Behaviour.h"
#include "platform/engine/GameObject.h"

namespace pc {

class LevelWiseRamp : public Behaviour {
 public:
  const char* typeName() const override { return "LevelWiseRamp"; }
  static inline Ref<LevelWiseRamp> mee;
  Ref<GameObject> startObject;
  void Awake() override { mee = this; }
  void OnEnable() override { mee = this; }
};

}  // namespace pc
