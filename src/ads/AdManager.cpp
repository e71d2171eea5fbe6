/*
 * Decides when an interstitial is due and which network gets the turn, and passes the outcome of a
 * rewarded video back to whoever asked for it. At startup it keeps a loading cover up until the
 * menu scene has loaded. RunActions turns a page visit into a delayed ShowAd, whose guards lead to
 * ShowNormalAdNow and one rotation entry; ShowRewardVideoWithCallback has a rotation and index of
 * its own. RewardSuccessEvent holds one pending callback, which delayCallCallBack consumes a frame
 * after the outcome or DropPendingReward clears.
 */
#include "ads/AdManager.h"

#include <algorithm>

#include "ads/AdController.h"
#include "ads/AdsAnalytics.h"
#include "ads/CallbacksController.h"
#include "engagement/RatePage.h"
#include "engagement/SharePage.h"
#include "engagement/WelcomeGiftPage.h"
#include "foundation/PrefKeys.h"
#include "foundation/WebViewController.h"
#include "platform/engine/Application.h"
#include "platform/engine/Log.h"
#include "platform/engine/Time.h"
#include "platform/engine/Trace.h"
#include "services/Firebase_Manager_kx.h"

namespace pc {

namespace {
constexpr int kMainMenuBuildIndex = 1;
}

void AdManager::Awake() {
  // The cover goes up here and comes down in OnSceneLoaded once the menu scene is in; a missing
  // cover is logged but does not stop the startup.
  if (Loading) {
    Loading->SetActive(true);
  } else {
    Debug::LogError("AdManager: no Loading cover set");
  }
  instance = this;
  Application::setRunInBackground(true);
  OnMessage("OpenMenuSceneQuick", [this](const MessageArg&) { OpenMenuSceneQuick(); });
  OnMessage("GoToPush", [this](const MessageArg&) { GoToPush(); });
}

void AdManager::OnEnable() {
  // The handler captures this object, so the id is kept for OnDisable to remove it; an id of 0
  // stands for no subscription.
  m_sceneLoadedId =
      SceneManager::AddSceneLoaded([this](const SceneInfo& scene, LoadSceneMode mode) { OnSceneLoaded(scene, mode); });
}

void AdManager::OnDisable() {
  if (m_sceneLoadedId != 0) SceneManager::RemoveSceneLoaded(m_sceneLoadedId);
  m_sceneLoadedId = 0;
}

void AdManager::Start() {
  if (PrefKeys::IsGotWelcomeGift.Has()) {
    OpenMenuSceneQuick();
  } else {
    // Stored before the page shows, so a kill during the first launch never greets twice.
    PrefKeys::IsGotWelcomeGift.Mark();
    if (WelcomeGiftPage::instance) {
      WelcomeGiftPage::instance->Open();
    } else {
      Debug::LogError("AdManager: no WelcomeGiftPage to open");
    }
    // The half second leaves the gift page open before the menu scene begins to load; a returning
    // player skips the wait.
    Invoke("OpenMenuSceneQuick", 0.5f, [this] { OpenMenuSceneQuick(); });
  }
  // Read before the increment, so SessionCount holds the number of earlier sessions: with 4
  // stored, this run sees 4 and leaves 5 for the next.
  SessionCount = PrefKeys::SessionCount.Get();
  PrefKeys::SessionCount.Add(1);
  gameObject()->setName("AdManager");
}

void AdManager::OpenMenuSceneQuick() { SceneManager::LoadSceneAsync(kMainMenuBuildIndex); }

void AdManager::OnSceneLoaded(const SceneInfo& scene, LoadSceneMode mode) {
  Debug::Log(ToString(mode));
  // Other scenes also arrive here, so the build index is compared to keep the cover up until the
  // menu itself has loaded.
  if (scene.buildIndex == kMainMenuBuildIndex && Loading) Loading->SetActive(false);
}

void AdManager::GoToPush() { SceneManager::LoadScene("PushController"); }

void AdManager::ShowToast(std::string_view text) { WebViewController::ShowToastMsg(text); }

// ---- placement policy ----

namespace {

bool Contains(const std::vector<int>& list, int value) {
  return std::find(list.begin(), list.end(), value) != list.end();
}

// A rotation replaced by a shorter one goes on from its first entry.
int Position(int index, size_t size) { return index >= 0 && static_cast<size_t>(index) < size ? index : 0; }

}  // namespace

const char* ToString(AdManager::PageType page) {
  switch (page) {
    case AdManager::PageType::Menu: return "Menu";
    case AdManager::PageType::LvlSelection: return "LvlSelection";
    case AdManager::PageType::Upgrade: return "Upgrade";
    case AdManager::PageType::InGame: return "InGame";
    case AdManager::PageType::LC: return "LC";
    case AdManager::PageType::LF: return "LF";
    case AdManager::PageType::PreLF: return "PreLF";
  }
  return "?";
}

// With the stamp at 0, ShowAd lets the first interstitial through only once the game time has
// passed 10 seconds.
void AdManager::ResetPolicyForLaunch() { Last_ShowNormalAdNow = 0; }

// Runs the work that goes with entering a page. An ad page is on only when its slot in AdInPages
// holds the slot number plus one. With {0, 2, 0, 4}, level selection (slot 1 holds 2) and LC (slot
// 3 holds 4) get an ad, Upgrade does not, and both fail pages are off because slots 4 and 5 are
// missing.
void AdManager::RunActions(PageType CurrentPage, int LvlNo) {
  Trace::Record("ad", {{"action", "page"}, {"page", ToString(CurrentPage)}, {"level", LvlNo}});
  const int selectedCar = PrefKeys::SelectedCar.Get();
  // Slot 4 switches the pre-fail page and slot 5 the fail page; a missing slot is off.
  auto adOn = [this](size_t slot, int value) { return slot < AdInPages.size() && AdInPages[slot] == value; };
  // The trace names the page a delayed interstitial comes for: by then the player may be on another.
  auto scheduleAd = [this, CurrentPage](float delay) {
    m_dueFor = CurrentPage;
    Invoke("ShowAd", delay, [this] {
      Trace::Record("ad", {{"action", "due"}, {"for", ToString(m_dueFor)}});
      ShowAd();
    });
  };
  switch (CurrentPage) {
    case PageType::Menu:
      loadForExitPageAds();
      AdsAnalytics::fireInMenu(selectedCar);
      break;
    case PageType::LvlSelection:
      if (adOn(1, 2)) scheduleAd(LsAdDelay);
      AdsAnalytics::fireLS(selectedCar);
      break;
    case PageType::Upgrade:
      if (adOn(2, 3)) scheduleAd(UpgradeAdDelay);
      AdsAnalytics::fireCS(selectedCar);
      break;
    case PageType::InGame:
      loadForExitPageAds();
      AdsAnalytics::SetUserProperty("LVP", std::to_string(LvlNo));
      break;
    case PageType::LC:
      // The result is not used: a popup and an interstitial can both be scheduled for the same
      // level.
      CheckAndDisplayPopUp(LvlNo);
      if (adOn(3, 4)) scheduleAd(LcAdDelay);
      AdsAnalytics::SetUserProperty("LVC", std::to_string(LvlNo));
      break;
    case PageType::LF:
      if (adOn(5, 6)) scheduleAd(LfAdDelay);
      break;
    case PageType::PreLF:
      if (adOn(4, 5)) scheduleAd(PreLfAdDelay);
      break;
  }
}

// Two guards for scheduled interstitials: none while the rating is still awaited, and none within
// 10 seconds of the last stamp. The comparison is strict, so after a stamp at 30 a call at exactly
// 40 is still refused. Calling ShowNormalAdNow directly passes both by.
void AdManager::ShowAd() {
  if (PrefKeys::IsRated.Get() != "true" && Firebase_Manager_kx::NeedtoWaitRate) return;
  if (Time::time() > Last_ShowNormalAdNow + 10) ShowNormalAdNow();
}

void AdManager::ShowNormalAdNow() {
  if (NormalAdsRotationType.empty()) return;
  if (!AdController::instance) {
    Debug::LogError("AdManager: no ad controller; the interstitial is not shown");
    return;
  }
  AdController& ads = *AdController::instance;
  // The rotation can be replaced between calls, so the index is brought back into range before it
  // is used.
  currentNormalVind = Position(currentNormalVind, NormalAdsRotationType.size());
  switch (NormalAdsRotationType[static_cast<size_t>(currentNormalVind)]) {
    case 1: ads.TryShowIronSource_Interstitial_OrAnythingElse(); break;
    case 2: ads.TryShowAdmob_Interstitial_OrAnythingElse(); break;
    case 3: ads.TryShowAmbra_NormalAd_OrAnythingElse(); break;
    default: return;
  }
  // The interstitial chains return no result, so the turn moves on even when nothing was shown.
  // With two entries the index goes 0, 1, 0.
  currentNormalVind = (currentNormalVind + 1) % static_cast<int>(NormalAdsRotationType.size());
}

void AdManager::ShowRewardVideoWithCallback(RewardVideoCallback SuccessCallback) {
  // Stored before a chain runs, because a show that fails at once clears it through
  // DropPendingReward; stored afterwards it would stay pending with no video behind it. A callback
  // still waiting from an earlier request is replaced.
  RewardSuccessEvent = std::move(SuccessCallback);
  if (RewardedVRotationType.empty()) return DropPendingReward("the rewarded rotation is empty");
  if (!AdController::instance) {
    Debug::LogError("AdManager: no ad controller; the rewarded video is not shown");
    return DropPendingReward("no ad controller");
  }
  AdController& ads = *AdController::instance;
  currentRewardedVind = Position(currentRewardedVind, RewardedVRotationType.size());
  int shownBy = -1;
  switch (RewardedVRotationType[static_cast<size_t>(currentRewardedVind)]) {
    case 1: shownBy = ads.TryShowIronSource_RewardVideo_OrAnythingElse(); break;
    case 2: shownBy = ads.TryShowAdmob_RewardBasedVideo_OrAnythingElse(); break;
    case 3: shownBy = ads.TryShowAmbra_RewardedVideoAd_OrAnythingElse(); break;
    default: return DropPendingReward("a blank rewarded rotation entry");
  }
  // Unlike the interstitial rotation, this one advances only when a video was asked for. A
  // fallback counts as the turn: entry 3 answered by mediation returns 1, and the index still
  // moves on.
  if (shownBy == -1) return DropPendingReward("no rewarded video available");
  currentRewardedVind = (currentRewardedVind + 1) % static_cast<int>(RewardedVRotationType.size());
}

// Clears the callback without calling it, so the requester hears nothing, not even false.
void AdManager::DropPendingReward(const char* why) {
  if (!RewardSuccessEvent) return;
  // Left pending, it would be paid by the next ad of any kind that closes, watched or not.
  RewardSuccessEvent = nullptr;
  Trace::Record("ad", {{"action", "drop callback"}, {"why", why}});
}

// Takes the same route as AdController::Deliver, for callers that already know the outcome.
void AdManager::VideoWatchedSuccessfully(bool _isRewarded) { StartRoutine(delayCallCallBack(_isRewarded)); }

Routine AdManager::delayCallCallBack(bool isRewarded) {
  // The callback is looked up after this wait, so one that is dropped or replaced during the frame
  // is treated as it stands then.
  co_await NextFrame();
  if (RewardSuccessEvent) {
    // Taken out first: a callback that asks for another video keeps its new callback.
    RewardVideoCallback callback = std::move(RewardSuccessEvent);
    // A moved-from function object is not guaranteed to be empty, so the field is cleared
    // explicitly before the call.
    RewardSuccessEvent = nullptr;
    callback(isRewarded);
  } else if (CallbacksController::instance) {
    CallbacksController::instance->VideoRewardCallback(isRewarded);
  } else {
    Debug::LogError("AdManager: no reward callbacks; the video outcome is dropped");
  }
}

// At most one popup per level, rating before sharing. If a level is in both lists, the rate page
// comes until IsRated is no longer "false", and only then the share page.
bool AdManager::CheckAndDisplayPopUp(int LvlNo) {
  if (Contains(RatingPopInLevels, LvlNo) && PrefKeys::IsRated.Get() == "false") {
    Invoke("ShowRatePopUp", PopUpDelayTime, [this] { ShowRatePopUp(); });
    return true;
  }
  if (Contains(SharingPopInLevels, LvlNo) && PrefKeys::IsFBShared.Get() == "false") {
    Invoke("ShowSharePopUp", PopUpDelayTime, [this] { ShowSharePopUp(); });
    return true;
  }
  return false;
}

void AdManager::loadForExitPageAds() {
  const std::string& exitAd = Firebase_Manager_kx::needAdOnIngameExit;
  // The setting asks for an interstitial when it is longer than one character and does not contain
  // "rew": "inter" qualifies, while "0" and "reward" do not. onExitpageShownAd is enough by itself
  // to load one.
  const bool wantsInterstitial = exitAd.size() > 1 && exitAd.find("rew") == std::string::npos;
  if ((wantsInterstitial || Firebase_Manager_kx::onExitpageShownAd) && AdController::instance) {
    AdController::instance->LoadIronSourceInterstitial();
  }
}

void AdManager::ShowRatePopUp() {
  if (RatePage::instance) {
    RatePage::instance->Open();
  } else {
    Debug::LogError("AdManager: no rate page to open");
  }
}

void AdManager::ShowSharePopUp() {
  if (SharePage::instance) {
    SharePage::instance->Open();
  } else {
    Debug::LogError("AdManager: no share page to open");
  }
}

bool AdManager::isWifi_OR_Data_Availble() { return true; }

// ---- reward delivery ----

Routine AdManager::AddCoinsWithDelay(float waitTime, int coins, RewardDescType TypeofDesc) {
  co_await WaitForSeconds(waitTime);
  // Looked up after the wait, since the controller may have come or gone in the meantime; without
  // one, the unpaid amount is logged.
  if (CallbacksController::instance) {
    CallbacksController::instance->AddCoins(coins, TypeofDesc, RewardType::Coins);
  } else {
    Debug::LogError("AdManager: no reward callbacks; " + std::to_string(coins) + " coins are not paid");
  }
}

}  // namespace pc
