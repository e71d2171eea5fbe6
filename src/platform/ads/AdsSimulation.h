#pragma once
// The stand-in ad networks: a mediation SDK and the second network that
// behave as a profile says (fill, load and show times, outcomes, reward-event
// order, duplicate events) and as a scenario scripts them. A shown ad takes
// the host's focus for its length in real time; every event waits in a queue
// until the network's Pump. Every call the game makes is recorded.

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/ads/AdsHost.h"
#include "platform/ads/AdsProfile.h"
#include "platform/ads/AdsTypes.h"
#include "platform/ads/AmbraAds.h"
#include "platform/ads/MediationSdk.h"

namespace pc {

// One call the game made on a network. Application keys and game ids are
// masked: the record goes into traces that are shared.
struct AdsCall {
  double time = 0;
  AdNetwork network = AdNetwork::Mediation;
  std::string operation;  // "ShowRewardedVideo"
  std::string arguments;  // "\"video\""
  std::string result;     // what a query answered: "true" or "false"
  std::string ToText() const;  // mediation.IsInterstitialReady() -> false
};

// One event handed to the game, or a focus change made on the host.
struct AdsEventRecord {
  double time = 0;
  AdNetwork network = AdNetwork::Mediation;
  std::string name;       // "RewardedVideoAdClosed", "OnAmbraAdsDidFinish", "FocusLost", "FocusBack"
  std::string placement;  // "interstitial", "rewarded", or empty for an unknown placement id
  std::string text;       // the line for the trace
};

// The ad on screen, for the desktop build's placeholder and its countdown.
struct ShowingAd {
  AdNetwork network = AdNetwork::Mediation;
  AdPlacement placement = AdPlacement::Interstitial;
  std::string placementId;
  AdOutcome outcome = AdOutcome::Finished;
  double startedAt = 0;
  double endsAt = 0;
  // The profile lets the player skip this ad from `skippableAt` on.
  bool skippable = false;
  double skippableAt = 0;
  uint64_t serial = 0;  // which show this is
};

struct AdsObserver {
  std::function<void(const AdsCall&)> onCall;
  std::function<void(const AdsEventRecord&)> onEvent;
};

class AdsSimulation {
 public:
  AdsSimulation(AdsHost& host, AdsProfile profile);
  ~AdsSimulation();
  AdsSimulation(const AdsSimulation&) = delete;
  AdsSimulation& operator=(const AdsSimulation&) = delete;

  MediationSdk& mediation();
  AmbraAds& second();
  // Pumps the mediation SDK, then the second network.
  void Pump(double now);

  // Ready: an ad is in stock now (once the network or ad unit is initialised)
  // and every later load fills. Empty: the ad in stock is gone and no load fills.
  void SetFill(AdNetwork network, AdPlacement placement, bool ready);
  // The next ad that has something to show ends this way, on either network.
  void SetNextOutcome(AdOutcome outcome);
  // For every later mediation rewarded video.
  void SetRewardOrder(RewardOrder order);
  // The player skips the ad on screen: it ends now as skipped (no reward),
  // if the profile lets this ad be skipped and its skip time has come.
  // Returns why it cannot be skipped, or an empty text.
  std::string Skip();
  // The words after "ads" in a scenario line: "mediation rewarded ready",
  // "second interstitial empty", "outcome skipped", "reward after-close".
  // Returns what is wrong with the line, or an empty text.
  std::string RunCommand(std::string_view command);
  void Reseed(uint64_t seed);

  // The profile as scripted so far.
  const AdsProfile& profile() const;
  bool IsLoaded(AdNetwork network, AdPlacement placement) const;
  const std::optional<ShowingAd>& showing() const;
  std::optional<AdOutcome> nextOutcome() const;

  const std::deque<AdsCall>& calls() const;
  const std::deque<AdsEventRecord>& events() const;
  void ClearRecords();
  void SetObserver(AdsObserver observer);

  static constexpr size_t kRecordCapacity = 100000;

 private:
  struct State;
  std::unique_ptr<State> m;
};

}  // namespace pc
