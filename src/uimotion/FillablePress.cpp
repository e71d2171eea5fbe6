/*
 * Caches the object's Image in Awake and animates its fill through the "changeVal" message, which
 * the constructor routes to the method.
 */
#include "uimotion/FillablePress.h"

#include "platform/engine/GameObject.h"

namespace pc {

FillablePress::FillablePress() {
  OnMessage("changeVal", [this](const MessageArg& a) {
    if (auto* v = std::get_if<float>(&a)) changeVal(*v);
  });
}

void FillablePress::Awake() { _img = GetComponent<Image>(); }

void FillablePress::changeVal(float val) { _img->fillAmount = val; }

Routine FillablePress::FillEffect(float fromVal, float to, float time, float /*delay*/, Ease _ease) {
  // Without an image no tween starts, so changeVal is not sent to an empty _img.
  if (_img) Tween::Value(gameObject(), fromVal, to).time(time).ease(_ease).onUpdate("changeVal").Start();
  co_await EndOfFrame();
}

bool FillablePress::ReactsToPress() const {
  // A tween still running on the object, a fill included, makes a press do nothing.
  return !Tween::IsTweening(gameObject()) && _img && _img->raycastTarget;
}

}  // namespace pc
