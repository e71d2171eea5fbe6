/*
 * A watched video is turned into coins here: the session manager says what the video was for and
 * how much it pays, and AddCoins does the payment. The total is stored before the garage or the
 * pop-up is looked up, so the reward stands when either is absent.
 */
#include "ads/CallbacksController.h"

#include <string>

#include "ads/CoinsAddedPopUp.h"
#include "foundation/PrefKeys.h"
#include "menus/CoinCounterManager.h"
#include "menus/UI_manager.h"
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
  // Only Coins is paid on this path; for the other kinds a watched video changes nothing here.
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
  const int total = PrefKeys::InGameCoins.Add(coins);
  Trace::Record("coins", {{"added", coins}, {"total", total}});
  // The garage's balance counts up to the new total (the welcome gift is paid over it).
  if (UI_manager* garage = UI_manager::_instance.get()) {
    // The field takes the final total at once, while the label is handed to the counter.
    garage->totalCoins = total;
    CoinCounterManager::CountTo(garage->totalCoinsText.get(), total);
  }
  // These two kinds are paid but open no pop-up. A Coins reward of 100 goes on to open it with
  // 100.
  if (rewardType == AdManager::RewardType::WelcomeGift || rewardType == AdManager::RewardType::WatchVideoAgain) return;
  if (!CoinsAddedPopUp::instance) {
    Debug::LogError("CallbacksController: no coins-added pop-up to show the reward");
    return;
  }
  CoinsAddedPopUp::instance->Open(coins, rewardDescType);
}

}  // namespace pc
