/*
 * Turns a star choice into a store visit or a thank-you and tells subscribers that the player has
 * rated. Open resets the page, StarClick reveals one of two buttons, and RateClick or
 * ThankYouClick then stores the flag, notifies and closes. The subscriber list is static, so it is
 * shared by all rate pages and lasts until ResetForLaunch.
 */
#include "engagement/RatePage.h"

#include <algorithm>

#include "ads/AdManager.h"
#include "engagement/ExitPopUp.h"
#include "foundation/PrefKeys.h"
#include "platform/engine/Application.h"

namespace pc {
namespace {
void Show(const Ref<GameObject>& go, bool on) {
  if (go) go->SetActive(on);
}
}  // namespace

std::string RatePage::OpenText() const { return AdManager::instance ? AdManager::instance->RateDesc : std::string(); }

void RatePage::Subscribe(Object* owner, RateSuccessCheck fn) { s_subscribers.push_back({owner, std::move(fn)}); }

// Also drops entries whose owner has gone. Subscribe does not look for duplicates, so each call to
// it needs a matching one here.
void RatePage::Unsubscribe(Object* owner) {
  std::erase_if(s_subscribers, [owner](const Subscriber& s) { return !s.owner || s.owner.get() == owner; });
}

void RatePage::ResetForLaunch() { s_subscribers.clear(); }

void RatePage::RateSuccessCallBack() {
  auto subscribers = s_subscribers;  // a subscriber may unsubscribe
  for (const Subscriber& s : subscribers) {
    if (s.owner && s.fn) s.fn();
  }
}

void RatePage::Open() {
  TextPopUpPage::Open();
  // StarClick only lights stars, so those of an earlier visit are put out here.
  for (const auto& star : FillStars) Show(star, false);
  Show(ThankYouBtn, false);
  Show(RateBtn, false);
}

void RatePage::StarClick(int StarCount) {
  Show(RateBtn, false);
  Show(ThankYouBtn, false);
  // Clamped to the stars present: with five stars, 7 lights five and -1 lights none.
  const int lit = std::clamp(StarCount, 0, static_cast<int>(FillStars.size()));
  for (int i = 0; i < lit; ++i) Show(FillStars[static_cast<size_t>(i)], true);
  Show(StarCount < 4 ? ThankYouBtn : RateBtn, true);
}

void RatePage::RateClick() {
  ExitPopUp::setExpectedFocus();
  PrefKeys::IsRated.Set("true");
  Application::OpenURL("market://details?id=" + Application::identifier());
  if (AdManager* manager = AdManager::instance.get(); manager && manager->RateCoins > 0) {
    manager->StartRoutine(manager->AddCoinsWithDelay(2, manager->RateCoins, AdManager::RewardDescType::Rating));
  }
  RateSuccessCallBack();
  Close();
}

void RatePage::ThankYouClick() {
  PrefKeys::IsRated.Set("true");
  RateSuccessCallBack();
  Close();
}

}  // namespace pc
