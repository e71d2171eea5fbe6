#pragma once
// A development tool: clears the whole preferences store when its scene
// starts. No shipped scene carries it, since it wipes all progress.

#include "platform/engine/Behaviour.h"

namespace pc {

class playerPrefDeletor : public Behaviour {
 public:
  const char* typeName() const override { return "playerPrefDeletor"; }
  void Start() override;
};

}  // namespace pc
