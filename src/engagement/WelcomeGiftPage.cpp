#include "engagement/WelcomeGiftPage.h"

#include <string>

#include "ads/AdManager.h"
#include "platform/engine/Log.h"
#include "platform/engine/Trace.h"

namespace pc {

void WelcomeGiftPage::Awake() {
  instance = this;
  if (Page) Page->SetActive(false);
}

void WelcomeGiftPage::Open() {
  forUnlockCar = false;
  forBooster = false;
  if (!Page) {
    Debug::LogError("WelcomeGiftPage: no page object");
    return;
  }
  Page->SetActive(true);
  if (Desc) {
    const int reward = AdManager::instance ? AdManager::instance->WelcomeGiftReward : 0;
    Desc->text = "Thank You For Downloading,\n Claim Your Welcome Bonus Of " + std::to_string(reward) +
                 " Coins,\nCome back tomorrow for surprising GIFT.";
  }
  if (PopUp) PopUp->transform().setLocalPosition(Vector3::zero());
  // The first-launch gift cannot be dismissed, only claimed.
  if (closeButton) closeButton->SetActive(false);
  Trace::Record("page", {{"page", "WelcomeGiftPage"}, {"open", true}});
}

bool WelcomeGiftPage::isOpen() const { return Page && Page->activeInHierarchy(); }

}  // namespace pc
