/*
 * Turns the ad enums into their scenario spellings and back, and words an error as text. The
 * spellings live only in the ToString functions: each parser passes its list of values to one
 * shared search, which compares the text with what ToString gives. A new enumerator therefore
 * needs both a ToString case and an entry in its parser's list.
 */
#include "platform/ads/AdsTypes.h"

namespace pc {
namespace {

// Returns the first value whose spelling equals the text exactly, case included: "twice" gives
// RewardOrder::Twice, while "Twice" or an empty text gives nullopt.
template <typename E, size_t N>
std::optional<E> Lookup(std::string_view text, const E (&values)[N]) {
  for (E value : values) {
    if (text == ToString(value)) return value;
  }
  return std::nullopt;
}

}  // namespace

const char* ToString(AdNetwork network) {
  return network == AdNetwork::Mediation ? "mediation" : "second";
}

const char* ToString(AdPlacement placement) {
  return placement == AdPlacement::Interstitial ? "interstitial" : "rewarded";
}

const char* ToString(AdOutcome outcome) {
  switch (outcome) {
    case AdOutcome::Finished: return "finished";
    case AdOutcome::Skipped: return "skipped";
    case AdOutcome::Failed: return "failed";
  }
  // Reached only by a value outside the enum, which then reads as a failed ad.
  return "failed";
}

const char* ToString(RewardOrder order) {
  switch (order) {
    case RewardOrder::BeforeClose: return "before-close";
    case RewardOrder::AfterClose: return "after-close";
    case RewardOrder::Missing: return "missing";
    case RewardOrder::Twice: return "twice";
  }
  return "missing";
}

std::optional<AdNetwork> ParseAdNetwork(std::string_view text) {
  static constexpr AdNetwork kAll[] = {AdNetwork::Mediation, AdNetwork::Second};
  return Lookup(text, kAll);
}

std::optional<AdPlacement> ParseAdPlacement(std::string_view text) {
  static constexpr AdPlacement kAll[] = {AdPlacement::Interstitial, AdPlacement::Rewarded};
  return Lookup(text, kAll);
}

std::optional<AdOutcome> ParseAdOutcome(std::string_view text) {
  static constexpr AdOutcome kAll[] = {AdOutcome::Finished, AdOutcome::Skipped, AdOutcome::Failed};
  return Lookup(text, kAll);
}

std::optional<RewardOrder> ParseRewardOrder(std::string_view text) {
  static constexpr RewardOrder kAll[] = {RewardOrder::BeforeClose, RewardOrder::AfterClose, RewardOrder::Missing,
                                         RewardOrder::Twice};
  return Lookup(text, kAll);
}

std::string AdError::ToText() const {
  // std::to_string takes no scoped enum, hence the cast: NoFill with "no ad" gives "error 1: no
  // ad".
  return "error " + std::to_string(static_cast<int>(code)) + ": " + description;
}

}  // namespace pc
