#pragma once
// The menu page's entrance, its pulsing start button, and the rate, share,
// achievements and leaderboard buttons.

#include <vector>

#include "platform/engine/Behaviour.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Object.h"

namespace pc {

class MenuUI : public Behaviour {
 public:
  const char* typeName() const override { return "MenuUI"; }

  std::vector<Ref<GameObject>> buttons;
  float StartAfter = 0;
  Ref<GameObject> Startbutton;

  void OnEnable() override;
  // `wait` seconds more before each tween. The enabling asks with StartAfter:
  // its "from" tweens put the buttons on their start at once, not when the
  // entrance begins.
  void TweenUI(float wait = 0);
  void RateButtonClicked();
  void ShareButtonClicked();
  void Show_Acheivement();
  void Show_LeaderBoard();
};

}  // namespace pc
