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
  void TweenUI();
};

}  // namespace pc
