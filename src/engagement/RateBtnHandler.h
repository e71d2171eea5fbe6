#pragma once
// A rate button on a screen: opens the rate page until the player has rated,
// then stays off.

#include "platform/engine/Behaviour.h"

namespace pc {

class RateBtnHandler : public Behaviour {
 public:
  const char* typeName() const override { return "RateBtnHandler"; }

  void OnEnable() override;
  void OnDisable() override;
  void Start() override;
  void SuccessCallBack();
  void FailCallBack();
};

}  // namespace pc
