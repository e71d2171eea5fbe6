/*
 * Shows ads from two networks and reports how rewarded videos ended. Start_Init hooks the handlers
 * up to both networks; after that AdManager calls a TryShow chain, which picks a network that has
 * an ad, and the networks answer later through events. A mediation rewarded video is followed
 * through m_rewardedShow, IsVideoRewarded and m_rewardedShowId, while second-network shows are
 * only counted in m_ambraShowsOpen. Outcomes from both sides meet in Deliver, which hands them to
 * a routine on AdManager. The TryShow chains show nothing until Start_Init has set m_started.
 */
#include "ads/AdController.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "ads/AdManager.h"
#include "ads/AdNetworks.h"
#include "ads/AdsAnalytics.h"
#include "engagement/ExitPopUp.h"
#include "foundation/WebViewController.h"
#include "platform/engine/Log.h"
#include "platform/engine/Time.h"
#include "platform/engine/Trace.h"

namespace pc {
namespace {

constexpr const char* kAmbraInterstitial = "video";
constexpr const char* kAmbraRewarded = "rewardedVideo";

// Accepts exactly eight characters, each a digit or a to f, so an uppercase letter fails the whole
// key. The cast to unsigned char is needed because std::isdigit is undefined for negative values,
// which a plain char can hold.
bool IsAppKey(const std::string& key) {
  return key.size() == 8 && std::all_of(key.begin(), key.end(), [](char c) {
           return std::isdigit(static_cast<unsigned char>(c)) || (c >= 'a' && c <= 'f');
         });
}

// The release key comes from the build's environment; the stand-in network takes any well-formed key.
std::string MediationAppKey() {
  // An unset or empty variable falls back without a message; only a value that is present but
  // malformed is logged, so a mistyped build setting does not go unnoticed.
  const char* fromBuild = std::getenv("POLICECAR_MEDIATION_APP_KEY");
  if (fromBuild && IsAppKey(fromBuild)) return fromBuild;
  if (fromBuild && *fromBuild) Debug::LogError("POLICECAR_MEDIATION_APP_KEY is not 8 lowercase hexadecimal characters; using the development key");
  return "d0d0cafe";
}

void TraceShow(const char* network, const char* placement, const char* tag) {
  Trace::Record("ad", {{"action", "show"}, {"network", network}, {"placement", placement}, {"type", tag}});
}

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

// Sorts a placement into rewarded or interstitial by name, ignoring case. "Rewarded_Android"
// lowers to "rewarded_android", contains "reward" and counts as rewarded; "video" does not.
// OnAmbraAdsReady and the failure path of OnAmbraAdsDidFinish both depend on this split.
bool IsAmbraRewarded(const std::string& placementId) {
  return placementId == kAmbraRewarded || Lower(placementId).find("reward") != std::string::npos;
}

// Used when a rewarded video did not start: no outcome will be delivered for it, so the callback
// waiting in AdManager must go. Without a manager there is nothing to clear.
void ForgetPendingCallback(const char* why) {
  if (AdManager* manager = AdManager::instance.get()) manager->DropPendingReward(why);
}

}  // namespace

// The key is read once, at construction, so a change to the environment afterwards has no effect
// on this object.
AdController::AdController() : IronSourceID(MediationAppKey()) {}

AdController::~AdController() { Unsubscribe(); }

// The ready flags are static and so outlive any one controller; without this reset a new
// controller would start with the flags of the previous one.
void AdController::ResetForLaunch() {
  AmbraRewardedVideoReady = false;
  AmbraNormalVideoReady = false;
}

void AdController::Awake() { instance = this; }

void AdController::OnDestroy() { Unsubscribe(); }

// Runs from both OnDestroy and the destructor, so it must bear being called twice: the first call
// clears the list and both pointers, and the second finds nothing to do.
void AdController::Unsubscribe() {
  // The stored closures hold references into the event object of the network they subscribed to.
  // They may run only while that same network is still installed; if it was replaced or removed,
  // they are discarded uncalled.
  if (m_subscribedTo && AdNetworks::mediation() == m_subscribedTo) {
    for (auto& off : m_unsubscribe) off();
  }
  m_unsubscribe.clear();
  m_subscribedTo = nullptr;
  if (m_listeningTo && AdNetworks::second() == m_listeningTo) m_listeningTo->RemoveListener(this);
  m_listeningTo = nullptr;
}

// Pauses are passed on only once the networks are started; earlier ones are dropped.
void AdController::OnApplicationPause(bool paused) {
  if (MediationSdk* m = AdNetworks::mediation(); m && m_started) m->OnApplicationPause(paused);
}

void AdController::Start_Init() {
  MediationSdk* m = AdNetworks::mediation();
  AmbraAds* second = AdNetworks::second();
  // Both networks must be present, or neither is started. This return comes before m_started is
  // set, so a later call can still succeed once they are installed.
  if (!m || !second) {
    Debug::LogError("AdController: no ad networks installed; ads stay off in this run");
    return;
  }
  // A second pass would subscribe each handler again, and every event would then be handled twice.
  if (m_started) {
    Debug::LogWarning("AdController: the networks are already started");
    return;
  }
  m_started = true;

  MediationEvents& e = m->Events();
  // Subscribes a handler and stores its matching undo step for Unsubscribe. The event is captured
  // by reference because it belongs to the network; the id is what identifies this subscription
  // when it is removed.
  auto on = [this](auto& event, auto handler) {
    const int id = event.Subscribe(handler);
    m_unsubscribe.push_back([&event, id] { event.Unsubscribe(id); });
  };
  on(e.InterstitialAdReady, [this] { InterstitialAdReadyEvent(); });
  on(e.InterstitialAdLoadFailed, [this](const AdError& err) { InterstitialAdLoadFailedEvent(err); });
  on(e.InterstitialAdShowSucceeded, [this] { InterstitialAdShowSucceededEvent(); });
  on(e.InterstitialAdShowFailed, [this](const AdError& err) { InterstitialAdShowFailedEvent(err); });
  on(e.InterstitialAdClicked, [this] { InterstitialAdClickedEvent(); });
  on(e.InterstitialAdOpened, [this] { InterstitialAdOpenedEvent(); });
  on(e.InterstitialAdClosed, [this] { InterstitialAdClosedEvent(); });
  on(e.RewardedVideoAdOpened, [this] { RewardedVideoAdOpenedEvent(); });
  on(e.RewardedVideoAdClosed, [this] { RewardedVideoAdClosedEvent(); });
  on(e.RewardedVideoAvailabilityChanged, [this](bool available) { RewardedVideoAvailabilityChangedEvent(available); });
  on(e.RewardedVideoAdStarted, [this] { RewardedVideoAdStartedEvent(); });
  on(e.RewardedVideoAdEnded, [this] { RewardedVideoAdEndedEvent(); });
  on(e.RewardedVideoAdRewarded, [this](const RewardedPlacement& p) { RewardedVideoAdRewardedEvent(p); });
  on(e.RewardedVideoAdShowFailed, [this](const AdError& err) { RewardedVideoAdShowFailedEvent(err); });
  m_subscribedTo = m;

  // Listener and handlers are in place before either network is initialized, so an event sent
  // during initialization is not missed.
  second->AddListener(this);
  m_listeningTo = second;
  second->Initialize(AmbraGameID);

  m->Init(IronSourceID, MediationAdUnit::RewardedVideo);
  m->Init(IronSourceID, MediationAdUnit::Interstitial);
  m->ShouldTrackNetworkState(true);
  Trace::Record("ad", {{"action", "start"}});
}

// Preloads the mediation interstitial only if the rotation has an entry 1. Without a manager there
// is no rotation to read, and nothing is loaded.
void AdController::loadAllAdsFirstTime() {
  if (!AdManager::instance) return;
  const auto& rotation = AdManager::instance->NormalAdsRotationType;
  if (std::find(rotation.begin(), rotation.end(), 1) != rotation.end()) LoadIronSourceInterstitial();
}

// Can be called repeatedly, as the page changes do: it does nothing before the start or while an
// interstitial is already loaded.
void AdController::LoadIronSourceInterstitial() {
  MediationSdk* m = AdNetworks::mediation();
  if (!m || !m_started) return;
  if (!m->IsInterstitialReady()) m->LoadInterstitial();
}

bool AdController::IsIronSourceInterstitialAvailable() {
  MediationSdk* m = AdNetworks::mediation();
  return m && m_started && m->IsInterstitialReady();
}

bool AdController::IsIronSourceRewardVideoAvailable() {
  MediationSdk* m = AdNetworks::mediation();
  return m && m_started && m->IsRewardedVideoAvailable();
}

// ---- show steps ----

void AdController::ShowIronInterstitialStep() {
  // This stamp is what AdManager::ShowAd measures its 10 second gap from.
  AdManager::Last_ShowNormalAdNow = Time::time();
  ExitPopUp::setExpectedFocus();
  // The pointer is not checked here, so callers must have seen IsIronSourceInterstitialAvailable
  // return true first.
  AdNetworks::mediation()->ShowInterstitial();
  TraceShow("mediation", "interstitial", "INA");
  AdsAnalytics::fireTotalVideos("INA");
}

void AdController::ShowIronRewardedStep() {
  ExitPopUp::setExpectedFocus();
  // Every show starts unrewarded, also the fall-back from a failed second-network show.
  IsVideoRewarded = false;
  // State and id are set before the show call, so an event that arrives during the call already
  // finds the new show in Showing.
  m_rewardedShow = RewardedShow::Showing;
  // A new id makes a WaitForLateReward routine left from the previous show recognise that it is
  // out of date.
  ++m_rewardedShowId;
  AdNetworks::mediation()->ShowRewardedVideo();
  TraceShow("mediation", "rewarded", "IRV");
  AdsAnalytics::fireTotalVideos("IRV");
}

void AdController::AllReady_ShowIronNormal() { ShowIronInterstitialStep(); }

void AdController::AllReady_ShowIronRewardedVideoAdNow() { ShowIronRewardedStep(); }

void AdController::AllReady_ShowAmbraNormal() {
  AdManager::Last_ShowNormalAdNow = Time::time();
  ExitPopUp::setExpectedFocus();
  // Counted before the show call, so a finish reported during the call is not taken for a repeat.
  ++m_ambraShowsOpen;
  AdNetworks::second()->Show(kAmbraInterstitial);
  TraceShow("second", "interstitial", "ANA");
  AdsAnalytics::fireTotalVideos("ANA");
}

void AdController::AllReady_ShowAmbraRewardedVideoAdNow() {
  ExitPopUp::setExpectedFocus();
  ++m_ambraShowsOpen;
  AdNetworks::second()->Show(kAmbraRewarded);
  TraceShow("second", "rewarded", "ARV");
  AdsAnalytics::fireTotalVideos("ARV");
}

// ---- interstitial chains ----

void AdController::TryShowIronSource_Interstitial_OrAnythingElse() {
  // Tries the mediation network first, then the second one; with neither ready it returns without
  // showing anything or telling the caller.
  if (IsIronSourceInterstitialAvailable()) {
    ShowIronInterstitialStep();
  } else if (AmbraNormalVideoReady && m_started) {
    AllReady_ShowAmbraNormal();
  }
}

void AdController::TryShowAdmob_Interstitial_OrAnythingElse() {
  if (IsIronSourceInterstitialAvailable()) {
    AllReady_ShowIronNormal();
  } else if (AmbraNormalVideoReady && m_started) {
    AllReady_ShowAmbraNormal();
  }
}

// Tries the second network first. The fallback to mediation goes through ShowIronInterstitialStep,
// which does set the interstitial stamp.
void AdController::TryShowAmbra_NormalAd_OrAnythingElse() {
  if (AmbraNormalVideoReady && m_started) {
    // This path leaves the interstitial stamp alone, so the 10 s guard does not hold it back.
    ExitPopUp::setExpectedFocus();
    ++m_ambraShowsOpen;
    AdNetworks::second()->Show(kAmbraInterstitial);
    TraceShow("second", "interstitial", "ANA");
    AdsAnalytics::fireTotalVideos("ANA");
  } else if (IsIronSourceInterstitialAvailable()) {
    ExitPopUp::setExpectedFocus();
    ShowIronInterstitialStep();
  }
}

// ---- rewarded chains ----

int AdController::TryShowIronSource_RewardVideo_OrAnythingElse() {
  // The result names the network that was asked to show: 1 for mediation, 3 for the second
  // network, -1 for none. AdManager tests for -1 to drop its callback and leave its rotation where
  // it is.
  IsVideoRewarded = false;
  if (IsIronSourceRewardVideoAvailable()) {
    ShowIronRewardedStep();
    return 1;
  }
  if (AmbraRewardedVideoReady && m_started) {
    AllReady_ShowAmbraRewardedVideoAdNow();
    return 3;
  }
  WebViewController::ShowToastMsg("Video not ready to display, check Internet..!");
  return -1;
}

int AdController::TryShowAdmob_RewardBasedVideo_OrAnythingElse() {
  IsVideoRewarded = false;
  if (IsIronSourceRewardVideoAvailable()) {
    AllReady_ShowIronRewardedVideoAdNow();
    return 1;
  }
  if (AmbraRewardedVideoReady && m_started) {
    AllReady_ShowAmbraRewardedVideoAdNow();
    return 3;
  }
  WebViewController::ShowToastMsg("Video Ad not ready.., check Internet..!");
  return -1;
}

// Same result codes as the other rewarded chains but with the second network first, and no toast
// when it returns -1.
int AdController::TryShowAmbra_RewardedVideoAd_OrAnythingElse() {
  IsVideoRewarded = false;
  if (AmbraRewardedVideoReady && m_started) {
    AllReady_ShowAmbraRewardedVideoAdNow();
    return 3;
  }
  if (IsIronSourceRewardVideoAvailable()) {
    AllReady_ShowIronRewardedVideoAdNow();
    return 1;
  }
  return -1;
}

// ---- availability ----

std::string AdController::getAllAvailbleRewardedVideos() {
  // Builds a string of the same digits the rewarded chains return: "13" when both networks have a
  // video, "3" for the second alone, empty for none.
  std::string available;
  if (IsIronSourceRewardVideoAvailable()) available += "1";
  if (AmbraRewardedVideoReady) available += "3";
  return available;
}

std::string AdController::getAllAvailbleNormal() {
  std::string available;
  if (IsIronSourceInterstitialAvailable()) available += "1";
  if (AmbraNormalVideoReady) available += "3";
  return available;
}

void AdController::ValidateIntegration() {
  if (MediationSdk* m = AdNetworks::mediation()) m->ValidateIntegration();
}

// ---- delivery ----

void AdController::Deliver(bool isRewarded, const char* why) {
  Trace::Record("ad", {{"action", "deliver"}, {"rewarded", isRewarded}, {"after", why}});
  if (!AdManager::instance) {
    Debug::LogError("AdController: no session manager to deliver the video outcome to");
    return;
  }
  AdManager* manager = AdManager::instance.get();
  // The routine runs on the manager, so the requester's callback is called from there, a frame
  // later, and not from inside the network's event.
  manager->StartRoutine(manager->delayCallCallBack(isRewarded));
}

// Delivers the outcome of a closed video that had no reward when it closed. The show id is passed
// by value, so the routine remembers which show it waits for.
Routine AdController::WaitForLateReward(uint64_t show) {
  co_await WaitForSecondsRealtime(lateRewardWait);
  // Both tests are needed after the wait. If show 7 closed and show 8 has begun, the ids differ
  // and the routine ends; if the reward for show 7 arrived meanwhile, the state is already
  // Delivered and a second delivery is avoided.
  if (m_rewardedShowId != show || m_rewardedShow != RewardedShow::ClosedWaiting) co_return;
  m_rewardedShow = RewardedShow::Delivered;
  Deliver(IsVideoRewarded, "closed");
}

// ---- mediation events ----

void AdController::InterstitialAdReadyEvent() { Debug::Log("InterstitialAdReadyEvent"); }

void AdController::InterstitialAdLoadFailedEvent(const AdError& error) {
  Debug::Log("InterstitialAdLoadFailedEvent, " + error.ToText());
}

void AdController::InterstitialAdShowSucceededEvent() { Debug::Log("InterstitialAdShowSucceededEvent"); }

void AdController::InterstitialAdShowFailedEvent(const AdError& error) {
  Debug::Log("InterstitialAdShowFailedEvent, " + error.ToText());
}

void AdController::InterstitialAdClickedEvent() { Debug::Log("InterstitialAdClickedEvent"); }

void AdController::InterstitialAdOpenedEvent() { Debug::Log("InterstitialAdOpenedEvent"); }

void AdController::InterstitialAdClosedEvent() { Debug::Log("InterstitialAdClosedEvent"); }

void AdController::RewardedVideoAdOpenedEvent() { Debug::Log("RewardedVideoAdOpenedEvent"); }

// Ends a mediation rewarded video in one of two ways: a reward that is already known is delivered
// at once, otherwise the decision is left to WaitForLateReward or to a reward event that comes
// before it.
void AdController::RewardedVideoAdClosedEvent() {
  Debug::Log("RewardedVideoAdClosedEvent");
  if (m_rewardedShow != RewardedShow::Showing) {
    Debug::Log("RewardedVideoAdClosedEvent repeated for one show; delivered once already");
    return;
  }
  if (IsVideoRewarded) {
    m_rewardedShow = RewardedShow::Delivered;
    Deliver(true, "closed");
    return;
  }
  // The SDK may send reward-earned after the close: give it a moment before delivering false.
  m_rewardedShow = RewardedShow::ClosedWaiting;
  StartRoutine(WaitForLateReward(m_rewardedShowId));
}

void AdController::RewardedVideoAvailabilityChangedEvent(bool available) {
  Debug::Log(std::string("RewardedVideoAvailabilityChangedEvent, value = ") + (available ? "True" : "False"));
}

void AdController::RewardedVideoAdStartedEvent() { Debug::Log("RewardedVideoAdStartedEvent"); }

void AdController::RewardedVideoAdEndedEvent() { Debug::Log("RewardedVideoAdEndedEvent"); }

// The order of reward and close is not fixed, so the state decides. Before the close the reward is
// only noted and the close delivers it; during the wait it is delivered here; afterwards it is
// ignored.
void AdController::RewardedVideoAdRewardedEvent(const RewardedPlacement& placement) {
  Debug::Log("RewardedVideoAdRewardedEvent, placement = " + placement.name);
  switch (m_rewardedShow) {
    case RewardedShow::Showing:
      IsVideoRewarded = true;
      break;
    case RewardedShow::ClosedWaiting:
      IsVideoRewarded = true;
      // Set before delivering, so the waiting routine finds the state changed and does not deliver
      // false on top.
      m_rewardedShow = RewardedShow::Delivered;
      Deliver(true, "late reward");
      break;
    case RewardedShow::Delivered:
    case RewardedShow::None:
      Debug::Log("RewardedVideoAdRewardedEvent after the outcome was delivered; ignored");
      break;
  }
}

void AdController::RewardedVideoAdShowFailedEvent(const AdError& error) {
  Debug::Log("RewardedVideoAdShowFailedEvent, " + error.ToText());
  // Only a show still in progress can fail. Moving to None also makes a close or reward event that
  // follows the failure count for nothing.
  if (m_rewardedShow != RewardedShow::Showing) return;
  m_rewardedShow = RewardedShow::None;
  ForgetPendingCallback("the mediation rewarded video did not start");
}

// ---- second network ----

void AdController::OnAmbraAdsReady(const std::string& placementId) {
  // The network reports readiness per placement, and the flags set here are what the show chains
  // read.
  if (IsAmbraRewarded(placementId)) {
    AmbraRewardedVideoReady = true;
  } else {
    AmbraNormalVideoReady = true;
  }
}

void AdController::OnAmbraAdsDidError(const std::string& /*message*/) {}

void AdController::OnAmbraAdsDidStart(const std::string& /*placementId*/) {}

// Turns a finish from the second network into an outcome. With one show open the count goes from 1
// to 0 on the first finish, and another finish for it stops at the zero test.
void AdController::OnAmbraAdsDidFinish(const std::string& placementId, ShowResult showResult) {
  if (m_ambraShowsOpen == 0) {
    Debug::Log("OnAmbraAdsDidFinish repeated for one show; delivered once already");
    return;
  }
  --m_ambraShowsOpen;
  switch (showResult) {
    case ShowResult::Finished:
      Deliver(true, "second network finished");
      break;
    case ShowResult::Skipped:
      Deliver(false, "second network skipped");
      break;
    case ShowResult::Failed:
      if (IsIronSourceRewardVideoAvailable()) {
        ShowIronRewardedStep();
      } else {
        WebViewController::ShowToastMsg("Video not ready to display, check Internet..!");
        // Only a rewarded placement gives up the pending callback. When the mediation video takes
        // over instead, the callback stays and receives the outcome of that video.
        if (IsAmbraRewarded(placementId)) ForgetPendingCallback("the second network's rewarded video did not start");
      }
      break;
  }
}

}  // namespace pc
