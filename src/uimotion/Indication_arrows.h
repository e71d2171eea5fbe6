#pragma once
// Arrows that bounce in one after another and keep bouncing.

#include <vector>

#include "platform/engine/Behaviour.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Object.h"

namespace pc {

class Indication_arrows : public Behaviour {
 public:
  const char* typeName() const override { return "Indication_arrows"; }

  std::vector<Ref<GameObject>> arrows;
  float startAfter = 0;

  void OnEnable() override;
  // `wait` seconds more before each tween: the enabling asks with startAfter,
  // so the arrows wait at their start from the first frame.
  void TweenUI(float wait = 0);
};

}  // namespace pc
