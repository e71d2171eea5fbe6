/*
 * Each enabling starts an endless springy scale tween on every arrow, a tenth of a second apart;
 * startAfter 0.5 gives delays of 0.55, 0.65 and so on.
 */
#include "uimotion/Indication_arrows.h"

#include "platform/tween/Tween.h"

namespace pc {

void Indication_arrows::OnEnable() { TweenUI(startAfter); }

void Indication_arrows::TweenUI(float wait) {
  for (size_t i = 0; i < arrows.size(); ++i) {
    Tween::ScaleFrom(arrows[i].get())
        .x(0.5f)
        .y(1)
        .local()
        .time(0.5f)
        .delay(wait + (startAfter + static_cast<float>(i)) * 0.1f)
        .ease(Ease::spring)
        .loop(LoopType::loop)
        .Start();
  }
}

}  // namespace pc
