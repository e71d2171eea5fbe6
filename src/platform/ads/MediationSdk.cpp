/*
 * Gives the mediation SDK's ad units and events their texts and hands each event to its
 * subscribers. The kind of a MediationEvent decides everything: which name it has, which payload
 * field Describe prints and which AdEvent Dispatch invokes. None of these functions keeps state or
 * queues anything. The three switches list the same kinds, so a new kind needs a case in each.
 */
#include "platform/ads/MediationSdk.h"

namespace pc {

const char* ToString(MediationAdUnit unit) {
  // Any unit other than RewardedVideo is named Interstitial, so a third unit would need its own
  // branch here.
  return unit == MediationAdUnit::RewardedVideo ? "RewardedVideo" : "Interstitial";
}

// The names match the enumerators letter for letter. They are string literals, so the returned
// pointer stays valid and must not be freed.
const char* ToString(MediationEventKind kind) {
  switch (kind) {
    case MediationEventKind::InterstitialAdReady: return "InterstitialAdReady";
    case MediationEventKind::InterstitialAdLoadFailed: return "InterstitialAdLoadFailed";
    case MediationEventKind::InterstitialAdShowSucceeded: return "InterstitialAdShowSucceeded";
    case MediationEventKind::InterstitialAdShowFailed: return "InterstitialAdShowFailed";
    case MediationEventKind::InterstitialAdClicked: return "InterstitialAdClicked";
    case MediationEventKind::InterstitialAdOpened: return "InterstitialAdOpened";
    case MediationEventKind::InterstitialAdClosed: return "InterstitialAdClosed";
    case MediationEventKind::RewardedVideoAdOpened: return "RewardedVideoAdOpened";
    case MediationEventKind::RewardedVideoAdClosed: return "RewardedVideoAdClosed";
    case MediationEventKind::RewardedVideoAvailabilityChanged: return "RewardedVideoAvailabilityChanged";
    case MediationEventKind::RewardedVideoAdStarted: return "RewardedVideoAdStarted";
    case MediationEventKind::RewardedVideoAdEnded: return "RewardedVideoAdEnded";
    case MediationEventKind::RewardedVideoAdRewarded: return "RewardedVideoAdRewarded";
    case MediationEventKind::RewardedVideoAdShowFailed: return "RewardedVideoAdShowFailed";
  }
  // Reached only by a value outside the enumerators. With no default case in the switch, compilers
  // can warn when a new kind is left out.
  return "unknown";
}

// Only the payload that belongs to the kind is read. A show failure with code 2 and "no
// interstitial loaded" becomes "mediation interstitial show failed (error 2: no interstitial
// loaded)".
std::string Describe(const MediationEvent& e) {
  switch (e.kind) {
    case MediationEventKind::InterstitialAdReady: return "mediation interstitial ready";
    case MediationEventKind::InterstitialAdLoadFailed:
      return "mediation interstitial load failed (" + e.error.ToText() + ")";
    case MediationEventKind::InterstitialAdShowSucceeded: return "mediation interstitial shown";
    case MediationEventKind::InterstitialAdShowFailed:
      return "mediation interstitial show failed (" + e.error.ToText() + ")";
    case MediationEventKind::InterstitialAdClicked: return "mediation interstitial clicked";
    case MediationEventKind::InterstitialAdOpened: return "mediation interstitial opened";
    case MediationEventKind::InterstitialAdClosed: return "mediation interstitial closed";
    case MediationEventKind::RewardedVideoAdOpened: return "mediation rewarded video opened";
    case MediationEventKind::RewardedVideoAdClosed: return "mediation rewarded video closed";
    case MediationEventKind::RewardedVideoAvailabilityChanged:
      // The std::string is needed because two C strings cannot be joined with +.
      return std::string("mediation rewarded video ") + (e.available ? "available" : "unavailable");
    case MediationEventKind::RewardedVideoAdStarted: return "mediation rewarded video started";
    case MediationEventKind::RewardedVideoAdEnded: return "mediation rewarded video ended";
    case MediationEventKind::RewardedVideoAdRewarded:
      // A placement "video" paying 100 "coins" reads "mediation reward earned on video (100
      // coins)".
      return "mediation reward earned on " + e.placement.name + " (" + std::to_string(e.placement.rewardAmount) +
             " " + e.placement.rewardName + ")";
    case MediationEventKind::RewardedVideoAdShowFailed:
      return "mediation rewarded video show failed (" + e.error.ToText() + ")";
  }
  return "mediation event";
}

// Handlers run before this returns, in the order they subscribed. A kind without subscribers, or a
// value outside the enumerators, does nothing.
void MediationEvents::Dispatch(const MediationEvent& e) {
  switch (e.kind) {
    case MediationEventKind::InterstitialAdReady: InterstitialAdReady.Invoke(); break;
    // The error is passed by reference to the event's own field, so a handler that needs it after
    // the call must copy it.
    case MediationEventKind::InterstitialAdLoadFailed: InterstitialAdLoadFailed.Invoke(e.error); break;
    case MediationEventKind::InterstitialAdShowSucceeded: InterstitialAdShowSucceeded.Invoke(); break;
    case MediationEventKind::InterstitialAdShowFailed: InterstitialAdShowFailed.Invoke(e.error); break;
    case MediationEventKind::InterstitialAdClicked: InterstitialAdClicked.Invoke(); break;
    case MediationEventKind::InterstitialAdOpened: InterstitialAdOpened.Invoke(); break;
    case MediationEventKind::InterstitialAdClosed: InterstitialAdClosed.Invoke(); break;
    case MediationEventKind::RewardedVideoAdOpened: RewardedVideoAdOpened.Invoke(); break;
    case MediationEventKind::RewardedVideoAdClosed: RewardedVideoAdClosed.Invoke(); break;
    // One event serves both directions: the handler gets true when a video becomes available and
    // false when it no longer is.
    case MediationEventKind::RewardedVideoAvailabilityChanged: RewardedVideoAvailabilityChanged.Invoke(e.available); break;
    case MediationEventKind::RewardedVideoAdStarted: RewardedVideoAdStarted.Invoke(); break;
    case MediationEventKind::RewardedVideoAdEnded: RewardedVideoAdEnded.Invoke(); break;
    // The reward is an event apart from the closing, and nothing here ties the two together.
    // RewardOrder allows it before the close, after it, twice or not at all, so handlers cannot
    // take a close to mean that the reward has already come.
    case MediationEventKind::RewardedVideoAdRewarded: RewardedVideoAdRewarded.Invoke(e.placement); break;
    case MediationEventKind::RewardedVideoAdShowFailed: RewardedVideoAdShowFailed.Invoke(e.error); break;
  }
}

}  // namespace pc
