#include "ads/CallbacksController.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>

#include "ads/CoinsAddedPopUp.h"
#include "foundation/PrefKeys.h"
#include "platform/engine/Log.h"
#include "platform/engine/Trace.h"

namespace pc {

void CallbacksController::Awake() { instance = this; }

void CallbacksController::VideoRewardCallback(bool isRewarded) {
  if (!isRewarded) return;
  if (!AdManager::instance) {
    Debug::LogError("CallbacksController: no session manager; the video reward is not known");
    return;
  }
  AdManager& manager = *AdManager::instance;
  switch (manager.VideoRewardType) {
    case AdManager::RewardType::Coins:
      AddCoins(manager.VideoRewardCoins, AdManager::RewardDescType::WatchVideo, AdManager::RewardType::Coins);
      break;
    case AdManager::RewardType::DoubleCoins:
    case AdManager::RewardType::Resume:
    case AdManager::RewardType::WelcomeGift:
    case AdManager::RewardType::WatchVideoAgain:
      break;
  }
}

void CallbacksController::AddCoins(int coins, AdManager::RewardDescType rewardDescType,
                                   AdManager::RewardType rewardType) {
  AdManager::ShowToast(std::to_string(coins) + " Coins added..!");
  // A stored total never wraps round, whatever a remote reward amount says.
  const int64_t sum = static_cast<int64_t>(PrefKeys::InGameCoins.Get()) + coins;
  const int total = static_cast<int>(std::clamp<int64_t>(sum, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
  PrefKeys::InGameCoins.Set(total);
  Trace::Record("coins", {{"added", coins}, {"total", total}});
  if (rewardType == AdManager::RewardType::WelcomeGift || rewardType == AdManager::RewardType::WatchVideoAgain) return;
  if (!CoinsAddedPopUp::instance) {
    Debug::LogError("CallbacksController: no coins-added pop-up to show the reward");
    return;
  }
  CoinsAddedPopUp::instance->Open(coins, rewardDescType);
}

}  // namespace pc
