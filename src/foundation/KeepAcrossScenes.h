#pragma once
// Marks its own (root) object to survive every scene change.

#include "platform/engine/Behaviour.h"

namespace pc {

class KeepAcrossScenes : public Behaviour {
 public:
  const char* typeName() const override { return "KeepAcrossScenes"; }
  void Awake() override;
};

}  // namespace pc
