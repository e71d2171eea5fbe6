#pragma once
// A boot scene with the session manager, the ad controller, the reward
// callbacks and the pages they open, on hand-driven ad networks whose
// events the test queues; or on the stand-in networks with a profile.

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "ads/AdController.h"
#include "ads/AdManager.h"
#include "ads/AdNetworks.h"
#include "ads/AdsAnalytics.h"
#include "ads/CallbacksController.h"
#include "ads/CoinsAddedPopUp.h"
#include "engagement/ExitPopUp.h"
#include "engagement/RatePage.h"
#include "engagement/SharePage.h"
#include "platform/ads/AdsSimulation.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/engine/Trace.h"
#include "services/Firebase_Manager_kx.h"

namespace pc::adsgame {

// A mediation SDK whose availability and events the test sets by hand.
class ScriptedMediation final : public MediationSdk {
 public:
  bool interstitialReady = false;
  bool rewardedAvailable = false;
  std::vector<std::string> calls;  // the calls that change something, in order

  void Init(std::string_view appKey, MediationAdUnit unit) override {
    calls.push_back(std::string("Init ") + ToString(unit) + (appKey.empty() ? " no key" : ""));
  }
  void ShouldTrackNetworkState(bool track) override {
    calls.push_back(std::string("ShouldTrackNetworkState ") + (track ? "true" : "false"));
  }
  void ValidateIntegration() override { calls.push_back("ValidateIntegration"); }
  void OnApplicationPause(bool paused) override {
    calls.push_back(std::string("OnApplicationPause ") + (paused ? "true" : "false"));
  }
  void LoadInterstitial() override { calls.push_back("LoadInterstitial"); }
  bool IsInterstitialReady() override { return interstitialReady; }
  void ShowInterstitial() override {
    calls.push_back("ShowInterstitial");
    interstitialReady = false;
  }
  bool IsRewardedVideoAvailable() override { return rewardedAvailable; }
  void ShowRewardedVideo() override { calls.push_back("ShowRewardedVideo"); }

  // Heard by the game at the next frame's pump, in the order queued.
  void Queue(MediationEventKind kind) {
    MediationEvent e;
    e.kind = kind;
    e.placement = RewardedPlacement{"DefaultRewardedVideo", "Virtual Item", 1};
    m_queue.push_back(e);
  }
  void Pump(double /*now*/) override {
    std::deque<MediationEvent> due;
    due.swap(m_queue);
    for (const MediationEvent& e : due) m_events.Dispatch(e);
  }
  int Count(const std::string& call) const {
    int n = 0;
    for (const auto& c : calls) n += c == call;
    return n;
  }

 private:
  std::deque<MediationEvent> m_queue;
};

// The second network, scripted the same way.
class ScriptedAmbra final : public AmbraAds {
 public:
  std::vector<std::string> shows;  // placement ids, in order
  std::string gameId;

  void Initialize(std::string_view id) override { gameId = std::string(id); }
  void Show(std::string_view placementId) override { shows.emplace_back(placementId); }
  void Queue(AmbraAdsEventKind kind, std::string placementId, ShowResult result = ShowResult::Failed) {
    m_queue.push_back(AmbraAdsEvent{kind, std::move(placementId), "", result});
  }
  void Pump(double /*now*/) override {
    std::deque<AmbraAdsEvent> due;
    due.swap(m_queue);
    for (const AmbraAdsEvent& e : due) Dispatch(e);
  }

 private:
  std::deque<AmbraAdsEvent> m_queue;
};

// Everything the ad code reported to analytics, as "fireLS 2", "LVC = 7", "totalVideos IRV".
struct AnalyticsCapture {
  std::vector<std::string> sent;
  AnalyticsCapture() {
    AdsAnalytics::sinks.fireInMenu = [this](int car) { sent.push_back("fireInMenu " + std::to_string(car)); };
    AdsAnalytics::sinks.fireLS = [this](int car) { sent.push_back("fireLS " + std::to_string(car)); };
    AdsAnalytics::sinks.fireCS = [this](int car) { sent.push_back("fireCS " + std::to_string(car)); };
    AdsAnalytics::sinks.fireTotalVideos = [this](const std::string& t) { sent.push_back("totalVideos " + t); };
    AdsAnalytics::sinks.setUserProperty = [this](const std::string& n, const std::string& v) {
      sent.push_back(n + " = " + v);
    };
  }
  ~AnalyticsCapture() { AdsAnalytics::sinks = {}; }
};

struct BootObjects {
  AdManager* manager = nullptr;
  AdController* controller = nullptr;
  CallbacksController* callbacks = nullptr;
  CoinsAddedPopUp* coinsPopUp = nullptr;
  ExitPopUp* exitPopUp = nullptr;
  RatePage* ratePage = nullptr;
  SharePage* sharePage = nullptr;
};

// The persistent objects of the boot scene, as the game's boot scene holds them.
void BuildAdsObjects(BootObjects& out);

class AdsRig : public ::testing::Test {
 protected:
  AdsRig();
  ~AdsRig() override;

  // Starts the networks as the remote-configuration manager does once its values are applied.
  void StartNetworks();
  void Frames(int n);
  void Seconds(double realSeconds);

  std::vector<std::string> Toasts();
  int Coins();

  // A rewarded request whose callback records its outcomes.
  void RequestRewarded();
  std::vector<bool> outcomes;

  AnalyticsCapture analytics;
  Engine engine;
  ScriptedMediation mediation;
  ScriptedAmbra ambra;
  BootObjects boot;
};

// The same boot objects on the stand-in networks of the ad platform.
class AdsSimRig : public ::testing::Test {
 protected:
  ~AdsSimRig() override;
  // Boots the game on stand-in networks that behave as the profile says.
  void Launch(AdsProfile profile = QuickProfile());
  // Short loads and shows, nothing in stock until a test fills it.
  static AdsProfile QuickProfile();
  void Seconds(double realSeconds);
  int Coins();

  Engine engine;
  EngineAdsHost host;
  std::unique_ptr<AdsSimulation> sim;
  BootObjects boot;
};

}  // namespace pc::adsgame
