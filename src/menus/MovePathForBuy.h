#pragma once
// Marks a path point in a scene; an editor view draws it as a small magenta
// wire sphere. It does nothing at run time.

#include "platform/engine/Behaviour.h"
#include "platform/engine/Math.h"

namespace pc {

class MovePathForBuy : public Behaviour {
 public:
  const char* typeName() const override { return "MovePathForBuy"; }
  static constexpr float kGizmoRadius = 0.25f;
  static constexpr Color kGizmoColor{1, 0, 1, 1};
};

}  // namespace pc
