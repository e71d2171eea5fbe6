/*
 * Picks which follow button the panel shows. The stored ScocialBtnType says where the next search
 * starts; GetBtnDisplay walks on from there to the first network whose used flag is not set, shows
 * its button and stores the position after it. Opening the panel and clicking a button both run
 * that search, so the offer changes from one to the next.
 */
#include "engagement/SocialBtnsController.h"

#include <string>

#include "ads/AdManager.h"
#include "foundation/PrefKeys.h"
#include "platform/engine/Log.h"

namespace pc {
namespace {

// Same order as Buttons() and the BtnType numbers, since one index serves all three.
const TextPrefKey* const kUsed[] = {&PrefKeys::FacebookUsed, &PrefKeys::YoutubeUsed, &PrefKeys::TwitterUsed,
                                    &PrefKeys::InstagramUsed};

}  // namespace

void SocialBtnsController::Open() {
  gameObject()->SetActive(true);
  const std::pair<Ref<Text>, int> coins[] = {{FBCoinsTxt, FBRewardCoins}, {YoutubeCoinsTxt, YoutubeRewardCoins},
                                             {TwitterCoinsTxt, TwitterRewardCoins}, {InstagramCoinsTxt, InstagramRewardCoins}};
  for (const auto& [text, amount] : coins) {
    if (text) text->text = std::to_string(amount);
  }
  BtnType = PrefKeys::ScocialBtnType.Get();
  hideAllBtns();
  GetBtnDisplay();
}

void SocialBtnsController::Close() { gameObject()->SetActive(false); }

void SocialBtnsController::hideAllBtns() {
  for (const auto& button : Buttons()) {
    if (button) button->SetActive(false);
  }
}

void SocialBtnsController::GetBtnDisplay() {
  hideAllBtns();
  IsFoundPossibility = false;
  bool allUsed = true;
  for (const TextPrefKey* used : kUsed) allUsed = allUsed && used->IsTrue();
  // Leaves every button hidden and IsFoundPossibility false.
  if (allUsed) return;
  BtnType = PrefKeys::ScocialBtnType.Get();
  // 4 is valid: showing Instagram stores it, and the first step below turns it into 0.
  if (BtnType < 0 || BtnType > 4) {
    Debug::LogWarning("SocialBtnsController: stored ScocialBtnType " + std::to_string(BtnType) +
                      " is out of range; the rotation starts at Facebook");
    BtnType = 0;
  }
  // At most one full turn: a network not yet followed exists.
  for (int step = 0; step <= 4; ++step) {
    // With 1 stored and YouTube used, the first step moves on to 2; if Twitter is free, the second
    // shows it and stores 3. A stored 4 uses up one step, hence five steps for four networks.
    if (BtnType <= 3 && !kUsed[BtnType]->IsTrue()) {
      if (Ref<GameObject> button = Buttons()[static_cast<size_t>(BtnType)]) button->SetActive(true);
      IsFoundPossibility = true;
      PrefKeys::ScocialBtnType.Set(BtnType + 1);
      return;
    }
    BtnType = BtnType >= 3 ? 0 : BtnType + 1;
    PrefKeys::ScocialBtnType.Set(BtnType);
  }
}

void SocialBtnsController::FacebookBtnClick() {
  if (AdManager::instance) AdManager::instance->FBLike(FBRewardCoins);
  // The stored start already points past Facebook, so another unfollowed network comes up first if
  // there is one.
  GetBtnDisplay();
}

void SocialBtnsController::YoutubeBtnClick() {
  if (AdManager::instance) AdManager::instance->YoutubeSubscribe(YoutubeRewardCoins);
  GetBtnDisplay();
}

void SocialBtnsController::TwitterBtnClick() {
  if (AdManager::instance) AdManager::instance->TwitterFollow(TwitterRewardCoins);
  GetBtnDisplay();
}

void SocialBtnsController::InstagramBtnClick() {
  if (AdManager::instance) AdManager::instance->InstagramFollow(InstagramRewardCoins);
  GetBtnDisplay();
}

}  // namespace pc
