/*
 * Steps two simulated ad networks through time and checks when ads become ready, what a missing
 * fill reports, and how calls behave before and after initialisation. A test edits an AdsProfile
 * if it needs other settings, builds a Rig from it, initialises the networks, moves the clock with
 * Advance and then reads the callbacks gathered in rig.heard. Where a seed matters, Reseed comes
 * before initialisation, ahead of the first load. The last test exercises the AdEvent handler list
 * by itself, without a Rig.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ads_sdk/AdsTestKit.h"
#include "platform/engine/Log.h"

namespace pc {
namespace {

using adstest::Rig;
using Lines = std::vector<std::string>;

// One step of a 60 Hz clock, about 0.0167 s, used as the tolerance for how late a callback may
// arrive.
constexpr double kFrame = 1.0 / 60.0;

// The parameter is the load time in seconds, given to both placements of both networks.
class LoadTimes : public ::testing::TestWithParam<double> {};

// Brackets the moment of readiness. With 0.5 s the clock first stops at about 0.467, where nothing
// may have been heard, then at about 0.517, where both mediation ads must be available and each
// looked-up event must carry a time from 0.5 to 0.517.
TEST_P(LoadTimes, EveryPlacementIsReadyAfterItsLoadTimeAndNotBefore) {
  const double loadTime = GetParam();
  AdsProfile p = AdsProfile::Default();
  for (AdNetwork n : {AdNetwork::Mediation, AdNetwork::Second}) {
    for (AdPlacement pl : {AdPlacement::Interstitial, AdPlacement::Rewarded}) p.at(n).at(pl).loadTime = loadTime;
  }
  Rig rig(p);
  rig.InitAll();
  // The mediation interstitial has to be requested; the other three placements begin loading on
  // initialisation.
  rig.sim.mediation().LoadInterstitial();
  // A load time of 0 has no earlier moment to look at, and the advance would be negative.
  if (loadTime >= 2 * kFrame) {
    rig.Advance(loadTime - 2 * kFrame);
    EXPECT_TRUE(rig.heard.heard.empty());
    EXPECT_FALSE(rig.sim.mediation().IsRewardedVideoAvailable());
    EXPECT_FALSE(rig.sim.mediation().IsInterstitialReady());
  }
  // Subtracting the time already reached makes the clock land on loadTime + kFrame whether or not
  // the block above ran.
  rig.Advance(loadTime - rig.host.now + kFrame);
  EXPECT_TRUE(rig.sim.mediation().IsRewardedVideoAvailable());
  EXPECT_TRUE(rig.sim.mediation().IsInterstitialReady());
  for (const char* name : {"InterstitialAdReady", "RewardedVideoAvailabilityChanged", "OnAmbraAdsReady"}) {
    const adstest::Heard* h = rig.heard.Find(name);
    // Stops the test here, because h is dereferenced below.
    ASSERT_NE(h, nullptr) << name;
    EXPECT_GE(h->time, loadTime) << name;
    // The extra 1e-9 absorbs floating-point rounding in the summed time.
    EXPECT_LE(h->time, loadTime + kFrame + 1e-9) << name;
  }
  // The lookup by name does not tell the second network's two placements apart, so the count shows
  // that both reported.
  EXPECT_EQ(rig.heard.Count("OnAmbraAdsReady"), 2);
}

INSTANTIATE_TEST_SUITE_P(Seconds, LoadTimes, ::testing::Values(0.0, 0.5, 4.0));

// Makes two requests back to back and a third once the ad is loaded. The default load takes about
// 2 s, so the third arrives at 2.5 s with an ad already held, and still one ready event is heard
// in total.
TEST(MediationInterstitial, LoadsOnlyWhenAskedAndOnlyOnce) {
  Rig rig;
  rig.InitMediation();
  rig.Advance(10);
  // Ten seconds is well beyond the load time, so a false here means that initialisation started no
  // interstitial load.
  EXPECT_FALSE(rig.sim.mediation().IsInterstitialReady());
  rig.sim.mediation().LoadInterstitial();
  rig.sim.mediation().LoadInterstitial();
  rig.Advance(2.5);
  rig.sim.mediation().LoadInterstitial();
  rig.Advance(2.5);
  EXPECT_EQ(rig.heard.Count("InterstitialAdReady"), 1);

  // Showing uses up the loaded ad, so readiness has to stay false afterwards.
  rig.sim.mediation().ShowInterstitial();
  rig.Advance(20);
  // Nothing loads the next one until the game asks.
  EXPECT_FALSE(rig.sim.mediation().IsInterstitialReady());
  EXPECT_EQ(rig.heard.Count("InterstitialAdReady"), 1);
}

// A miss is reported when the load time has run, not at the request: nothing at 1.9 s, one failure
// by 2.1 s.
TEST(MediationInterstitial, LoadWithoutFillFailsAfterTheLoadTime) {
  AdsProfile p = AdsProfile::Default();
  p.mediation.interstitial.fill = FillRule::Empty();
  Rig rig(p);
  rig.InitMediation();
  rig.sim.mediation().LoadInterstitial();
  rig.Advance(1.9);
  EXPECT_EQ(rig.heard.Count("InterstitialAdLoadFailed"), 0);
  rig.Advance(0.2);
  // Get reads this event on the next line, so the test cannot go on without it.
  ASSERT_EQ(rig.heard.Count("InterstitialAdLoadFailed"), 1);
  EXPECT_EQ(rig.heard.Get("InterstitialAdLoadFailed").detail, "error 1: no fill");
  EXPECT_FALSE(rig.sim.mediation().IsInterstitialReady());
  // A failed load does not retry by itself; a new request loads again.
  rig.Advance(30);
  EXPECT_EQ(rig.heard.Count("InterstitialAdLoadFailed"), 1);
  rig.sim.mediation().LoadInterstitial();
  rig.Advance(2.1);
  EXPECT_EQ(rig.heard.Count("InterstitialAdLoadFailed"), 2);
}

// No load is requested here. The first video is ready by 3.1 s, plays for 15 s, and the next needs
// another 3 s, so availability is false just after the close and true 3 s later.
TEST(MediationRewarded, NextVideoLoadsByItselfAfterTheClose) {
  Rig rig;
  rig.InitMediation();
  rig.Advance(3.1);
  rig.sim.mediation().ShowRewardedVideo();
  rig.Advance(15.0 + kFrame);
  EXPECT_FALSE(rig.sim.mediation().IsRewardedVideoAvailable());
  rig.Advance(3.0);
  EXPECT_TRUE(rig.sim.mediation().IsRewardedVideoAvailable());
  Lines availability;
  for (const auto& h : rig.heard.heard) {
    if (h.name == "RewardedVideoAvailabilityChanged") availability.push_back(h.detail);
  }
  // The first true is the initial load, the false is the show using the ad up, and the last true
  // is the automatic reload.
  EXPECT_EQ(availability, (Lines{"true", "false", "true"}));
}

// A seed whose first load fills yields just "true"; one that starts with a miss yields a single
// "false" and later "true". The 300 s leave room for dozens of attempts, so ending without an ad
// is very unlikely: 40 misses in a row at 0.3 would be 0.7^40, less than one in a million.
TEST(MediationRewarded, NoFillSaysUnavailableOnceAndKeepsTrying) {
  AdsProfile p = AdsProfile::Default();
  p.mediation.rewarded.fill = FillRule::Chance(0.3);
  p.mediation.retryAfter = 2;
  // Keeps the test from passing on lucky seeds alone: at least one of the 20 has to go through the
  // miss and retry path.
  int retried = 0;
  for (uint64_t seed = 1; seed <= 20; ++seed) {
    SCOPED_TRACE(seed);
    Rig rig(p);
    rig.sim.Reseed(seed);
    rig.InitMediation();
    rig.Advance(300);
    Lines availability;
    for (const auto& h : rig.heard.heard) {
      if (h.name == "RewardedVideoAvailabilityChanged") availability.push_back(h.detail);
    }
    // Changes only, however many loads went without fill.
    if (availability == Lines{"false", "true"}) {
      ++retried;
    } else {
      EXPECT_EQ(availability, Lines{"true"});
    }
    EXPECT_TRUE(rig.sim.mediation().IsRewardedVideoAvailable());
  }
  EXPECT_GT(retried, 0);
}

TEST(Fill, ChanceFillsFollowTheSeedAndTheBounds) {
  // Returns the times of the second network's ready events over 200 s. Showing the rewarded ad
  // whenever it is loaded uses it up, which forces further loads and so further draws from the
  // seeded generator.
  auto readyTimes = [](double chance, uint64_t seed) {
    AdsProfile p = AdsProfile::Default();
    p.second.rewarded.fill = FillRule::Chance(chance);
    p.second.interstitial.fill = FillRule::Chance(chance);
    p.second.retryAfter = 1;
    Rig rig(p);
    rig.sim.Reseed(seed);
    rig.InitAll();
    std::vector<double> times;
    for (int i = 0; i < 10; ++i) {
      rig.Advance(20);
      if (rig.sim.IsLoaded(AdNetwork::Second, AdPlacement::Rewarded)) rig.sim.second().Show("rewardedVideo");
    }
    for (const auto& h : rig.heard.heard) {
      if (h.name == "OnAmbraAdsReady") times.push_back(h.time);
    }
    return times;
  };
  // Exact equality of the doubles is intended: the same seed has to reproduce the same run.
  EXPECT_EQ(readyTimes(0.5, 3), readyTimes(0.5, 3));
  EXPECT_TRUE(readyTimes(0.0, 3).empty());
  // At chance 1.0 the first event is the interstitial's, at its 2 s load time.
  const std::vector<double> always = readyTimes(1.0, 3);
  ASSERT_FALSE(always.empty());
  EXPECT_NEAR(always.front(), 2.0, kFrame + 1e-9);
}

// With no fill the mediation reports one failed interstitial, because it was requested once, and
// one change to unavailable. The second network says nothing about its misses, and two minutes of
// retries add no line.
TEST(Fill, EmptyProfileNeverFillsAnything) {
  AdsProfile p = AdsProfile::Default();
  for (AdNetwork n : {AdNetwork::Mediation, AdNetwork::Second}) {
    for (AdPlacement pl : {AdPlacement::Interstitial, AdPlacement::Rewarded}) p.at(n).at(pl).fill = FillRule::Empty();
  }
  Rig rig(p);
  rig.InitAll();
  rig.sim.mediation().LoadInterstitial();
  rig.Advance(120);
  EXPECT_EQ(rig.heard.Count("OnAmbraAdsReady"), 0);
  EXPECT_EQ(rig.heard.Count("InterstitialAdReady"), 0);
  EXPECT_EQ(rig.heard.Count("InterstitialAdLoadFailed"), 1);
  // The interstitial comes first because its load is shorter, about 2 s against 3 s for the
  // rewarded video.
  EXPECT_EQ(rig.heard.Lines(), (Lines{"InterstitialAdLoadFailed error 1: no fill",
                                      "RewardedVideoAvailabilityChanged false"}));
}

// Calls made too early are answered with failure callbacks, in the order of the calls. The second
// network answers a refused Show with both an error and a failed finish, so a game waiting for the
// finish still gets one.
TEST(Init, NothingWorksBeforeInitialisation) {
  Rig rig;
  EXPECT_FALSE(rig.sim.mediation().IsRewardedVideoAvailable());
  EXPECT_FALSE(rig.sim.mediation().IsInterstitialReady());
  rig.sim.mediation().LoadInterstitial();
  rig.sim.mediation().ShowInterstitial();
  rig.sim.mediation().ShowRewardedVideo();
  rig.sim.second().Show("video");
  rig.Advance(30);
  EXPECT_EQ(rig.heard.Lines(),
            (Lines{"InterstitialAdLoadFailed error 4: the interstitial unit is not initialised",
                   "InterstitialAdShowFailed error 4: the interstitial unit is not initialised",
                   "RewardedVideoAdShowFailed error 4: the rewarded video unit is not initialised",
                   "OnAmbraAdsDidError not initialised", "OnAmbraAdsDidFinish video failed"}));
  EXPECT_TRUE(rig.host.changes.empty());
}

// Initialising one unit leaves the other idle. A started rewarded unit would have an ad after
// about 3 s, so its absence after ten shows that it was not started.
TEST(Init, EachAdUnitStartsOnItsOwn) {
  Rig rig;
  rig.sim.mediation().Init("1a2b3c4d", MediationAdUnit::Interstitial);
  rig.Advance(10);
  EXPECT_FALSE(rig.sim.mediation().IsRewardedVideoAvailable());
  rig.sim.mediation().LoadInterstitial();
  rig.Advance(2.1);
  EXPECT_TRUE(rig.sim.mediation().IsInterstitialReady());
}

// The mediation refuses an empty key through the log, the second network through its error
// callback. A refused key does not block a later good one, and once a key is accepted a different
// one is ignored while the first unit goes on loading.
TEST(Init, BadKeysAndIdsAreRefusedWithoutACrash) {
  // The log is not tied to a Rig, so entries left by earlier tests would satisfy the Contains
  // checks.
  Log::Clear();
  Rig rig;
  rig.sim.mediation().Init("", MediationAdUnit::RewardedVideo);
  rig.sim.second().Initialize("");
  rig.Advance(10);
  EXPECT_FALSE(rig.sim.mediation().IsRewardedVideoAvailable());
  EXPECT_EQ(rig.heard.Lines(), (Lines{"OnAmbraAdsDidError initialisation failed: empty game id"}));
  EXPECT_TRUE(Log::Contains("without an app key"));

  rig.sim.mediation().Init("1a2b3c4d", MediationAdUnit::RewardedVideo);
  rig.sim.mediation().Init("ffffffff", MediationAdUnit::Interstitial);
  EXPECT_TRUE(Log::Contains("different app key ignored"));
  rig.Advance(4);
  EXPECT_TRUE(rig.sim.mediation().IsRewardedVideoAvailable());
}

TEST(Init, ValidateIntegrationReportsWhatIsMissing) {
  Log::Clear();
  Rig rig;
  rig.sim.mediation().Init("1a2b3c4d", MediationAdUnit::RewardedVideo);
  rig.sim.mediation().ValidateIntegration();
  EXPECT_EQ(Log::Count(LogLevel::Warning), 1);
  EXPECT_TRUE(Log::Contains("interstitial unit not initialised"));
  // Drops the first warning, so that the count below covers just the second validation.
  Log::Clear();
  rig.sim.mediation().Init("1a2b3c4d", MediationAdUnit::Interstitial);
  rig.sim.mediation().ShouldTrackNetworkState(true);
  rig.sim.mediation().ValidateIntegration();
  EXPECT_EQ(Log::Count(LogLevel::Warning), 0);
  EXPECT_TRUE(Log::Contains("network state tracking on"));
}

// The reload needs no call: 5 s of show and 2 s of load after Show at 3.1 s put the next ready
// event at about 10.1 s.
TEST(SecondNetwork, ReadyAgainAfterEachShow) {
  Rig rig;
  rig.sim.second().Initialize("3456789");
  rig.Advance(3.1);
  EXPECT_EQ(rig.heard.Lines(), (Lines{"OnAmbraAdsReady video", "OnAmbraAdsReady rewardedVideo"}));
  rig.heard.heard.clear();
  rig.sim.second().Show("video");
  rig.Advance(5.0 + 2.0 + kFrame);
  EXPECT_EQ(rig.heard.Lines(),
            (Lines{"OnAmbraAdsDidStart video", "OnAmbraAdsDidFinish video finished", "OnAmbraAdsReady video"}));
  EXPECT_NEAR(rig.heard.heard.back().time, 3.1 + 7.0, 2 * kFrame);
}

// A refused placement gives the same pair of callbacks as a Show before initialisation, and the
// host sees no change.
TEST(SecondNetwork, UnknownPlacementFails) {
  Rig rig;
  rig.InitAll();
  rig.Advance(4);
  rig.heard.heard.clear();
  rig.sim.second().Show("banner");
  rig.Advance(1);
  EXPECT_EQ(rig.heard.Lines(),
            (Lines{"OnAmbraAdsDidError unknown placement \"banner\"", "OnAmbraAdsDidFinish banner failed"}));
  EXPECT_TRUE(rig.host.changes.empty());
}

// The doubly added listener hears two events, one for each placement, not four. It removes the
// other listener during the first event, before that one's turn, so the order of registration
// matters here.
TEST(SecondNetwork, ListenersAreCalledOnceAndNotAfterRemoval) {
  Rig rig;
  struct Counter : AmbraAdsListener {
    int ready = 0;
    AmbraAds* network = nullptr;
    AmbraAdsListener* victim = nullptr;
    void OnAmbraAdsReady(const std::string&) override {
      ++ready;
      // Runs on both ready events, so the second call removes a listener that is already gone and
      // must be harmless.
      if (victim) network->RemoveListener(victim);
    }
    void OnAmbraAdsDidError(const std::string&) override {}
    void OnAmbraAdsDidStart(const std::string&) override {}
    void OnAmbraAdsDidFinish(const std::string&, ShowResult) override {}
  } remover, removed;
  remover.network = &rig.sim.second();
  remover.victim = &removed;
  rig.sim.second().AddListener(&remover);
  rig.sim.second().AddListener(&remover);
  rig.sim.second().AddListener(&removed);
  rig.sim.second().Initialize("3456789");
  rig.Advance(4);
  EXPECT_EQ(remover.ready, 2);
  EXPECT_EQ(removed.ready, 0);
  // remover is destroyed before rig, as locals go in reverse order, so it has to be unregistered
  // while it still exists.
  rig.sim.second().RemoveListener(&remover);
}

// During Invoke(1) the first handler removes the second before its turn and adds a new one, which
// must wait for the next run. With the first handler then removed, Invoke(2) reaches just the late
// one.
TEST(AdEventList, HandlersMayUnsubscribeAndSubscribeWhileItRuns) {
  AdEvent<int> event;
  std::vector<std::string> calls;
  // Captured by reference because the id is not known until the second Subscribe below, which must
  // therefore come before Invoke.
  int second = 0;
  const int first = event.Subscribe([&](int v) {
    calls.push_back("first " + std::to_string(v));
    event.Unsubscribe(second);
    event += [&](int w) { calls.push_back("late " + std::to_string(w)); };
  });
  second = event.Subscribe([&](int v) { calls.push_back("second " + std::to_string(v)); });
  event.Invoke(1);
  event.Unsubscribe(first);
  event.Invoke(2);
  EXPECT_EQ(calls, (std::vector<std::string>{"first 1", "late 2"}));
}

}  // namespace
}  // namespace pc
