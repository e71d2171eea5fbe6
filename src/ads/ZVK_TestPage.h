#pragma once
// The maker's empty test page. The game's own page of the engagement buttons
// carries it; its operations are placeholders of the kit and do nothing.

#include "platform/engine/Behaviour.h"

namespace pc {

class ZVK_TestPage : public Behaviour {
 public:
  const char* typeName() const override { return "ZVK_TestPage"; }
  void clickOnPage(int /*pageID*/) {}
};

}  // namespace pc
