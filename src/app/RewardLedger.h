#pragma once
// Checks, from the trace, that every ad delivered what it owed: a rewarded
// video the network saw to its end exactly one reward, any other ad at most
// one outcome. A finished second-network interstitial pays the default video
// reward too, by the game's rules: it is counted apart, not as a fault.

#include "platform/engine/TraceEvent.h"

namespace pc {

struct RewardCounts {
  int paid = 0;                 // rewarded videos that paid their reward
  int lost = 0;                 // watched to the end, never paid
  int doubled = 0;              // paid more than once, or paid with no ad behind it
  int interstitialRewards = 0;  // the default reward after an interstitial

  bool operator==(const RewardCounts&) const = default;
};

class RewardLedger {
 public:
  // Takes the `ad` events; the others are ignored.
  void Observe(const TraceEvent& e);
  // Closes the ad being followed: call once its reward had its time to come.
  void Settle();
  // Settles and returns what the ads since the last Take did.
  RewardCounts Take();
  // The delivery just seen came after a rewarded video (else after an interstitial).
  bool lastWasRewarded() const { return m_show.rewarded; }

 private:
  struct Show {
    bool open = false, rewarded = false, earned = false;
    int paid = 0;
  } m_show;
  RewardCounts m_counts;
};

}  // namespace pc
