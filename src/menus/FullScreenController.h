#pragma once
// On the first run only, leaves full screen and enters it again a second
// later (the display settles on the device's real size).

#include "platform/engine/Behaviour.h"

namespace pc {

class FullScreenController : public Behaviour {
 public:
  const char* typeName() const override { return "FullScreenController"; }

  void Awake() override;
  void ShowFullScreen();
};

}  // namespace pc
