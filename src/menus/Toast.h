#pragma once
// An in-game text toast: a panel that shows a message for 4 seconds of game
// time and hides itself (not the Android toast of the plug-in bridge).

#include <string>

#include "platform/engine/Behaviour.h"
#include "platform/engine/Object.h"
#include "platform/ui/Widgets.h"

namespace pc {

class Toast : public Behaviour {
 public:
  const char* typeName() const override { return "Toast"; }

  float count = 0;
  Ref<Text> toastTxt;

  static constexpr float kShowSeconds = 4;

  void Awake() override;
  void Update() override;
  void showToastNow(std::string _msg);
};

}  // namespace pc
