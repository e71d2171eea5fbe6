/*
 * Plays two ad networks on the host's real-time clock. SDK calls check a slot's state and put work
 * on that network's Timeline; Pump runs what is due, and only then do listeners hear of it. Each
 * network and placement has a Slot that goes from None through Loading to Ready and falls back to
 * None when its ad is shown or a script empties it. One showing ad is shared by both networks, so
 * a second show is refused until focus is given back. Random draws come from one seeded generator,
 * so the order of loads and shows affects their results.
 */
#include "platform/ads/AdsSimulation.h"

#include <queue>
#include <random>
#include <sstream>
#include <utility>
#include <vector>

#include "platform/engine/Log.h"

namespace pc {
namespace {

// These positions index slots and timelines. Mediation has to stay 0 and the second network 1,
// since the Pump methods, the Queue methods and the EndOf calls write the timeline numbers out.
int Index(AdNetwork network) { return network == AdNetwork::Mediation ? 0 : 1; }
int Index(AdPlacement placement) { return placement == AdPlacement::Interstitial ? 0 : 1; }

// Work due at a time, in the order it was scheduled for equal times.
class Timeline {
 public:
  using Action = std::function<void(double due)>;

  // The sequence number grows with every call; it orders items of equal time and gives Run its
  // cut-off.
  void At(double due, Action action) { m_heap.push({due, m_nextSeq++, std::move(action)}); }

  void Run(double now) {
    // What runs now schedules for the next Pump at the earliest, so a handler
    // that shows an ad from inside an event cannot loop within one frame.
    const uint64_t limit = m_nextSeq;
    // The loop also stops when new work is due earlier than older work that remains. The older
    // items then wait for the next Run, which keeps everything in order of time.
    while (!m_heap.empty() && m_heap.top().due <= now && m_heap.top().seq < limit) {
      // Copied and popped before it runs, because the action may call At and change the heap.
      Item item = m_heap.top();
      m_heap.pop();
      // Gets the time the work was due, not the time of the Pump, so lateness does not add up: a
      // show that ends at 10.0 and is pumped at 10.3 starts its next load from 10.0.
      item.action(item.due);
    }
  }

 private:
  struct Item {
    double due;
    uint64_t seq;
    Action action;
  };
  struct Later {
    bool operator()(const Item& a, const Item& b) const {
      // priority_queue keeps the greatest item on top, so the comparison is reversed to bring up
      // the earliest time and, among equals, the lowest sequence number.
      return a.due != b.due ? a.due > b.due : a.seq > b.seq;
    }
  };
  std::priority_queue<Item, std::vector<Item>, Later> m_heap;
  uint64_t m_nextSeq = 0;
};

enum class Stock { None, Loading, Ready };

struct Slot {
  AdNetwork network = AdNetwork::Mediation;
  AdPlacement placement = AdPlacement::Interstitial;
  Stock stock = Stock::None;
  // Bumped whenever the stock changes, so a load already under way is void.
  uint64_t generation = 0;
  // Set when the unit is initialised and not cleared afterwards; until then loads and shows are
  // refused.
  bool active = false;
};

// Keeps the first two characters and hides the rest, so "abcdef" is recorded as "ab****". Ids of
// one or two characters are hidden entirely.
std::string Masked(std::string_view id) {
  if (id.size() <= 2) return std::string(id.size(), '*');
  return std::string(id.substr(0, 2)) + std::string(id.size() - 2, '*');
}

std::string Quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

const char* YesNo(bool value) { return value ? "true" : "false"; }

}  // namespace

std::string AdsCall::ToText() const {
  std::string text = std::string(ToString(network)) + "." + operation + "(" + arguments + ")";
  if (!result.empty()) text += " -> " + result;
  return text;
}

// Everything behind AdsSimulation. Both SDK objects refer back to it and scheduled actions capture
// its address and those of its slots, so it must stay in one place; the outer class holds it by
// unique_ptr.
struct AdsSimulation::State {
  class Mediation final : public MediationSdk {
   public:
    explicit Mediation(State& state) : s(state) {}
    void Init(std::string_view appKey, MediationAdUnit unit) override;
    void ShouldTrackNetworkState(bool track) override;
    void ValidateIntegration() override;
    void OnApplicationPause(bool paused) override;
    void LoadInterstitial() override;
    bool IsInterstitialReady() override;
    void ShowInterstitial() override;
    bool IsRewardedVideoAvailable() override;
    void ShowRewardedVideo() override;
    void Pump(double now) override { s.timelines[0].Run(now); }
    void Deliver(const MediationEvent& e) { m_events.Dispatch(e); }

   private:
    State& s;
  };

  class Second final : public AmbraAds {
   public:
    explicit Second(State& state) : s(state) {}
    void Initialize(std::string_view gameId) override;
    void Show(std::string_view placementId) override;
    void Pump(double now) override { s.timelines[1].Run(now); }
    void Deliver(const AmbraAdsEvent& e) { Dispatch(e); }

   protected:
    void OnListenerAdded(AmbraAdsListener*) override { s.Record(AdNetwork::Second, "AddListener", "listener"); }

   private:
    State& s;
  };

  // The seed is taken from the member, since p has been moved from by then. This relies on profile
  // being declared before rng.
  State(AdsHost& h, AdsProfile p) : host(h), profile(std::move(p)), rng(profile.seed) {
    for (AdNetwork n : {AdNetwork::Mediation, AdNetwork::Second}) {
      for (AdPlacement pl : {AdPlacement::Interstitial, AdPlacement::Rewarded}) {
        Slot& slot = SlotOf(n, pl);
        slot.network = n;
        slot.placement = pl;
      }
    }
  }

  AdsHost& host;
  AdsProfile profile;
  std::mt19937_64 rng;
  Slot slots[2][2];
  Timeline timelines[2];
  std::optional<AdOutcome> nextOutcome;
  // Empty while the screen is free. PutOnScreen fills it, Skip replaces it with the shortened
  // show, and GiveFocusBack clears it.
  std::optional<ShowingAd> showing;
  // Raised before use, so the first show gets 1 and the initial cancelledShow of 0 matches no
  // show.
  uint64_t showSerial = 0;
  uint64_t cancelledShow = 0;  // a skipped show whose own ending is void
  std::deque<AdsCall> calls;
  std::deque<AdsEventRecord> events;
  AdsObserver observer;
  std::string appKey;
  bool trackNetworkState = false;
  bool appPaused = false;
  std::optional<bool> announcedRewarded;
  bool secondInitialised = false;
  Mediation mediation{*this};
  Second second{*this};

  double Now() const { return host.RealTime(); }
  Slot& SlotOf(AdNetwork n, AdPlacement p) { return slots[Index(n)][Index(p)]; }
  PlacementProfile& ProfileOf(const Slot& slot) { return profile.at(slot.network).at(slot.placement); }
  // Mediation interstitials load only when asked; every other placement keeps trying.
  static bool LoadsItself(const Slot& slot) {
    return !(slot.network == AdNetwork::Mediation && slot.placement == AdPlacement::Interstitial);
  }

  void Record(AdNetwork n, std::string operation, std::string arguments = "", std::string result = "") {
    AdsCall call{Now(), n, std::move(operation), std::move(arguments), std::move(result)};
    // The observer sees the call before it is moved into the list, where the oldest entry drops
    // out beyond kRecordCapacity.
    if (observer.onCall) observer.onCall(call);
    calls.push_back(std::move(call));
    if (calls.size() > kRecordCapacity) calls.pop_front();
  }

  void RecordEvent(double time, AdNetwork n, std::string name, std::string placement, std::string text) {
    AdsEventRecord record{time, n, std::move(name), std::move(placement), std::move(text)};
    if (observer.onEvent) observer.onEvent(record);
    events.push_back(std::move(record));
    if (events.size() > kRecordCapacity) events.pop_front();
  }

  void EmitMediation(double time, const MediationEvent& e, AdPlacement p) {
    // Recorded before delivery, so the record precedes whatever calls the handlers make in
    // response.
    RecordEvent(time, AdNetwork::Mediation, ToString(e.kind), ToString(p), Describe(e));
    mediation.Deliver(e);
  }

  void EmitSecond(double time, const AmbraAdsEvent& e, std::string placement) {
    RecordEvent(time, AdNetwork::Second, ToString(e.kind), std::move(placement), Describe(e));
    second.Deliver(e);
  }

  // Called from a game call or a script: the game hears of it at the next Pump.
  void QueueMediation(double at, MediationEvent e, AdPlacement p) {
    timelines[0].At(at, [this, e = std::move(e), p](double due) { EmitMediation(due, e, p); });
  }

  void QueueSecond(double at, AmbraAdsEvent e, std::string placement) {
    timelines[1].At(at, [this, e = std::move(e), placement = std::move(placement)](double due) {
      EmitSecond(due, e, placement);
    });
  }

  static MediationEvent Event(MediationEventKind kind) { return MediationEvent{kind, {}, false, {}}; }
  static MediationEvent Failure(MediationEventKind kind, AdErrorCode code, std::string why) {
    return MediationEvent{kind, AdError{code, std::move(why)}, false, {}};
  }

  // Only a Chance rule uses the generator. The comparison is strict and the draw is at least 0, so
  // a probability of 0 never fills.
  bool Fills(const FillRule& fill) {
    switch (fill.mode) {
      case FillRule::Mode::Ready: return true;
      case FillRule::Mode::Empty: return false;
      case FillRule::Mode::Chance: return std::uniform_real_distribution<double>(0.0, 1.0)(rng) < fill.probability;
    }
    return false;
  }

  AdOutcome TakeOutcome(const PlacementProfile& p) {
    // A scripted outcome is used up by the first show that passes its checks, on either network.
    if (nextOutcome) {
      const AdOutcome outcome = *nextOutcome;
      nextOutcome.reset();
      return outcome;
    }
    if (auto fixed = p.outcome.Fixed()) return *fixed;
    const OutcomeWeights& w = p.outcome;
    // The draw falls into one of three stretches laid end to end. With weights 3, 1 and 1 it
    // ranges from 0 to 5: below 3 is finished, from 3 to 4 skipped, the rest failed.
    const double r = std::uniform_real_distribution<double>(0.0, w.finished + w.skipped + w.failed)(rng);
    if (r < w.finished) return AdOutcome::Finished;
    return r < w.finished + w.skipped ? AdOutcome::Skipped : AdOutcome::Failed;
  }

  // `direct`: already inside Pump, so the event goes out now.
  void AnnounceRewardedAvailability(bool available, double at, bool direct) {
    // An empty optional equals neither value, so the first announcement goes out even when it says
    // unavailable; after that only changes do.
    if (announcedRewarded == available) return;
    announcedRewarded = available;
    MediationEvent e = Event(MediationEventKind::RewardedVideoAvailabilityChanged);
    e.available = available;
    if (direct) {
      EmitMediation(at, e, AdPlacement::Rewarded);
    } else {
      QueueMediation(at, e, AdPlacement::Rewarded);
    }
  }

  void AnnounceReady(const Slot& slot, double at, bool direct) {
    if (slot.network == AdNetwork::Second) {
      // A Ready event reports no show; the ShowResult here just fills the field.
      AmbraAdsEvent e{AmbraAdsEventKind::Ready, ProfileOf(slot).placementId, "", ShowResult::Failed};
      if (direct) {
        EmitSecond(at, e, ToString(slot.placement));
      } else {
        QueueSecond(at, e, ToString(slot.placement));
      }
    } else if (slot.placement == AdPlacement::Rewarded) {
      AnnounceRewardedAvailability(true, at, direct);
    } else if (direct) {
      EmitMediation(at, Event(MediationEventKind::InterstitialAdReady), AdPlacement::Interstitial);
    } else {
      QueueMediation(at, Event(MediationEventKind::InterstitialAdReady), AdPlacement::Interstitial);
    }
  }

  // The scheduled end carries the new generation. If the slot has moved on by the time it falls
  // due, for instance because a script filled it, the numbers differ and that end does nothing.
  void StartLoad(Slot& slot, double at) {
    slot.stock = Stock::Loading;
    const uint64_t generation = ++slot.generation;
    ScheduleLoadEnd(slot, at + ProfileOf(slot).loadTime, generation);
  }

  void ScheduleLoadEnd(Slot& slot, double due, uint64_t generation) {
    timelines[Index(slot.network)].At(due, [this, &slot, generation](double when) {
      if (slot.generation == generation) FinishLoad(slot, when, generation);
    });
  }

  // Three ways out: a fill makes the slot Ready; an interstitial of the mediation network goes
  // back to None and reports the failure; a placement that loads itself stays Loading under the
  // same generation and tries again.
  void FinishLoad(Slot& slot, double now, uint64_t generation) {
    const PlacementProfile& p = ProfileOf(slot);
    if (Fills(p.fill)) {
      // Set before the event goes out, since a handler may ask for the ad or show it at once.
      slot.stock = Stock::Ready;
      ++slot.generation;
      AnnounceReady(slot, now, true);
      return;
    }
    if (!LoadsItself(slot)) {
      // Also ahead of its event: LoadInterstitial starts a load only from None, so a handler that
      // asks again right away would otherwise be ignored.
      slot.stock = Stock::None;
      ++slot.generation;
      EmitMediation(now, Failure(MediationEventKind::InterstitialAdLoadFailed, AdErrorCode::NoFill, "no fill"),
                    AdPlacement::Interstitial);
      return;
    }
    if (slot.network == AdNetwork::Mediation) AnnounceRewardedAvailability(false, now, true);
    // The wait and a full load time are added together. With loadTime 3 and retryAfter 15, a load
    // begun at 0 that comes back empty at 3 is decided again at 21.
    ScheduleLoadEnd(slot, now + profile.at(slot.network).retryAfter + p.loadTime, generation);
  }

  // After a show the placement loads its next ad, unless a script filled it meanwhile.
  void ReloadAfterShow(Slot& slot, double at) {
    if (LoadsItself(slot) && slot.stock == Stock::None && slot.active) StartLoad(slot, at);
  }

  void TakeFocus(double at, const ShowingAd& ad) {
    host.SetFocus(false);
    host.SetPaused(true);
    RecordEvent(at, ad.network, "FocusLost", ToString(ad.placement),
                std::string("ad took focus: ") + ToString(ad.network) + " " + ToString(ad.placement));
  }

  void GiveFocusBack(double at, const ShowingAd& ad) {
    // Cleared before the host is told and before the closing event follows, so a handler can show
    // the next ad without being refused.
    showing.reset();
    host.SetPaused(false);
    host.SetFocus(true);
    RecordEvent(at, ad.network, "FocusBack", ToString(ad.placement),
                std::string("ad gave focus back: ") + ToString(ad.network) + " " + ToString(ad.placement) + " (" +
                    ToString(ad.outcome) + ")");
  }

  // Reserves the screen now; focus goes at the next Pump and comes back `length` later.
  ShowingAd PutOnScreen(const Slot& slot, AdOutcome outcome, double now) {
    const PlacementProfile& p = ProfileOf(slot);
    // A skipped show ends at skipAfter, so a 15-second video with skipAfter 5 leaves the screen
    // after 5 seconds. Failed shows do not get this far.
    const double length = outcome == AdOutcome::Skipped ? p.skipAfter : p.showDuration;
    ShowingAd ad{slot.network, slot.placement, p.placementId, outcome, now, now + length,
                 p.outcome.skipped > 0, now + p.skipAfter, ++showSerial};
    showing = ad;
    // Queued ahead of the opened and started events, so at the same due time focus is lost first.
    timelines[Index(slot.network)].At(now, [this, ad](double due) { TakeFocus(due, ad); });
    return ad;
  }

  void ShowMediation(AdPlacement placement) {
    using K = MediationEventKind;
    const double now = Now();
    Slot& slot = SlotOf(AdNetwork::Mediation, placement);
    const bool rewarded = placement == AdPlacement::Rewarded;
    // Refusals are queued like other events, so the game never gets the failure from inside its
    // own show call.
    auto refuse = [&](AdErrorCode code, std::string why) {
      QueueMediation(now, Failure(rewarded ? K::RewardedVideoAdShowFailed : K::InterstitialAdShowFailed, code,
                                  std::move(why)),
                     placement);
    };
    if (!slot.active) {
      return refuse(AdErrorCode::NotInitialised, rewarded ? "the rewarded video unit is not initialised"
                                                          : "the interstitial unit is not initialised");
    }
    if (slot.stock != Stock::Ready) {
      return refuse(AdErrorCode::NotReady, rewarded ? "no rewarded video available" : "no interstitial loaded");
    }
    if (showing) return refuse(AdErrorCode::AlreadyShowing, "another ad is showing");

    const PlacementProfile& p = ProfileOf(slot);
    // Drawn only after all the checks, so a refused show uses up neither a scripted outcome nor a
    // random draw.
    const AdOutcome outcome = TakeOutcome(p);
    // The ad is spent even if it then fails to play.
    slot.stock = Stock::None;
    ++slot.generation;
    if (rewarded) AnnounceRewardedAvailability(false, now, false);
    if (outcome == AdOutcome::Failed) {
      refuse(AdErrorCode::PlayerError, "the ad could not be played");
      // Nothing took the screen, so the next rewarded load starts now. An interstitial is left for
      // the next LoadInterstitial.
      ReloadAfterShow(slot, now);
      return;
    }

    const ShowingAd ad = PutOnScreen(slot, outcome, now);
    if (!rewarded) {
      QueueMediation(now, Event(K::InterstitialAdOpened), placement);
      QueueMediation(now, Event(K::InterstitialAdShowSucceeded), placement);
      if (p.clicked) {
        // Half-way through the time on screen: an ad of 5 seconds is clicked at 2.5.
        EndOf(ad, 0, now + (ad.endsAt - now) / 2, [this](double due) {
          EmitMediation(due, Event(K::InterstitialAdClicked), AdPlacement::Interstitial);
        });
      }
    } else {
      QueueMediation(now, Event(K::RewardedVideoAdOpened), placement);
      QueueMediation(now, Event(K::RewardedVideoAdStarted), placement);
    }
    EndMediation(slot, ad);
  }

  // Work at the end of a show, void once the player skipped that show.
  void EndOf(const ShowingAd& ad, int timeline, double at, Timeline::Action action) {
    timelines[timeline].At(at, [this, serial = ad.serial, action = std::move(action)](double due) {
      if (cancelledShow != serial) action(due);
    });
  }

  // Everything here is due at the same moment, so the order of these calls is the order of
  // delivery: ended, early rewards, focus back, closed, late reward, reload. Moving a line changes
  // what the game sees.
  void EndMediation(Slot& slot, const ShowingAd& ad) {
    using K = MediationEventKind;
    const PlacementProfile& p = ProfileOf(slot);
    const AdPlacement placement = ad.placement;
    const double end = ad.endsAt;
    auto emit = [this, placement](MediationEvent e) {
      return [this, e = std::move(e), placement](double due) { EmitMediation(due, e, placement); };
    };
    auto closing = [this, ad, end] { EndOf(ad, 0, end, [this, ad](double due) { GiveFocusBack(due, ad); }); };
    if (placement == AdPlacement::Interstitial) {
      closing();
      EndOf(ad, 0, end, emit(Event(K::InterstitialAdClosed)));
      if (p.duplicateClose) EndOf(ad, 0, end, emit(Event(K::InterstitialAdClosed)));
      // An interstitial has no reward, and it does not reload until the game asks for it.
      return;
    }

    MediationEvent reward = Event(K::RewardedVideoAdRewarded);
    reward.placement = RewardedPlacement{p.placementId, p.rewardName, p.rewardAmount};
    // A skipped video gets neither the ended nor the rewarded event, whatever the reward order
    // says.
    const bool finished = ad.outcome == AdOutcome::Finished;
    if (finished) {
      EndOf(ad, 0, end, emit(Event(K::RewardedVideoAdEnded)));
      if (p.rewardOrder == RewardOrder::BeforeClose || p.rewardOrder == RewardOrder::Twice) EndOf(ad, 0, end, emit(reward));
      if (p.rewardOrder == RewardOrder::Twice) EndOf(ad, 0, end, emit(reward));
    }
    // Comes after the early rewards, so the ad still holds the screen while they are handled, and
    // a show from such a handler is refused. A reward after closing finds the screen free.
    closing();
    EndOf(ad, 0, end, emit(Event(K::RewardedVideoAdClosed)));
    if (p.duplicateClose) EndOf(ad, 0, end, emit(Event(K::RewardedVideoAdClosed)));
    if (finished && p.rewardOrder == RewardOrder::AfterClose) EndOf(ad, 0, end, emit(reward));
    // Last, so the next load counts from the end of the show and the handlers before it still find
    // the placement empty.
    EndOf(ad, 0, end, [this, &slot](double due) { ReloadAfterShow(slot, due); });
  }

  // This network has no reward event; the result in DidFinish tells the game whether the video was
  // watched to the end. As on the mediation side, focus comes back before the closing event and
  // the reload comes last.
  void EndSecond(Slot& slot, const ShowingAd& ad) {
    const PlacementProfile& p = ProfileOf(slot);
    const std::string tag = ToString(ad.placement);
    const std::string id = ad.placementId;
    const double end = ad.endsAt;
    // Only Finished and Skipped arrive here, as ShowSecond deals with a failed show itself.
    const ShowResult result = ad.outcome == AdOutcome::Finished ? ShowResult::Finished : ShowResult::Skipped;
    auto finish = [this, id, tag, result](double due) {
      EmitSecond(due, {AmbraAdsEventKind::DidFinish, id, "", result}, tag);
    };
    EndOf(ad, 1, end, [this, ad](double due) { GiveFocusBack(due, ad); });
    EndOf(ad, 1, end, finish);
    if (p.duplicateClose) EndOf(ad, 1, end, finish);
    EndOf(ad, 1, end, [this, &slot](double due) { ReloadAfterShow(slot, due); });
  }

  // Returns an empty text on success, otherwise the reason the skip is refused.
  std::string Skip() {
    if (!showing) return "no ad is showing";
    ShowingAd ad = *showing;
    if (!ad.skippable) return "the profile does not let this ad be skipped";
    const double now = Now();
    // The small margin keeps rounding in the sum of start time and skipAfter from refusing a skip
    // made exactly at the limit.
    if (now + 1e-9 < ad.skippableAt) {
      std::ostringstream why;
      why << "the ad can be skipped after " << ProfileOf(SlotOf(ad.network, ad.placement)).skipAfter << " s";
      return why.str();
    }
    cancelledShow = ad.serial;
    // The show goes on under a new serial with its end moved to the present. The ending scheduled
    // below runs at the next Pump, and the ad holds the screen until then.
    ad.serial = ++showSerial;
    ad.outcome = AdOutcome::Skipped;
    ad.endsAt = now;
    showing = ad;
    RecordEvent(now, ad.network, "PlayerSkip", ToString(ad.placement),
                std::string("the player skipped the ad: ") + ToString(ad.network) + " " + ToString(ad.placement));
    Slot& slot = SlotOf(ad.network, ad.placement);
    if (ad.network == AdNetwork::Mediation) {
      EndMediation(slot, ad);
    } else {
      EndSecond(slot, ad);
    }
    return {};
  }

  void ShowSecond(std::string_view placementId) {
    const double now = Now();
    const std::string id(placementId);
    std::optional<AdPlacement> placement;
    if (id == profile.second.interstitial.placementId) placement = AdPlacement::Interstitial;
    if (id == profile.second.rewarded.placementId) placement = AdPlacement::Rewarded;
    const std::string tag = placement ? ToString(*placement) : "";
    // Sends an error and then a finish with result Failed, so a game that waits only for DidFinish
    // is released too.
    auto refuse = [&](std::string why) {
      QueueSecond(now, {AmbraAdsEventKind::DidError, id, std::move(why), ShowResult::Failed}, tag);
      QueueSecond(now, {AmbraAdsEventKind::DidFinish, id, "", ShowResult::Failed}, tag);
    };
    // The tag stays empty in this case, since the id belongs to neither placement.
    if (!placement) return refuse("unknown placement " + Quoted(id));
    Slot& slot = SlotOf(AdNetwork::Second, *placement);
    if (!slot.active) return refuse("not initialised");
    if (slot.stock != Stock::Ready) return refuse("placement " + Quoted(id) + " is not ready");
    if (showing) return refuse("another ad is showing");

    const PlacementProfile& p = ProfileOf(slot);
    const AdOutcome outcome = TakeOutcome(p);
    slot.stock = Stock::None;
    ++slot.generation;
    if (outcome == AdOutcome::Failed) {
      refuse("the video player failed on " + Quoted(id));
      ReloadAfterShow(slot, now);
      return;
    }

    const ShowingAd ad = PutOnScreen(slot, outcome, now);
    QueueSecond(now, {AmbraAdsEventKind::DidStart, id, "", ShowResult::Failed}, tag);
    EndSecond(slot, ad);
  }

  // Changes two things: the rule that later loads follow, and the present stock. Its events are
  // queued for the next Pump, as this is called from outside it.
  void SetFill(AdNetwork network, AdPlacement placement, bool ready) {
    Slot& slot = SlotOf(network, placement);
    PlacementProfile& p = ProfileOf(slot);
    const double now = Now();
    p.fill = ready ? FillRule::Ready() : FillRule::Empty();
    if (ready) {
      // An uninitialised slot just keeps the new rule for its first load. A ready one has nothing
      // to announce.
      if (!slot.active || slot.stock == Stock::Ready) return;
      slot.stock = Stock::Ready;
      // Voids a load under way, which would otherwise finish later and announce the same ad again.
      ++slot.generation;
      AnnounceReady(slot, now, false);
      return;
    }
    // A load under way is left to run; the rule is read when it ends, so it comes back empty.
    if (slot.stock != Stock::Ready) return;
    slot.stock = Stock::None;
    ++slot.generation;
    if (network == AdNetwork::Mediation && placement == AdPlacement::Rewarded) {
      AnnounceRewardedAvailability(false, now, false);
    }
    // With the rule now Empty this load cannot fill, but it keeps the placement retrying until the
    // rule changes.
    if (LoadsItself(slot)) StartLoad(slot, now);
  }
};

// ---- mediation SDK ----

void AdsSimulation::State::Mediation::Init(std::string_view key, MediationAdUnit unit) {
  // Recorded ahead of the checks, so refused calls show up in the records as well.
  s.Record(AdNetwork::Mediation, "Init", Quoted(Masked(key)) + ", " + ToString(unit));
  if (key.empty()) {
    Log::Error(std::string("Mediation SDK: init of the ") + ToString(unit) + " unit without an app key; it will not load ads");
    return;
  }
  // Init is called once per ad unit, so a repeated key is expected and only a different one is
  // turned away.
  if (!s.appKey.empty() && key != s.appKey) {
    Log::Warning("Mediation SDK: init with a different app key ignored; the first key stays");
    return;
  }
  s.appKey = std::string(key);
  Slot& slot = s.SlotOf(AdNetwork::Mediation, unit == MediationAdUnit::RewardedVideo ? AdPlacement::Rewarded
                                                                                     : AdPlacement::Interstitial);
  // A repeated init of the same unit must not start a second load.
  if (slot.active) return;
  slot.active = true;
  // The interstitial unit only becomes active here; its loads wait for LoadInterstitial.
  if (unit == MediationAdUnit::RewardedVideo) s.StartLoad(slot, s.Now());
}

void AdsSimulation::State::Mediation::ShouldTrackNetworkState(bool track) {
  s.Record(AdNetwork::Mediation, "ShouldTrackNetworkState", YesNo(track));
  s.trackNetworkState = track;
}

void AdsSimulation::State::Mediation::ValidateIntegration() {
  s.Record(AdNetwork::Mediation, "ValidateIntegration");
  const bool rewarded = s.SlotOf(AdNetwork::Mediation, AdPlacement::Rewarded).active;
  const bool interstitial = s.SlotOf(AdNetwork::Mediation, AdPlacement::Interstitial).active;
  const std::string line = std::string("Mediation SDK integration: app key ") + (s.appKey.empty() ? "missing" : "set") +
                           ", rewarded video unit " + (rewarded ? "initialised" : "not initialised") +
                           ", interstitial unit " + (interstitial ? "initialised" : "not initialised") +
                           ", network state tracking " + (s.trackNetworkState ? "on" : "off");
  // Both units have to be initialised for a plain info line; the app key and the tracking setting
  // appear in the text but do not decide the level.
  if (rewarded && interstitial) {
    Log::Info(line);
  } else {
    Log::Warning(line);
  }
}

void AdsSimulation::State::Mediation::OnApplicationPause(bool paused) {
  s.Record(AdNetwork::Mediation, "OnApplicationPause", YesNo(paused));
  s.appPaused = paused;
}

void AdsSimulation::State::Mediation::LoadInterstitial() {
  s.Record(AdNetwork::Mediation, "LoadInterstitial");
  Slot& slot = s.SlotOf(AdNetwork::Mediation, AdPlacement::Interstitial);
  if (!slot.active) {
    s.QueueMediation(s.Now(),
                     Failure(MediationEventKind::InterstitialAdLoadFailed, AdErrorCode::NotInitialised,
                             "the interstitial unit is not initialised"),
                     AdPlacement::Interstitial);
    return;
  }
  // One load at a time; a loaded interstitial stays until it is shown.
  if (slot.stock == Stock::None) s.StartLoad(slot, s.Now());
}

// The answer is recorded along with the call, so the records show what the game was told at that
// moment.
bool AdsSimulation::State::Mediation::IsInterstitialReady() {
  const bool ready = s.SlotOf(AdNetwork::Mediation, AdPlacement::Interstitial).stock == Stock::Ready;
  s.Record(AdNetwork::Mediation, "IsInterstitialReady", "", YesNo(ready));
  return ready;
}

void AdsSimulation::State::Mediation::ShowInterstitial() {
  s.Record(AdNetwork::Mediation, "ShowInterstitial");
  s.ShowMediation(AdPlacement::Interstitial);
}

bool AdsSimulation::State::Mediation::IsRewardedVideoAvailable() {
  const bool ready = s.SlotOf(AdNetwork::Mediation, AdPlacement::Rewarded).stock == Stock::Ready;
  s.Record(AdNetwork::Mediation, "IsRewardedVideoAvailable", "", YesNo(ready));
  return ready;
}

void AdsSimulation::State::Mediation::ShowRewardedVideo() {
  s.Record(AdNetwork::Mediation, "ShowRewardedVideo");
  s.ShowMediation(AdPlacement::Rewarded);
}

// ---- second network ----

void AdsSimulation::State::Second::Initialize(std::string_view gameId) {
  s.Record(AdNetwork::Second, "Initialize", Quoted(Masked(gameId)));
  // An empty id leaves secondInitialised false, so a later call with a proper id still works. The
  // error names no placement because it concerns the whole network.
  if (gameId.empty()) {
    s.QueueSecond(s.Now(), {AmbraAdsEventKind::DidError, "", "initialisation failed: empty game id", ShowResult::Failed},
                  "");
    return;
  }
  if (s.secondInitialised) {
    Log::Warning("Second ad network: initialised twice; the second call is ignored");
    return;
  }
  s.secondInitialised = true;
  // One call activates both placements and starts both loads, unlike the mediation network with
  // its init per unit.
  for (AdPlacement p : {AdPlacement::Interstitial, AdPlacement::Rewarded}) {
    Slot& slot = s.SlotOf(AdNetwork::Second, p);
    slot.active = true;
    s.StartLoad(slot, s.Now());
  }
}

void AdsSimulation::State::Second::Show(std::string_view placementId) {
  s.Record(AdNetwork::Second, "Show", Quoted(placementId));
  s.ShowSecond(placementId);
}

// ---- simulation ----

AdsSimulation::AdsSimulation(AdsHost& host, AdsProfile profile)
    : m(std::make_unique<State>(host, std::move(profile))) {}

// Defined here because unique_ptr needs the complete State to delete it.
AdsSimulation::~AdsSimulation() = default;

MediationSdk& AdsSimulation::mediation() { return m->mediation; }
AmbraAds& AdsSimulation::second() { return m->second; }

// Each timeline takes its own cut-off when its turn comes. Work that a mediation handler schedules
// on the second network can therefore run within this same call, while the reverse waits for the
// next one.
void AdsSimulation::Pump(double now) {
  m->mediation.Pump(now);
  m->second.Pump(now);
}

void AdsSimulation::SetFill(AdNetwork network, AdPlacement placement, bool ready) {
  m->SetFill(network, placement, ready);
}

// Stays until a show on either network takes it; setting it again before then replaces it.
void AdsSimulation::SetNextOutcome(AdOutcome outcome) { m->nextOutcome = outcome; }

// Read when the ending of a show is scheduled, so a video already on screen keeps the order it
// started with.
void AdsSimulation::SetRewardOrder(RewardOrder order) { m->profile.mediation.rewarded.rewardOrder = order; }

// Splits the command at white space and picks the form by the number of words and the first word,
// for example "second rewarded empty" or "outcome skipped". Returns an empty text on success and
// otherwise a message that quotes the command; a refused command changes nothing.
std::string AdsSimulation::RunCommand(std::string_view command) {
  std::istringstream in{std::string(command)};
  std::vector<std::string> words;
  for (std::string word; in >> word;) words.push_back(word);
  const std::string usage =
      "expected \"<mediation|second> <interstitial|rewarded> <ready|empty>\", "
      "\"outcome <finished|skipped|failed>\" or \"reward <before-close|after-close|missing|twice>\"";
  const std::string quoted = Quoted(command);
  if (words.size() == 3) {
    auto network = ParseAdNetwork(words[0]);
    auto placement = ParseAdPlacement(words[1]);
    if (!network) return "ads " + quoted + ": unknown network " + Quoted(words[0]) + "; " + usage;
    if (!placement) return "ads " + quoted + ": unknown placement " + Quoted(words[1]) + "; " + usage;
    if (words[2] != "ready" && words[2] != "empty") {
      return "ads " + quoted + ": expected ready or empty, got " + Quoted(words[2]);
    }
    SetFill(*network, *placement, words[2] == "ready");
    return "";
  }
  if (words.size() == 2 && words[0] == "outcome") {
    auto outcome = ParseAdOutcome(words[1]);
    if (!outcome) return "ads " + quoted + ": unknown outcome " + Quoted(words[1]) + "; " + usage;
    SetNextOutcome(*outcome);
    return "";
  }
  if (words.size() == 2 && words[0] == "reward") {
    auto order = ParseRewardOrder(words[1]);
    if (!order) return "ads " + quoted + ": unknown reward order " + Quoted(words[1]) + "; " + usage;
    SetRewardOrder(*order);
    return "";
  }
  return "ads " + quoted + ": " + usage;
}

// Restarts the random sequence from the beginning. The profile is updated too, so profile()
// reports the seed in use.
void AdsSimulation::Reseed(uint64_t seed) {
  m->profile.seed = seed;
  m->rng.seed(seed);
}

const AdsProfile& AdsSimulation::profile() const { return m->profile; }

// Reads the slot directly and leaves no record, unlike the readiness calls the game makes.
bool AdsSimulation::IsLoaded(AdNetwork network, AdPlacement placement) const {
  return m->slots[Index(network)][Index(placement)].stock == Stock::Ready;
}

const std::optional<ShowingAd>& AdsSimulation::showing() const { return m->showing; }
std::string AdsSimulation::Skip() { return m->Skip(); }
std::optional<AdOutcome> AdsSimulation::nextOutcome() const { return m->nextOutcome; }
const std::deque<AdsCall>& AdsSimulation::calls() const { return m->calls; }
const std::deque<AdsEventRecord>& AdsSimulation::events() const { return m->events; }

// Drops only the records; loads, shows and queued events carry on.
void AdsSimulation::ClearRecords() {
  m->calls.clear();
  m->events.clear();
}

// Replaces the previous observer. Its handlers run inside the recording calls, and an empty one is
// passed over.
void AdsSimulation::SetObserver(AdsObserver observer) { m->observer = std::move(observer); }

}  // namespace pc
