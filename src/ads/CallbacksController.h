#pragma once
// Coin rewards: the default outcome of a video no screen waits for, and the
// one payment every engagement reward goes through.

#include "ads/AdManager.h"
#include "platform/engine/Behaviour.h"
#include "platform/engine/Object.h"

namespace pc {

class CallbacksController : public Behaviour {
 public:
  const char* typeName() const override { return "CallbacksController"; }

  static inline Ref<CallbacksController> instance;

  void Awake() override;

  void VideoRewardCallback(bool isRewarded);
  void AddCoins(int coins, AdManager::RewardDescType rewardDescType, AdManager::RewardType rewardType);
};

}  // namespace pc
