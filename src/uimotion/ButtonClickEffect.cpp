#include "uimotion/ButtonClickEffect.h"

#include "platform/engine/GameObject.h"

namespace pc {

void StartFill(GameObject* element, const Ref<Image>& img, float fromVal, float to, float time, Ease ease) {
  if (!img) return;
  Tween::Value(element, fromVal, to).time(time).ease(ease).onUpdate("changeVal").Start();
}

ButtonClickEffect::ButtonClickEffect() {
  OnMessage("changeVal", [this](const MessageArg& a) {
    if (auto* v = std::get_if<float>(&a)) changeVal(*v);
  });
}

void ButtonClickEffect::Awake() { _img = GetComponent<Image>(); }

void ButtonClickEffect::OnPointerDown(const PointerEventData&) {
  if (Tween::IsTweening(gameObject()) || !_img || !_img->raycastTarget) return;
  Tween::PunchScale(gameObject()).y(1).time(0.2f).Start();
}

void ButtonClickEffect::OnPointerUp(const PointerEventData&) {}

void ButtonClickEffect::changeVal(float val) { _img->fillAmount = val; }

Routine ButtonClickEffect::FillEffect(float fromVal, float to, float time, float /*delay*/, Ease _ease) {
  StartFill(gameObject(), _img, fromVal, to, time, _ease);
  co_await EndOfFrame();
}

}  // namespace pc
