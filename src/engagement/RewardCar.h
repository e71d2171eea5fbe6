#pragma once
// The reward-car page: a placeholder page that can only be closed; its claim
// control has no effect.

#include "platform/engine/Behaviour.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Object.h"

namespace pc {

class RewardCar : public Behaviour {
 public:
  const char* typeName() const override { return "RewardCar"; }

  Ref<GameObject> Page;  // hidden on creation

  void Awake() override;
  void claimBtnClick() {}
  void CloseNow();
};

}  // namespace pc
