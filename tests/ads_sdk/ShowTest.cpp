/*
 * Plays simulated ads from two networks against a clock the tests move by hand, and checks which
 * events the game hears, when it hears them, and when it loses and regains focus. A rig joins the
 * simulator, the list of heard events and a host with its clock, focus and pause state. Show calls
 * only ask for an ad: events and focus changes arrive in a later Pump, which Advance reaches by
 * moving time on. So the tests initialise, advance until ads are loaded, clear what was recorded,
 * force an outcome if they need one, show, then advance and compare.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "ads_sdk/AdsTestKit.h"

namespace pc {
namespace {

using adstest::Rig;
using Lines = std::vector<std::string>;

// Also the tolerance for event times: an event is heard at a pump, so it can come up to one frame
// after the moment it was due.
constexpr double kFrame = 1.0 / 60.0;

// Every placement, shown the way the game shows it, with the event that ends it.
struct Placement {
  AdNetwork network;
  AdPlacement placement;
  // Name of the event that marks the end of the show, and below it the detail that event carries
  // after a show played to its end.
  const char* closing;
  const char* closingDetail;
};

// gtest finds this by argument-dependent lookup, so it has to stay in the namespace of Placement;
// failure messages then name the placement instead of dumping bytes.
void PrintTo(const Placement& p, std::ostream* os) { *os << ToString(p.network) << " " << ToString(p.placement); }

// Leaves the placement loaded, with the clock at least 3.5 s on. The ASSERT returns from this
// helper alone, so after a failed load the calling test still runs its remaining lines and is
// reported as failed.
void MakeReady(Rig& rig, const Placement& p) {
  rig.InitAll();
  // The other three placements load by themselves after InitAll; this one has to be asked for, and
  // before the clock moves, so that the 3.5 s cover its load.
  if (p.network == AdNetwork::Mediation && p.placement == AdPlacement::Interstitial) {
    rig.sim.mediation().LoadInterstitial();
  }
  rig.Advance(3.5);
  ASSERT_TRUE(rig.sim.IsLoaded(p.network, p.placement));
}

// Returns nothing, because a refusal or failure also arrives as events at the next pump.
void Show(Rig& rig, const Placement& p) {
  if (p.network == AdNetwork::Mediation) {
    if (p.placement == AdPlacement::Interstitial) {
      rig.sim.mediation().ShowInterstitial();
    } else {
      rig.sim.mediation().ShowRewardedVideo();
    }
  } else {
    rig.sim.second().Show(p.placement == AdPlacement::Interstitial ? "video" : "rewardedVideo");
  }
}

class EveryPlacement : public ::testing::TestWithParam<Placement> {};

TEST_P(EveryPlacement, ShowTakesFocusForItsDurationAndEventsWaitForPump) {
  const Placement& p = GetParam();
  Rig rig;
  MakeReady(rig, p);
  // Read from the profile, so the checks below follow whatever duration the placement has.
  const double length = rig.sim.profile().at(p.network).at(p.placement).showDuration;
  // Drops what initialising and loading recorded; the exact comparisons below are about the show
  // alone.
  rig.heard.heard.clear();
  rig.host.changes.clear();

  const double shownAt = rig.host.now;
  Show(rig, p);
  EXPECT_TRUE(rig.heard.heard.empty()) << "an event came from inside the show call";
  EXPECT_TRUE(rig.host.changes.empty()) << "focus moved inside the show call";
  ASSERT_TRUE(rig.sim.showing().has_value());
  EXPECT_DOUBLE_EQ(rig.sim.showing()->endsAt, shownAt + length);

  // Pumps without moving the clock: the opening events need a pump, not the passing of time.
  rig.sim.Pump(rig.host.now);
  EXPECT_EQ(rig.host.changes, (Lines{"focus lost", "paused"}));
  EXPECT_FALSE(rig.heard.heard.empty());

  // Stops two frames short of the end, where the ad must still hold focus and the closing event
  // must not have come.
  rig.Advance(length - 2 * kFrame);
  EXPECT_FALSE(rig.host.focused);
  EXPECT_TRUE(rig.host.paused);
  EXPECT_EQ(rig.heard.Count(p.closing), 0);

  // Three frames from two before the end leads to one frame past it, enough for the pump that
  // delivers the ending.
  rig.Advance(3 * kFrame);
  EXPECT_TRUE(rig.host.focused);
  EXPECT_FALSE(rig.host.paused);
  EXPECT_EQ(rig.host.changes, (Lines{"focus lost", "paused", "resumed", "focus back"}));
  const adstest::Heard* closed = rig.heard.Find(p.closing);
  ASSERT_NE(closed, nullptr);
  EXPECT_EQ(closed->detail, p.closingDetail);
  EXPECT_GE(closed->time, shownAt + length);
  // The 1e-9 absorbs rounding from adding up many frame times.
  EXPECT_LE(closed->time, shownAt + length + kFrame + 1e-9);
  EXPECT_FALSE(rig.sim.showing().has_value());
}

TEST_P(EveryPlacement, FailedShowNeverTakesFocus) {
  const Placement& p = GetParam();
  Rig rig;
  MakeReady(rig, p);
  rig.heard.heard.clear();
  // Has to come before Show, since it decides the outcome of the next show.
  rig.sim.SetNextOutcome(AdOutcome::Failed);
  Show(rig, p);
  // Longer than a full show under the default profile (15 s for a rewarded video), so a focus
  // change or closing event that came late would be caught too.
  rig.Advance(30);
  EXPECT_TRUE(rig.host.changes.empty());
  EXPECT_FALSE(rig.sim.showing().has_value());
  const Lines names = rig.heard.Names();
  if (p.network == AdNetwork::Mediation) {
    const char* failed = p.placement == AdPlacement::Interstitial ? "InterstitialAdShowFailed" : "RewardedVideoAdShowFailed";
    EXPECT_EQ(rig.heard.Count(failed), 1);
    EXPECT_EQ(rig.heard.Get(failed).detail, "error 5: the ad could not be played");
    EXPECT_EQ(rig.heard.Count(p.closing), 0);
  } else {
    const std::string id = p.placement == AdPlacement::Interstitial ? "video" : "rewardedVideo";
    ASSERT_NE(rig.heard.Find("OnAmbraAdsDidFinish"), nullptr);
    EXPECT_EQ(rig.heard.Get("OnAmbraAdsDidFinish").detail, id + " failed");
    // This network tells of a failure through its finish event, with no start event before it.
    EXPECT_EQ(rig.heard.Count("OnAmbraAdsDidStart"), 0);
  }
}

TEST_P(EveryPlacement, SecondShowWhileOneIsOnScreenIsRefused) {
  const Placement& p = GetParam();
  Rig rig;
  MakeReady(rig, p);
  // Whatever is on screen, the other network's rewarded video is refused.
  const Placement other = p.network == AdNetwork::Mediation
                              ? Placement{AdNetwork::Second, AdPlacement::Rewarded, "", ""}
                              : Placement{AdNetwork::Mediation, AdPlacement::Rewarded, "", ""};
  Show(rig, p);
  // The first show's opening events are still waiting for a pump here, so the Pump below delivers
  // them with the refusal. The checks look events up by name, and those names belong to the other
  // network.
  rig.heard.heard.clear();
  Show(rig, other);
  rig.sim.Pump(rig.host.now);
  if (other.network == AdNetwork::Second) {
    EXPECT_EQ(rig.heard.Get("OnAmbraAdsDidError").detail, "another ad is showing");
    EXPECT_EQ(rig.heard.Get("OnAmbraAdsDidFinish").detail, "rewardedVideo failed");
  } else {
    EXPECT_EQ(rig.heard.Get("RewardedVideoAdShowFailed").detail, "error 3: another ad is showing");
  }
  // The refused ad is still in stock for later.
  EXPECT_TRUE(rig.sim.IsLoaded(other.network, other.placement));
  // The refusal must leave the first ad on screen.
  EXPECT_EQ(rig.sim.showing()->network, p.network);
}

// The player's skip: refused while the profile forbids it or before its time,
// then the ad ends at once as skipped, without its reward, closing once and
// giving focus back; nothing of its own ending comes later.
TEST_P(EveryPlacement, APlayerSkipEndsTheAdAtOnceAsSkippedWithoutItsReward) {
  const Placement& p = GetParam();
  {
    Rig strict;  // the default profile plays every ad to its end
    MakeReady(strict, p);
    Show(strict, p);
    strict.sim.Pump(strict.host.now);
    ASSERT_TRUE(strict.sim.showing().has_value());
    EXPECT_FALSE(strict.sim.showing()->skippable);
    // Half a second past the skip time, so the refusal checked below can only be due to the
    // profile and not to the ad being too young.
    strict.Advance(strict.sim.profile().at(p.network).at(p.placement).skipAfter + 0.5);
    ASSERT_TRUE(strict.sim.showing().has_value());
    EXPECT_EQ(strict.sim.Skip(), "the profile does not let this ad be skipped");
  }
  AdsProfile profile = AdsProfile::Default();
  // A reference into the local profile, so the weights have to be changed before the rig is built
  // from it; the timings are read through it later.
  PlacementProfile& pp = profile.at(p.network).at(p.placement);
  // Under these weights the ad becomes skippable, unlike under the default profile above.
  pp.outcome = OutcomeWeights{1, 1, 0};
  Rig rig(profile);
  MakeReady(rig, p);
  rig.heard.heard.clear();
  rig.host.changes.clear();
  rig.sim.SetNextOutcome(AdOutcome::Finished);  // the player, not the profile, decides to skip
  const double shownAt = rig.host.now;
  Show(rig, p);
  // With a skip time of 5 s this stands at 4.5 s: the ad is skippable in principle, but Skip still
  // answers with the time it has to wait for.
  rig.Advance(pp.skipAfter - 0.5);
  ASSERT_TRUE(rig.sim.showing().has_value());
  EXPECT_TRUE(rig.sim.showing()->skippable);
  EXPECT_DOUBLE_EQ(rig.sim.showing()->skippableAt, shownAt + pp.skipAfter);
  EXPECT_NE(rig.sim.Skip().find("can be skipped after"), std::string::npos);

  // Crosses the skip time, from half a second before it to half a second after.
  rig.Advance(1);
  const double skippedAt = rig.host.now;
  EXPECT_EQ(rig.sim.Skip(), "");
  EXPECT_EQ(rig.heard.Count(p.closing), 0) << "the skip's events wait for the next pump";
  rig.Advance(kFrame);
  EXPECT_FALSE(rig.sim.showing().has_value());
  EXPECT_TRUE(rig.host.focused);
  // The same four changes as after a full show, so the game needs no separate path for skipped
  // ads.
  EXPECT_EQ(rig.host.changes, (Lines{"focus lost", "paused", "resumed", "focus back"}));
  ASSERT_EQ(rig.heard.Count(p.closing), 1);
  EXPECT_LE(rig.heard.Get(p.closing).time, skippedAt + kFrame + 1e-9);
  if (p.network == AdNetwork::Second) {
    EXPECT_NE(rig.heard.Get("OnAmbraAdsDidFinish").detail.find("skipped"), std::string::npos);
  }
  EXPECT_EQ(rig.heard.Count("RewardedVideoAdRewarded"), 0);
  EXPECT_EQ(rig.heard.Count("RewardedVideoAdEnded"), 0);

  rig.Advance(pp.showDuration + 1);  // past the end the ad would have had
  EXPECT_EQ(rig.heard.Count(p.closing), 1) << "the skipped show's own ending still came";
  EXPECT_EQ(rig.heard.Count("RewardedVideoAdRewarded"), 0);
  // Still the four changes from above: the original end time passed without giving focus back
  // again.
  EXPECT_EQ(rig.host.changes.size(), 4u);
  EXPECT_EQ(rig.sim.Skip(), "no ad is showing");
}

INSTANTIATE_TEST_SUITE_P(
    Placements, EveryPlacement,
    ::testing::Values(Placement{AdNetwork::Mediation, AdPlacement::Interstitial, "InterstitialAdClosed", ""},
                      Placement{AdNetwork::Mediation, AdPlacement::Rewarded, "RewardedVideoAdClosed", ""},
                      Placement{AdNetwork::Second, AdPlacement::Interstitial, "OnAmbraAdsDidFinish", "video finished"},
                      Placement{AdNetwork::Second, AdPlacement::Rewarded, "OnAmbraAdsDidFinish",
                                "rewardedVideo finished"}),
    [](const ::testing::TestParamInfo<Placement>& c) {
      // gtest allows only letters, digits and underscores in these names. The std::string comes
      // first so that + joins text rather than adding to pointers.
      return std::string(ToString(c.param.network)) + "_" + ToString(c.param.placement);
    });

// The reward-earned event against the close, and what a game that reads its
// flag at the close (as ours does) concludes.
struct OrderCase {
  RewardOrder order;
  // What follows the three opening events, which are alike in all cases and are added by the test.
  Lines afterStart;
  // Value of the game's flag at the moment of the close. With AfterClose it is false although the
  // reward does arrive later.
  bool rewardedAtClose;
};

void PrintTo(const OrderCase& c, std::ostream* os) { *os << ToString(c.order); }

class RewardOrders : public ::testing::TestWithParam<OrderCase> {};

TEST_P(RewardOrders, EventsComeInTheScriptedOrder) {
  const OrderCase& c = GetParam();
  Rig rig;
  rig.InitMediation();
  rig.Advance(3.5);
  rig.sim.SetRewardOrder(c.order);
  // Plays the part of the game's own flag: set by the reward event and read at the close.
  bool isVideoRewarded = false;
  std::vector<bool> seenAtClose;
  rig.sim.mediation().Events().RewardedVideoAdRewarded += [&](const RewardedPlacement&) { isVideoRewarded = true; };
  rig.sim.mediation().Events().RewardedVideoAdClosed += [&] { seenAtClose.push_back(isVideoRewarded); };
  rig.heard.heard.clear();

  rig.sim.mediation().ShowRewardedVideo();
  // One second past the 15 s video, so a reward that follows the close is heard as well.
  rig.Advance(16);

  Lines expected{"RewardedVideoAvailabilityChanged false", "RewardedVideoAdOpened", "RewardedVideoAdStarted"};
  expected.insert(expected.end(), c.afterStart.begin(), c.afterStart.end());
  Lines heard = rig.heard.Lines();
  // Cuts off whatever was heard after the scripted events. The min keeps resize from padding a
  // list that is too short with empty lines, which would blur the failure message.
  heard.resize(std::min(heard.size(), expected.size()));
  EXPECT_EQ(heard, expected);
  // Compares the whole vector, so a second close would fail here as well.
  EXPECT_EQ(seenAtClose, std::vector<bool>{c.rewardedAtClose});
}

INSTANTIATE_TEST_SUITE_P(
    Orders, RewardOrders,
    ::testing::Values(
        OrderCase{RewardOrder::BeforeClose,
                  {"RewardedVideoAdEnded", "RewardedVideoAdRewarded DefaultRewardedVideo", "RewardedVideoAdClosed"},
                  true},
        OrderCase{RewardOrder::AfterClose,
                  {"RewardedVideoAdEnded", "RewardedVideoAdClosed", "RewardedVideoAdRewarded DefaultRewardedVideo"},
                  false},
        OrderCase{RewardOrder::Missing, {"RewardedVideoAdEnded", "RewardedVideoAdClosed"}, false},
        OrderCase{RewardOrder::Twice,
                  {"RewardedVideoAdEnded", "RewardedVideoAdRewarded DefaultRewardedVideo",
                   "RewardedVideoAdRewarded DefaultRewardedVideo", "RewardedVideoAdClosed"},
                  true}),
    [](const ::testing::TestParamInfo<OrderCase>& c) {
      std::string name = ToString(c.param.order);
      // The order's text can contain dashes, which gtest does not accept in test names.
      std::erase(name, '-');
      return name;
    });

TEST(RewardOrders, SkippedVideoClosesEarlyWithoutEndOrReward) {
  Rig rig;
  rig.InitMediation();
  rig.Advance(3.5);
  // The order with the most rewards, so that a skip that failed to suppress them would show up
  // plainly.
  rig.sim.SetRewardOrder(RewardOrder::Twice);
  rig.sim.SetNextOutcome(AdOutcome::Skipped);
  rig.heard.heard.clear();
  const double shownAt = rig.host.now;
  rig.sim.mediation().ShowRewardedVideo();
  // The default profile skips at 5 s; one more frame gives the close a pump to arrive in.
  rig.Advance(5.0 + kFrame);
  EXPECT_EQ(rig.heard.Lines(), (Lines{"RewardedVideoAvailabilityChanged false", "RewardedVideoAdOpened",
                                      "RewardedVideoAdStarted", "RewardedVideoAdClosed"}));
  EXPECT_NEAR(rig.heard.Get("RewardedVideoAdClosed").time, shownAt + 5.0, kFrame);
  EXPECT_TRUE(rig.host.focused);
}

TEST(ShowOutcomes, SecondNetworkReportsHowTheShowEnded) {
  struct Case {
    AdOutcome outcome;
    const char* finish;
    double closesAfter;  // default profile: skip at 5 s, end at 15 s
  };
  for (const Case& c : {Case{AdOutcome::Finished, "rewardedVideo finished", 15.0},
                        Case{AdOutcome::Skipped, "rewardedVideo skipped", 5.0},
                        Case{AdOutcome::Failed, "rewardedVideo failed", 0.0}}) {
    SCOPED_TRACE(ToString(c.outcome));
    Rig rig;
    rig.InitAll();
    rig.Advance(3.5);
    rig.heard.heard.clear();
    rig.sim.SetNextOutcome(c.outcome);
    const double shownAt = rig.host.now;
    rig.sim.second().Show("rewardedVideo");
    // Past the 15 s of the longest case, so one wait serves all three and a second finish event
    // would be counted below.
    rig.Advance(16);
    const adstest::Heard* finish = rig.heard.Find("OnAmbraAdsDidFinish");
    ASSERT_NE(finish, nullptr);
    EXPECT_EQ(finish->detail, c.finish);
    EXPECT_NEAR(finish->time, shownAt + c.closesAfter, kFrame + 1e-9);
    EXPECT_EQ(rig.heard.Count("OnAmbraAdsDidFinish"), 1);
  }
}

TEST(ShowOutcomes, WeightedOutcomesFollowTheSeed) {
  AdsProfile p = AdsProfile::Default();
  p.second.interstitial.outcome = OutcomeWeights{1, 1, 1};
  // Loading at once and ending after at most 1 s lets each round of the loop fit in 1.3 s: 0.1 s
  // to load, 1.2 s to play out.
  p.second.interstitial.loadTime = 0;
  p.second.interstitial.showDuration = 1;
  p.second.interstitial.skipAfter = 1;
  auto run = [&](uint64_t seed) {
    Rig rig(p);
    // Before InitAll, so that anything drawn from there on depends on this seed.
    rig.sim.Reseed(seed);
    rig.InitAll();
    for (int i = 0; i < 30; ++i) {
      rig.Advance(0.1);
      rig.sim.second().Show("video");
      rig.Advance(1.2);
    }
    Lines results;
    for (const auto& h : rig.heard.heard) {
      if (h.name == "OnAmbraAdsDidFinish") results.push_back(h.detail);
    }
    return results;
  };
  const Lines first = run(7);
  EXPECT_EQ(first, run(7));
  // One finish per round, whichever way it ended; a refused or overlapping show would upset the
  // list.
  ASSERT_EQ(first.size(), 30u);
  // With equal weights, the chance that 30 draws miss some outcome is about 3 * (2/3)^30, or 1 in
  // 64000, so this should survive a change of seed or generator.
  for (const char* result : {"video finished", "video skipped", "video failed"}) {
    EXPECT_NE(std::find(first.begin(), first.end(), result), first.end()) << result;
  }
}

TEST(DuplicateEvents, ClosingEventArrivesTwiceWhenTheProfileSaysSo) {
  AdsProfile p = AdsProfile::Default();
  p.mediation.rewarded.duplicateClose = true;
  p.mediation.interstitial.duplicateClose = true;
  p.second.rewarded.duplicateClose = true;
  Rig rig(p);
  rig.InitAll();
  rig.sim.mediation().LoadInterstitial();
  rig.Advance(3.5);
  // The shows run one after another, each given time to end, because a show during another would
  // be refused.
  rig.sim.mediation().ShowRewardedVideo();
  rig.Advance(16);
  rig.sim.mediation().ShowInterstitial();
  rig.Advance(6);
  rig.sim.second().Show("rewardedVideo");
  rig.Advance(16);
  EXPECT_EQ(rig.heard.Count("RewardedVideoAdClosed"), 2);
  EXPECT_EQ(rig.heard.Count("InterstitialAdClosed"), 2);
  EXPECT_EQ(rig.heard.Count("OnAmbraAdsDidFinish"), 2);
  // Doubling the close must not double the reward.
  EXPECT_EQ(rig.heard.Count("RewardedVideoAdRewarded"), 1);
  EXPECT_TRUE(rig.host.focused);
}

TEST(Interstitial, SequenceAndClickHalfWay) {
  AdsProfile p = AdsProfile::Default();
  p.mediation.interstitial.clicked = true;
  Rig rig(p);
  rig.InitMediation();
  rig.sim.mediation().LoadInterstitial();
  rig.Advance(3.5);
  rig.heard.heard.clear();
  const double shownAt = rig.host.now;
  rig.sim.mediation().ShowInterstitial();
  rig.Advance(6);
  EXPECT_EQ(rig.heard.Names(), (Lines{"InterstitialAdOpened", "InterstitialAdShowSucceeded", "InterstitialAdClicked",
                                      "InterstitialAdClosed"}));
  // Half of the interstitial's 5 s, heard at the first pump from then on.
  EXPECT_NEAR(rig.heard.Get("InterstitialAdClicked").time, shownAt + 2.5, kFrame + 1e-9);
}

// A handler that shows again from inside an event must not spin inside one Pump.
TEST(Reentrancy, ShowFromAHandlerWaitsForTheNextPump) {
  Rig rig;
  rig.InitMediation();
  // Enough to initialise, but too short for the video to load, so the shows below fail.
  rig.Advance(0.1);
  int failures = 0;
  rig.sim.mediation().Events().RewardedVideoAdShowFailed += [&](const AdError&) {
    // Bounded, so that a network that answers inside the call fails here instead of hanging.
    if (++failures < 10) rig.sim.mediation().ShowRewardedVideo();
  };
  rig.sim.mediation().ShowRewardedVideo();  // still loading: fails
  // The clock stands still, so the pumps alone separate the failures: each delivers one, and the
  // show its handler asks for fails in the next.
  for (int frame = 1; frame <= 3; ++frame) {
    rig.sim.Pump(rig.host.now);
    EXPECT_EQ(failures, frame);
  }
}

TEST(Reentrancy, SecondNetworkFailureFallsBackToAMediationVideoOnLaterFrames) {
  Rig rig;
  rig.InitAll();
  rig.Advance(3.5);
  struct Fallback : AmbraAdsListener {
    MediationSdk* mediation = nullptr;
    void OnAmbraAdsReady(const std::string&) override {}
    void OnAmbraAdsDidError(const std::string&) override {}
    void OnAmbraAdsDidStart(const std::string&) override {}
    void OnAmbraAdsDidFinish(const std::string&, ShowResult result) override {
      // Checks availability first, so a failure with no mediation video in stock ends here instead
      // of causing another failed show.
      if (result == ShowResult::Failed && mediation->IsRewardedVideoAvailable()) mediation->ShowRewardedVideo();
    }
  } fallback;
  fallback.mediation = &rig.sim.mediation();
  rig.sim.second().AddListener(&fallback);
  // Makes the placement answer "not ready" although its ad had 3.5 s to load.
  rig.sim.SetFill(AdNetwork::Second, AdPlacement::Rewarded, false);
  rig.heard.heard.clear();

  rig.sim.second().Show("rewardedVideo");
  rig.sim.Pump(rig.host.now);
  // The fallback show was already requested during this pump, yet none of its events are in the
  // list; they wait for the next one.
  EXPECT_EQ(rig.heard.Lines(), (Lines{"OnAmbraAdsDidError placement \"rewardedVideo\" is not ready",
                                      "OnAmbraAdsDidFinish rewardedVideo failed"}));
  EXPECT_TRUE(rig.host.focused);
  rig.Advance(16);
  EXPECT_EQ(rig.heard.Count("RewardedVideoAdRewarded"), 1);
  EXPECT_EQ(rig.heard.Count("RewardedVideoAdClosed"), 1);
  // The SDK was given a pointer to a local that is destroyed before the rig, so it is taken out
  // while it still exists.
  rig.sim.second().RemoveListener(&fallback);
}

}  // namespace
}  // namespace pc
