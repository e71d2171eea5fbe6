#pragma once
// Pulses its element's scale for ever, starting a while after each enabling.

#include "platform/engine/Behaviour.h"
#include "platform/tween/Ease.h"

namespace pc {

class PingPong : public Behaviour {
 public:
  const char* typeName() const override { return "PingPong"; }

  float X = 1.1f;
  float Y = 1.1f;
  float time = 0.2f;
  float startAfter = 0.5f;
  Ease effectType = Ease::easeInQuad;

  void OnEnable() override;
  void TweenIn();
};

}  // namespace pc
