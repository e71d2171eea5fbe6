#pragma once
// Keeps HUD elements out of sight while a page covers the game (pause, the
// pre-fail page, a result screen), so a corner control neither shows beside
// the page nor takes a press meant for it.

#include <vector>

#include "platform/engine/Behaviour.h"
#include "platform/engine/GameObject.h"

namespace pc {

class HideUnderPages : public Behaviour {
 public:
  const char* typeName() const override { return "HideUnderPages"; }

  std::vector<Ref<GameObject>> pages;
  std::vector<Ref<GameObject>> hidden;

  void LateUpdate() override;
};

}  // namespace pc
