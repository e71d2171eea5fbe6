#pragma once
// A flying saucer that visits its targets in order at 60 units a second and
// stays at the last one.

#include <vector>

#include "platform/engine/Behaviour.h"
#include "platform/engine/GameObject.h"

namespace pc {

class Ufo : public Behaviour {
 public:
  const char* typeName() const override { return "Ufo"; }

  std::vector<Ref<GameObject>> ufoTargetObj;
  int n = 0;  // the current target

  static constexpr float kSpeed = 60;

  void Update() override;
};

}  // namespace pc
