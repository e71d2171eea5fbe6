#pragma once
// Ad networks scripted by hand: the test sets what is available and queues
// the events the game hears at the next frame's pump; and a rewarded video
// always at hand for tests of the screens that ask for one.

#include <deque>
#include <string>
#include <vector>

#include "ads/AdController.h"
#include "ads/AdNetworks.h"
#include "platform/ads/AmbraAds.h"
#include "platform/ads/MediationSdk.h"

namespace pc::testing {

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

// Installed on the running game and started on its ad controller: every
// rewarded request finds a mediation video, whose outcome the test then
// hands to the pending callback itself; nothing ends on its own.
struct RewardedVideoAtHand {
  ScriptedMediation mediation;
  ScriptedAmbra ambra;
  RewardedVideoAtHand() {
    mediation.rewardedAvailable = true;
    AdNetworks::Install(&mediation, &ambra);
    if (AdController::instance) AdController::instance->Start_Init();
  }
  ~RewardedVideoAtHand() { AdNetworks::Uninstall(); }
  RewardedVideoAtHand(const RewardedVideoAtHand&) = delete;
  RewardedVideoAtHand& operator=(const RewardedVideoAtHand&) = delete;
};

}  // namespace pc::testing
