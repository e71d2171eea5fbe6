/*
 * Fills one page with one of three offers, the welcome coins, a new car or a booster, and acts on
 * the claim button. Two static flags record which offer is up: the openers set them and
 * claimBtnClick reads them to choose its path. A car offer also holds two callbacks from its level
 * page: claiming discards the decline one, while replacing or closing the offer runs it and
 * discards the load.
 */
#include "engagement/WelcomeGiftPage.h"

#include <algorithm>
#include <string>
#include <utility>

#include "ads/AdManager.h"
#include "ads/CallbacksController.h"
#include "engagement/OutsideLinks.h"
#include "foundation/PrefKeys.h"
#include "platform/engine/Log.h"
#include "platform/engine/Trace.h"
#include "platform/tween/Tween.h"

namespace pc {

void WelcomeGiftPage::Awake() {
  instance = this;
  if (Page) Page->SetActive(false);
}

void WelcomeGiftPage::Show(float tweenTime) {
  Page->SetActive(true);
  if (PopUp) {
    PopUp->transform().setLocalPosition(Vector3::zero());
    (void)Tween::MoveFrom(PopUp.get()).y(1000).local().time(tweenTime).ease(Ease::spring).Start();
  }
  Trace::Record("page", {{"name", "WelcomeGiftPage"}, {"open", true},
                         {"gift", forUnlockCar ? "newCar" : forBooster ? "booster" : "welcome"}});
}

void WelcomeGiftPage::Open() {
  DropNewCarOffer();
  forUnlockCar = false;
  forBooster = false;
  if (!Page) {
    Debug::LogError("WelcomeGiftPage: no page object");
    return;
  }
  if (Desc) {
    const int reward = AdManager::instance ? AdManager::instance->WelcomeGiftReward : 0;
    Desc->text = "Thank You For Downloading,\n Claim Your Welcome Bonus Of " + std::to_string(reward) +
                 " Coins,\nCome back tomorrow for surprising GIFT.";
  }
  // The first-launch gift cannot be dismissed, only claimed.
  if (closeButton) closeButton->SetActive(false);
  Show(0.1f);
}

// Page is tested before the old offer is dropped, so a false return leaves an earlier offer and
// its callbacks as they were and keeps none of the new ones.
bool WelcomeGiftPage::Open_UnlockNewCar(Behaviour* levelPage, std::function<void()> loadWithNewCar,
                                        std::function<void()> onDecline) {
  if (!Page) {
    Debug::LogError("WelcomeGiftPage: no page object");
    return false;
  }
  // Must come before the new callbacks are stored, or it would clear them and decline the offer
  // just made.
  DropNewCarOffer();
  forUnlockCar = true;
  forBooster = false;
  m_levelPage = levelPage;
  m_loadWithNewCar = std::move(loadWithNewCar);
  m_onDecline = std::move(onDecline);
  if (ClaimButtonTxt) ClaimButtonTxt->text = "Watch Video";
  if (Desc) Desc->text = "This level require to upgrade New Car\nWatch Video to get New Car..!";
  if (closeButton) closeButton->SetActive(false);
  CancelInvoke("delayshowClose");
  Invoke("delayshowClose", 2.0f, [this] { delayshowClose(); });
  Show(0.4f);
  return true;
}

void WelcomeGiftPage::Open_Booster() {
  DropNewCarOffer();
  forUnlockCar = false;
  forBooster = true;
  if (!Page) {
    Debug::LogError("WelcomeGiftPage: no page object");
    return;
  }
  if (ClaimButtonTxt) ClaimButtonTxt->text = "Get Booster";
  if (Desc) Desc->text = "Watch Video And Get Free Booster Now..!";
  Show(0.4f);
}

void WelcomeGiftPage::delayshowClose() {
  if (closeButton) closeButton->SetActive(true);
}

void WelcomeGiftPage::claimBtnClick() {
  // A timer still pending could otherwise show the close button on a welcome gift opened soon
  // after, which hides it on purpose.
  CancelInvoke("delayshowClose");
  if (isOpen()) Trace::Record("page", {{"name", "WelcomeGiftPage"}, {"open", false}});
  if (Page) Page->SetActive(false);
  if (forUnlockCar) {
    m_onDecline = nullptr;
    // Taking the callback out leaves the member empty, so a second click on the same offer stops
    // at the next test.
    auto load = std::exchange(m_loadWithNewCar, nullptr);
    if (!m_levelPage || !load) return;
    if (AdManager::instance) {
      const int car = CarForLevel(PrefKeys::CurrentLevel.Get());
      AdManager::instance->ShowRewardVideoWithCallback([car](bool rewarded) {
        if (rewarded) PrefKeys::SelectedCar.Set(car);
      });
    }
    load();
    return;
  }
  if (forBooster) return;
  if (!CallbacksController::instance || !AdManager::instance) {
    Debug::LogError("WelcomeGiftPage: no reward controller; the welcome gift is not paid");
    return;
  }
  CallbacksController::instance->AddCoins(AdManager::instance->WelcomeGiftReward, AdManager::RewardDescType::WelcomeGift,
                                          AdManager::RewardType::WelcomeGift);
}

void WelcomeGiftPage::CloseNow() {
  CancelInvoke("delayshowClose");
  if (isOpen()) Trace::Record("page", {{"name", "WelcomeGiftPage"}, {"open", false}});
  if (Page) Page->SetActive(false);
  DropNewCarOffer();
}

void WelcomeGiftPage::DropNewCarOffer() {
  m_loadWithNewCar = nullptr;
  // The member is emptied before the call, so a callback that comes back into this page cannot run
  // twice.
  if (auto decline = std::exchange(m_onDecline, nullptr)) decline();
}

bool WelcomeGiftPage::isOpen() const { return Page && Page->activeInHierarchy(); }

// With six cars, level 1 gives car 0, level 6 gives car 5 and level 9 also car 5; level 0 gives
// car 0. The count is at least 1 because clamp needs an upper bound no lower than its lower one.
int WelcomeGiftPage::CarForLevel(int level) {
  const int cars = std::max(1, ShippedContent::CarCount());
  return std::clamp(level - 1, 0, cars - 1);
}

}  // namespace pc
