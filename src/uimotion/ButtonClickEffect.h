#pragma once
// Press feedback by punch: the button swells vertically and springs back;
// also drives a radial fill of its image.

#include "platform/engine/Behaviour.h"
#include "platform/engine/Object.h"
#include "platform/engine/Routine.h"
#include "platform/tween/Tween.h"
#include "platform/ui/Widgets.h"

namespace pc {

class ButtonClickEffect : public Behaviour {
 public:
  const char* typeName() const override { return "ButtonClickEffect"; }
  ButtonClickEffect();

  Ref<Image> _img;

  void Awake() override;
  void OnPointerDown(const PointerEventData& e) override;
  void OnPointerUp(const PointerEventData& e) override;

  void changeVal(float val);
  // `delay` is taken and not applied: the fill starts at once.
  Routine FillEffect(float fromVal, float to, float time, float delay, Ease _ease);
};

// Starts a fill on the element's image that calls changeVal on it each frame.
void StartFill(GameObject* element, const Ref<Image>& img, float fromVal, float to, float time, Ease ease);

}  // namespace pc
