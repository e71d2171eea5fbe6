#pragma once
// Press feedback by squash: the button shrinks a little while held; also
// drives a radial fill of its image.

#include "uimotion/FillablePress.h"

namespace pc {

class longSooth : public FillablePress {
 public:
  const char* typeName() const override { return "longSooth"; }
  void OnPointerDown(const PointerEventData& e) override;
  // Whatever the press did, the release puts the scale back.
  void OnPointerUp(const PointerEventData& e) override;
};

}  // namespace pc
