#pragma once
// Press feedback by punch: the button swells vertically and springs back;
// also drives a radial fill of its image.

#include "uimotion/FillablePress.h"

namespace pc {

class ButtonClickEffect : public FillablePress {
 public:
  const char* typeName() const override { return "ButtonClickEffect"; }
  void OnPointerDown(const PointerEventData& e) override;
  void OnPointerUp(const PointerEventData& e) override;
};

}  // namespace pc
