#include "uimotion/longSooth.h"

#include "platform/engine/GameObject.h"
#include "uimotion/ButtonClickEffect.h"

namespace pc {

longSooth::longSooth() {
  OnMessage("changeVal", [this](const MessageArg& a) {
    if (auto* v = std::get_if<float>(&a)) changeVal(*v);
  });
}

void longSooth::Awake() { _img = GetComponent<Image>(); }

void longSooth::OnPointerDown(const PointerEventData&) {
  if (Tween::IsTweening(gameObject()) || !_img || !_img->raycastTarget) return;
  transform().setLocalScale({0.95f, 0.9f, 0.95f});
}

void longSooth::OnPointerUp(const PointerEventData&) { transform().setLocalScale(Vector3::one()); }

void longSooth::changeVal(float val) { _img->fillAmount = val; }

Routine longSooth::FillEffect(float fromVal, float to, float time, float /*delay*/, Ease _ease) {
  StartFill(gameObject(), _img, fromVal, to, time, _ease);
  co_await EndOfFrame();
}

}  // namespace pc
