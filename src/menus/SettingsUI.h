#pragma once
// The settings page's entrance: its left-hand elements slide in and its
// buttons scale up, each time the page is enabled.

#include <vector>

#include "platform/engine/Behaviour.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Object.h"
#include "platform/ui/Widgets.h"

namespace pc {

class SettingsUI : public Behaviour {
 public:
  const char* typeName() const override { return "SettingsUI"; }

  std::vector<Ref<GameObject>> LeftElements;
  std::vector<Ref<GameObject>> Scalebuttons;
  float distance = 0;
  float startAfter = 0;
  Ref<Slider> QualitySlider;  // not driven here

  void OnEnable() override;
  // `wait` seconds more before each tween: the enabling asks with startAfter,
  // so the elements wait at their start from the first frame.
  void tweenLeft(float wait = 0);
};

}  // namespace pc
