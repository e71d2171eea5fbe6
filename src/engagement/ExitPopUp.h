#pragma once
// The exit pop-up's focus watch: a loss of focus the game itself causes (an
// ad, the share sheet, a store page) is announced first, so it is not taken
// for the player leaving.

#include "platform/engine/Behaviour.h"
#include "platform/engine/Object.h"

namespace pc {

class ExitPopUp : public Behaviour {
 public:
  const char* typeName() const override { return "ExitPopUp"; }

  static inline Ref<ExitPopUp> instance;

  // True from creation until 2 s after the first announcement.
  bool expectedFocus = true;

  void Awake() override;

  // The coming loss of focus is the game's own for the next 2 s.
  static void setExpectedFocus();
  void delayexpectedFocus();
};

}  // namespace pc
