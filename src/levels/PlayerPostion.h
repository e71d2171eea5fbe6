#pragma once
// The places where knocked-over bystanders come back, used in order, each
// once.

#include <vector>

#include "platform/engine/Behaviour.h"
#include "platform/engine/GameObject.h"

namespace pc {

class PlayerPostion : public Behaviour {
 public:
  const char* typeName() const override { return "PlayerPostion"; }

  static inline Ref<PlayerPostion> mee;

  std::vector<Ref<GameObject>> array;
  int counter = 0;  // the next free entry

  void Awake() override { mee = this; }
  // Puts `node` on the next free place; does nothing once all are used.
  static void addCharHere(Transform& node);
};

}  // namespace pc
