/*
 * Shows a coin reward and lets the player earn more by watching a video. Open fills in the texts
 * and starts AnimateIn, which locks the close button until a delayed message unlocks it. A
 * rewarded video pays through CallbacksController and then closes the page.
 */
#include "ads/CoinsAddedPopUp.h"

#include <string>

#include "ads/CallbacksController.h"
#include "platform/engine/Log.h"
#include "platform/engine/Trace.h"
#include "platform/tween/Tween.h"

namespace pc {
namespace {

Button* ButtonOf(const Ref<GameObject>& go) { return go ? go->GetComponent<Button>() : nullptr; }

}  // namespace

void CoinsAddedPopUp::Awake() {
  instance = this;
  if (Page) Page->SetActive(false);
  // AnimateIn sends this message to its own component after kCloseBtnDelay.
  OnMessage("CloseBtnShown", [this](const MessageArg&) {
    if (Button* b = ButtonOf(CloseBtn)) b->interactable = true;
  });
}

bool CoinsAddedPopUp::isOpen() const { return Page && Page->activeSelf(); }

void CoinsAddedPopUp::Open(int Coins, AdManager::RewardDescType rewardType) {
  if (Page) Page->SetActive(true);
  if (Desc) {
    switch (rewardType) {
      case AdManager::RewardDescType::WatchVideo: Desc->text = "Thank you for Watching!"; break;
      case AdManager::RewardDescType::Sharing: Desc->text = "Thank you for Sharing!"; break;
      case AdManager::RewardDescType::Rating: Desc->text = "Thank you for Rating!"; break;
      case AdManager::RewardDescType::Notification:
      case AdManager::RewardDescType::Other: Desc->text = ""; break;
      case AdManager::RewardDescType::WelcomeGift: break;
    }
  }
  if (RewardDesc) RewardDesc->text = "Your reward " + std::to_string(Coins) + " Coins";
  Trace::Record("page", {{"name", "CoinsAddedPopUp"}, {"open", true}, {"coins", Coins}});
  AnimateIn();
}

void CoinsAddedPopUp::AnimateIn() {
  if (PopUp) {
    // A From tween ends where the object stands when it starts, so the rest position is restored
    // first. Otherwise a slide cut short by reopening would leave its halfway point as the new
    // target.
    PopUp->transform().setLocalPosition(Vector3{0, 0, 0});
    (void)Tween::MoveFrom(PopUp.get()).y(1000).local().time(0.4f).ease(Ease::spring).Start();
  }
  if (!CloseBtn) return;
  Tween::Stop(CloseBtn.get());
  CloseBtn->transform().setLocalScale(Vector3{1, 1, 1});
  (void)Tween::ScaleFrom(CloseBtn.get()).x(0).y(0).time(0.5f).delay(kCloseBtnDelay).ease(Ease::spring).Start();
  // Scaled to nothing, the button cannot be hit by a finger until it grows in.
  if (Button* b = ButtonOf(CloseBtn)) b->interactable = false;
  // Reopening within 2.5 s restarts the wait; the earlier call would otherwise unlock the button
  // too soon.
  CancelInvoke("CloseBtnShown");
  Invoke("CloseBtnShown", kCloseBtnDelay, [this] { ReceiveMessage("CloseBtnShown", {}); });
}

void CoinsAddedPopUp::Close() {
  CancelInvoke("CloseBtnShown");
  // Traced only if the page was open, so a repeated Close adds no second record.
  if (isOpen()) Trace::Record("page", {{"name", "CoinsAddedPopUp"}, {"open", false}});
  if (Page) Page->SetActive(false);
}

void CoinsAddedPopUp::WatchVideoClick() {
  if (!AdManager::instance) return;
  // The callback holds a Ref, not a raw pointer, because the pop-up may be gone when the video
  // ends; the coins are paid even then.
  AdManager::instance->ShowRewardVideoWithCallback([self = Ref<CoinsAddedPopUp>(this)](bool rewarded) {
    if (!rewarded || !AdManager::instance) return;
    const int coins = AdManager::instance->RewardToWatchAnotherVideo;
    if (CallbacksController::instance) {
      CallbacksController::instance->AddCoins(coins, AdManager::RewardDescType::WatchVideo,
                                              AdManager::RewardType::WatchVideoAgain);
    }
    AdManager::ShowToast(std::to_string(coins) + " coins added successfully");
    if (self) self->Close();
    AdManager::ShowToast(std::to_string(coins) + " Coins added successfully");
  });
}

}  // namespace pc
