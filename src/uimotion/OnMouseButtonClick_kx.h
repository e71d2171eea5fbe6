#pragma once
// Gives a three-dimensional object the click event list that screen buttons have.

#include "platform/engine/Behaviour.h"
#include "platform/ui/Widgets.h"

namespace pc {

class OnMouseButtonClick_kx : public Behaviour {
 public:
  const char* typeName() const override { return "OnMouseButtonClick_kx"; }

  UIEvent<> m_OnMouseClicked;

  void OnPointerDown(const PointerEventData& e) override;
};

}  // namespace pc
