#pragma once
// The only code that talks to the two ad networks: starts them, tracks the
// second network's ready placements, shows through chains that fall back
// from one network to the other, and turns each closed video into exactly
// one delivery of its outcome to the session manager.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/ads/AmbraAds.h"
#include "platform/ads/MediationSdk.h"
#include "platform/engine/Behaviour.h"
#include "platform/engine/Object.h"

namespace pc {

class AdController : public Behaviour, public AmbraAdsListener {
 public:
  AdController();
  ~AdController() override;
  const char* typeName() const override { return "AdController"; }

  static inline Ref<AdController> instance;

  std::string IronSourceID;
  std::string AmbraGameID = "3817462";
  bool IsVideoRewarded = false;
  static inline bool AmbraRewardedVideoReady = false;
  static inline bool AmbraNormalVideoReady = false;

  // Real seconds a closed rewarded video waits for a reward-earned event that
  // the mediation SDK sends after the close.
  float lateRewardWait = 0.5f;

  // A new launch starts with nothing ready on either network.
  static void ResetForLaunch();

  void Awake() override;
  void OnDestroy() override;
  void OnApplicationPause(bool paused) override;

  void Start_Init();
  void loadAllAdsFirstTime();
  void LoadIronSourceInterstitial();
  bool IsIronSourceInterstitialAvailable();
  bool IsIronSourceRewardVideoAvailable();

  void TryShowIronSource_Interstitial_OrAnythingElse();
  void TryShowAdmob_Interstitial_OrAnythingElse();
  void TryShowAmbra_NormalAd_OrAnythingElse();
  int TryShowIronSource_RewardVideo_OrAnythingElse();
  int TryShowAdmob_RewardBasedVideo_OrAnythingElse();
  int TryShowAmbra_RewardedVideoAd_OrAnythingElse();

  void AllReady_ShowIronNormal();
  void AllReady_ShowIronRewardedVideoAdNow();
  void AllReady_ShowAmbraNormal();
  void AllReady_ShowAmbraRewardedVideoAdNow();

  std::string getAllAvailbleRewardedVideos();
  std::string getAllAvailbleNormal();
  void ValidateIntegration();

  // Mediation event handlers.
  void InterstitialAdReadyEvent();
  void InterstitialAdLoadFailedEvent(const AdError& error);
  void InterstitialAdShowSucceededEvent();
  void InterstitialAdShowFailedEvent(const AdError& error);
  void InterstitialAdClickedEvent();
  void InterstitialAdOpenedEvent();
  void InterstitialAdClosedEvent();
  void RewardedVideoAdOpenedEvent();
  void RewardedVideoAdClosedEvent();
  void RewardedVideoAvailabilityChangedEvent(bool available);
  void RewardedVideoAdStartedEvent();
  void RewardedVideoAdEndedEvent();
  void RewardedVideoAdRewardedEvent(const RewardedPlacement& placement);
  void RewardedVideoAdShowFailedEvent(const AdError& error);

  // Second network listener.
  void OnAmbraAdsReady(const std::string& placementId) override;
  void OnAmbraAdsDidError(const std::string& message) override;
  void OnAmbraAdsDidStart(const std::string& placementId) override;
  void OnAmbraAdsDidFinish(const std::string& placementId, ShowResult showResult) override;

  bool started() const { return m_started; }
  // Where the current mediation rewarded video stands, for tests and traces.
  enum class RewardedShow { None, Showing, ClosedWaiting, Delivered };
  RewardedShow rewardedShow() const { return m_rewardedShow; }

 private:
  void ShowIronInterstitialStep();
  void ShowIronRewardedStep();
  void Deliver(bool isRewarded, const char* why);
  Routine WaitForLateReward(uint64_t show);
  void Unsubscribe();

  bool m_started = false;
  RewardedShow m_rewardedShow = RewardedShow::None;
  uint64_t m_rewardedShowId = 0;
  // Second-network shows whose finish has not arrived; a finish beyond these is a repeat.
  int m_ambraShowsOpen = 0;
  MediationSdk* m_subscribedTo = nullptr;
  AmbraAds* m_listeningTo = nullptr;
  std::vector<std::function<void()>> m_unsubscribe;
};

}  // namespace pc
