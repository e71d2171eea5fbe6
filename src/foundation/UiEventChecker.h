#pragma once
// Makes sure the scene has a UI event dispatcher: creates one (with its
// input module forced active) when none exists.

#include "platform/engine/Behaviour.h"

namespace pc {

class UiEventChecker : public Behaviour {
 public:
  const char* typeName() const override { return "UiEventChecker"; }
  void Awake() override;
};

}  // namespace pc
