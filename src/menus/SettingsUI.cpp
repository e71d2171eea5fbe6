/*
 * Builds the settings entrance from two staggered sets of "from" tweens, both started by OnEnable.
 */
#include "menus/SettingsUI.h"

#include "platform/tween/Tween.h"

namespace pc {

void SettingsUI::OnEnable() { tweenLeft(startAfter); }

void SettingsUI::tweenLeft(float wait) {
  for (size_t j = 0; j < LeftElements.size(); ++j) {
    GameObject* go = LeftElements[j].get();
    if (!go) continue;
    // The start is relative to the resting place: at x 100 with distance -300, the element slides
    // from -200 back to 100.
    Tween::MoveFrom(go)
        .x(go->transform().position().x + distance)
        .time(0.5f)
        .delay(wait + (static_cast<float>(j) + 0.2f) * 0.1f)
        .ease(Ease::spring)
        .Start();
  }
  for (size_t j = 0; j < Scalebuttons.size(); ++j) {
    Tween::ScaleFrom(Scalebuttons[j].get())
        .x(0)
        .y(0)
        .local()
        .time(0.5f)
        .delay(wait + (startAfter + static_cast<float>(j) + 0.2f) * 0.1f)
        .ease(Ease::spring)
        .Start();
  }
}

}  // namespace pc
