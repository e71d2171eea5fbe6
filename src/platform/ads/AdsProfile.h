#pragma once
// How the simulated ad networks behave: per network and placement, whether
// ads fill, how long loading and showing take, how a show ends and, for the
// mediation rewarded video, in which order the reward-earned event comes.
// Loaded from the JSON files of content/ads/.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/ads/AdsTypes.h"

namespace pc {

struct FillRule {
  enum class Mode { Ready, Empty, Chance };
  Mode mode = Mode::Ready;
  double probability = 1.0;  // Chance only: of each load filling
  static FillRule Ready() { return {Mode::Ready, 1.0}; }
  static FillRule Empty() { return {Mode::Empty, 0.0}; }
  static FillRule Chance(double p) { return {Mode::Chance, p}; }
  bool operator==(const FillRule&) const = default;
};

// Relative weights of how a show ends; a fixed outcome has one non-zero weight.
struct OutcomeWeights {
  double finished = 1.0;
  double skipped = 0.0;
  double failed = 0.0;
  static OutcomeWeights Always(AdOutcome outcome);
  // The outcome when only one weight is non-zero.
  std::optional<AdOutcome> Fixed() const;
  bool operator==(const OutcomeWeights&) const = default;
};

struct PlacementProfile {
  FillRule fill;
  double loadTime = 1.0;      // seconds from request to filled or not
  double showDuration = 5.0;  // seconds on screen when watched to the end
  double skipAfter = 5.0;     // seconds on screen when the player skips
  OutcomeWeights outcome;
  bool duplicateClose = false;  // the closing event arrives twice
  // Mediation interstitial: the player taps the ad half-way through.
  bool clicked = false;
  // Mediation rewarded: the reward placement; second network: the placement id.
  std::string placementId;
  // Mediation rewarded only.
  RewardOrder rewardOrder = RewardOrder::BeforeClose;
  std::string rewardName;
  int rewardAmount = 0;
  bool operator==(const PlacementProfile&) const = default;
};

struct NetworkProfile {
  PlacementProfile interstitial;
  PlacementProfile rewarded;
  // Placements that load themselves try again this long after a load without fill.
  double retryAfter = 15.0;
  PlacementProfile& at(AdPlacement placement) {
    return placement == AdPlacement::Interstitial ? interstitial : rewarded;
  }
  const PlacementProfile& at(AdPlacement placement) const {
    return placement == AdPlacement::Interstitial ? interstitial : rewarded;
  }
  bool operator==(const NetworkProfile&) const = default;
};

struct AdsProfileResult;

struct AdsProfile {
  std::string name = "builtin";
  uint64_t seed = 1;
  NetworkProfile mediation;
  NetworkProfile second;

  NetworkProfile& at(AdNetwork network) {
    return network == AdNetwork::Mediation ? mediation : second;
  }
  const NetworkProfile& at(AdNetwork network) const {
    return network == AdNetwork::Mediation ? mediation : second;
  }

  // Every ad fills and plays to the end; what a profile leaves out keeps these values.
  static AdsProfile Default();
  // `source` names the text in error messages (a file name).
  static AdsProfileResult Parse(std::string_view json, std::string_view source = "ads profile");
  static AdsProfileResult LoadFile(const std::filesystem::path& path);
  // A bare name ("flaky") from the ads folder of the content directory.
  static AdsProfileResult LoadNamed(const std::filesystem::path& contentDir, std::string_view name);

  bool operator==(const AdsProfile&) const = default;
};

// A profile, or why there is none.
struct AdsProfileResult {
  std::optional<AdsProfile> profile;
  std::string error;
  explicit operator bool() const { return profile.has_value(); }
};

}  // namespace pc
