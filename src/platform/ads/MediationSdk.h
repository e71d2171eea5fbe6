#pragma once
// The ad-mediation SDK as the game uses it: two ad units (rewarded videos
// that load themselves, interstitials loaded on request), fourteen events,
// and the lifecycle calls. Events are queued and handed out by Pump on the
// main loop, never from inside a call.

#include <string>
#include <string_view>

#include "platform/ads/AdsTypes.h"

namespace pc {

enum class MediationAdUnit { RewardedVideo, Interstitial };
const char* ToString(MediationAdUnit unit);

// What a finished rewarded video pays, as the SDK's placement setup says.
struct RewardedPlacement {
  std::string name;
  std::string rewardName;
  int rewardAmount = 0;
  bool operator==(const RewardedPlacement&) const = default;
};

enum class MediationEventKind {
  InterstitialAdReady,
  InterstitialAdLoadFailed,
  InterstitialAdShowSucceeded,
  InterstitialAdShowFailed,
  InterstitialAdClicked,
  InterstitialAdOpened,
  InterstitialAdClosed,
  RewardedVideoAdOpened,
  RewardedVideoAdClosed,
  RewardedVideoAvailabilityChanged,
  RewardedVideoAdStarted,
  RewardedVideoAdEnded,
  RewardedVideoAdRewarded,
  RewardedVideoAdShowFailed,
};
const char* ToString(MediationEventKind kind);

// One queued event; only the fields of its kind are meaningful.
struct MediationEvent {
  MediationEventKind kind = MediationEventKind::InterstitialAdReady;
  AdError error;                  // the load and show failures
  bool available = false;         // availability changed
  RewardedPlacement placement;    // reward earned
};

// The one-line text of an event, for the trace.
std::string Describe(const MediationEvent& event);

struct MediationEvents {
  AdEvent<> InterstitialAdReady;
  AdEvent<const AdError&> InterstitialAdLoadFailed;
  AdEvent<> InterstitialAdShowSucceeded;
  AdEvent<const AdError&> InterstitialAdShowFailed;
  AdEvent<> InterstitialAdClicked;
  AdEvent<> InterstitialAdOpened;
  AdEvent<> InterstitialAdClosed;
  AdEvent<> RewardedVideoAdOpened;
  AdEvent<> RewardedVideoAdClosed;
  AdEvent<bool> RewardedVideoAvailabilityChanged;
  AdEvent<> RewardedVideoAdStarted;
  AdEvent<> RewardedVideoAdEnded;
  AdEvent<const RewardedPlacement&> RewardedVideoAdRewarded;
  AdEvent<const AdError&> RewardedVideoAdShowFailed;

  // Hands one event to the handlers of its kind.
  void Dispatch(const MediationEvent& event);
};

class MediationSdk {
 public:
  virtual ~MediationSdk() = default;

  MediationEvents& Events() { return m_events; }

  // Once per ad unit; the rewarded unit starts loading videos at once.
  virtual void Init(std::string_view appKey, MediationAdUnit unit) = 0;
  virtual void ShouldTrackNetworkState(bool track) = 0;
  // Writes what the SDK finds wrong with its setup to the debug log.
  virtual void ValidateIntegration() = 0;
  virtual void OnApplicationPause(bool paused) = 0;

  virtual void LoadInterstitial() = 0;
  virtual bool IsInterstitialReady() = 0;
  virtual void ShowInterstitial() = 0;

  virtual bool IsRewardedVideoAvailable() = 0;
  virtual void ShowRewardedVideo() = 0;

  // Once per frame on the main loop, with the real (unscaled) time.
  virtual void Pump(double now) = 0;

 protected:
  MediationEvents m_events;
};

}  // namespace pc
