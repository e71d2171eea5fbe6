#pragma once
// A short pop-in of a group of screen objects; 2 s after it starts, its own
// object hides.

#include <vector>

#include "platform/engine/Behaviour.h"
#include "platform/engine/GameObject.h"

namespace pc {

class MegaJumpTween : public Behaviour {
 public:
  const char* typeName() const override { return "MegaJumpTween"; }
  std::vector<Ref<GameObject>> Objects;
  void OnEnable() override;
};

}  // namespace pc
