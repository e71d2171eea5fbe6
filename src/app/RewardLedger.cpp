/*
 * Follows one ad at a time through the trace: a show opens it, the deliveries and the end-of-video
 * event mark it, and the next show, Settle or Take turns those marks into counts.
 */
#include "app/RewardLedger.h"

#include <algorithm>
#include <string>

namespace pc {

void RewardLedger::Observe(const TraceEvent& e) {
  if (e.kind != "ad") return;
  const std::string action = e.FieldText("action");
  if (action == "show") {
    // The new show would overwrite the marks of the one before, so that one is counted first.
    Settle();
    const std::string type = e.FieldText("type");
    m_show.open = true;
    m_show.rewarded = type == "IRV" || type == "ARV";
  } else if (action == "deliver") {
    if (e.FieldText("rewarded") != "true") return;
    if (m_show.open) {
      ++m_show.paid;
    } else {
      ++m_counts.doubled;
    }
  } else if (action.empty() && m_show.open) {
    // The network's word that the player watched the video to its end.
    const std::string name = e.FieldText("event");
    if (name == "RewardedVideoAdEnded" ||
        (e.FieldText("placement") == "rewarded" && e.FieldText("text").find("(finished)") != std::string::npos)) {
      m_show.earned = true;
    }
  }
}

void RewardLedger::Settle() {
  if (!m_show.open) return;
  if (m_show.rewarded) {
    if (m_show.earned && m_show.paid == 0) ++m_counts.lost;
    m_counts.paid += std::min(m_show.paid, 1);
  } else {
    m_counts.interstitialRewards += std::min(m_show.paid, 1);
  }
  // A rewarded show delivered three times adds one to paid and two here.
  if (m_show.paid > 1) m_counts.doubled += m_show.paid - 1;
  m_show = {};
}

RewardCounts RewardLedger::Take() {
  Settle();
  RewardCounts c = m_counts;
  m_counts = {};
  return c;
}

}  // namespace pc
