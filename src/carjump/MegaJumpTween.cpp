/*
 * Scales the objects up from zero in x and y, one after another: the first waits 0.05 s, the
 * second 0.15 s.
 */
#include "carjump/MegaJumpTween.h"

#include "platform/tween/Tween.h"

namespace pc {

void MegaJumpTween::OnEnable() {
  for (size_t i = 0; i < Objects.size(); ++i) {
    if (!Objects[i]) continue;
    Tween::ScaleFrom(Objects[i].get())
        .x(0)
        .y(0)
        .time(0.2f)
        .delay((static_cast<float>(i) + 0.5f) * 0.1f)
        .ease(Ease::easeInBounce)
        .Start();
  }
  Invoke("hideSelf", 2, [this] { gameObject()->SetActive(false); });
}

}  // namespace pc
