#pragma once
// The entrance of the level-complete page.

#include <vector>

#include "platform/engine/Behaviour.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Object.h"

namespace pc {

class LevelCompleteUI : public Behaviour {
 public:
  const char* typeName() const override { return "LevelCompleteUI"; }

  std::vector<Ref<GameObject>> Scalebuttons;
  std::vector<Ref<GameObject>> MoveButtons;  // four

  void OnEnable() override;
  void TweenLC();
};

}  // namespace pc
