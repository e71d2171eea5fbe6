// The session manager's way out of the game for the maker's benefit: the
// share sheet and the follow pages, each paying its coins 2 s later.
#include <string>

#include "ads/AdManager.h"
#include "engagement/ExitPopUp.h"
#include "engagement/OutsideLinks.h"
#include "engagement/SocialBtnsController.h"
#include "foundation/PrefKeys.h"
#include "foundation/kxtools.h"
#include "platform/android/AndroidJava.h"
#include "platform/engine/Log.h"
#include "services/Firebase_Manager_kx.h"

namespace pc {
namespace {

void PayLater(AdManager& manager, int rewardCoins) {
  if (rewardCoins > 0) manager.StartRoutine(manager.AddCoinsWithDelay(2, rewardCoins, AdManager::RewardDescType::Sharing));
}

// The follow pages open without announcing the loss of focus, so leaving
// through them counts as leaving the game.
void Follow(AdManager& manager, const std::string& link, const TextPrefKey& used, int rewardCoins, const char* what) {
  OutsideLinks::OpenRemote(link, what);
  used.Set("true");
  PayLater(manager, rewardCoins);
}

}  // namespace

void AdManager::FacebookShare(int rewardCoins) {
  ExitPopUp::setExpectedFocus();
  PayLater(*this, rewardCoins);
  newShare();
}

void AdManager::newShare() {
  ExitPopUp::setExpectedFocus();
  kxtools::Share2020(ShareUrl, "Invite Friends To Join");
  Firebase_Manager_kx::fireShare();
}

void AdManager::ShareIT() {
  AndroidJavaClass plugin("com.pelvorn.webviewhandler.WebViewActivity");
  JavaCallResult r = plugin.CallStatic("shareIt", std::to_string(static_cast<int>(RewardDescType::Sharing)));
  if (!r) Debug::LogError("AdManager.ShareIT: " + r.error);
}

void AdManager::FBLike(int rewardCoins) { Follow(*this, FacebookPageLink, PrefKeys::FacebookUsed, rewardCoins, "FBLike"); }

void AdManager::YoutubeSubscribe(int rewardCoins) {
  Follow(*this, YoutubeChannelLink, PrefKeys::YoutubeUsed, rewardCoins, "YoutubeSubscribe");
}

void AdManager::TwitterFollow(int rewardCoins) {
  Follow(*this, TwitterPageLink, PrefKeys::TwitterUsed, rewardCoins, "TwitterFollow");
}

void AdManager::InstagramFollow(int rewardCoins) {
  Follow(*this, InstagramPageLink, PrefKeys::InstagramUsed, rewardCoins, "InstagramFollow");
}

void AdManager::ShowSocialBtns() {
  if (SocialBtnsController::instance) SocialBtnsController::instance->Open();
}

void AdManager::HideSocialBtns() {
  if (SocialBtnsController::instance) SocialBtnsController::instance->Close();
}

}  // namespace pc
