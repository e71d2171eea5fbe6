/*
 * Checks that a script can steer the simulated ad networks and that their calls and events are
 * recorded. Scripted fill, next outcome and reward order are set through text commands or direct
 * calls on rig.sim, and Pump or Advance then delivers the callbacks that rig.heard collects. The
 * command tests start from a profile without fill, so an ad that appears must come from the
 * script. The closing tests cover the wording of events and the words that profiles and commands
 * share.
 */
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "ads_sdk/AdsTestKit.h"
#include "platform/engine/Log.h"

namespace pc {
namespace {

using adstest::Rig;
using Lines = std::vector<std::string>;

// A rig whose networks are initialised and hold no ad until a script says so.
AdsProfile NothingFills() {
  // Just the fill rules change; load times keep their defaults, and the test of an early "ready"
  // counts on that.
  AdsProfile p = AdsProfile::Default();
  for (AdNetwork n : {AdNetwork::Mediation, AdNetwork::Second}) {
    for (AdPlacement pl : {AdPlacement::Interstitial, AdPlacement::Rewarded}) p.at(n).at(pl).fill = FillRule::Empty();
  }
  return p;
}

// check runs after the command has taken effect, on a rig that has heard nothing since before the
// command.
struct CommandCase {
  const char* command;
  std::function<void(Rig&)> check;
};

// The quotes make leading and trailing blanks in a command visible.
void PrintTo(const CommandCase& c, std::ostream* os) { *os << '"' << c.command << '"'; }

class ScenarioCommands : public ::testing::TestWithParam<CommandCase> {};

// Runs one command on an initialised, empty rig and lets the case judge the result.
TEST_P(ScenarioCommands, TakeEffect) {
  Rig rig(NothingFills());
  rig.InitAll();
  // Ten seconds let the first loads end without fill; clearing then drops what they reported, so
  // later lines belong to the command.
  rig.Advance(10);
  rig.heard.heard.clear();
  // An empty string means success; a refused command returns its error text.
  EXPECT_EQ(rig.sim.RunCommand(GetParam().command), "");
  // Pumping at the unchanged time delivers the callbacks that are due without letting a load timer
  // advance.
  rig.sim.Pump(rig.host.now);
  GetParam().check(rig);
}

// "ready" gives an ad at once, with no load time, and extra blanks between or around the words do
// not matter. The generator at the end names the cases case0, case1 and so on, because a command
// with spaces is not a valid GoogleTest name.
INSTANTIATE_TEST_SUITE_P(
    Lines_, ScenarioCommands,
    ::testing::Values(
        CommandCase{"mediation rewarded ready",
                    [](Rig& rig) {
                      EXPECT_TRUE(rig.sim.mediation().IsRewardedVideoAvailable());
                      EXPECT_EQ(rig.heard.Lines(), Lines{"RewardedVideoAvailabilityChanged true"});
                    }},
        CommandCase{"mediation interstitial ready",
                    [](Rig& rig) {
                      EXPECT_TRUE(rig.sim.mediation().IsInterstitialReady());
                      EXPECT_EQ(rig.heard.Lines(), Lines{"InterstitialAdReady"});
                    }},
        CommandCase{"second interstitial ready",
                    [](Rig& rig) { EXPECT_EQ(rig.heard.Lines(), Lines{"OnAmbraAdsReady video"}); }},
        CommandCase{"  second   rewarded  ready ",
                    [](Rig& rig) { EXPECT_EQ(rig.heard.Lines(), Lines{"OnAmbraAdsReady rewardedVideo"}); }},
        CommandCase{"outcome skipped",
                    [](Rig& rig) { EXPECT_EQ(rig.sim.nextOutcome(), AdOutcome::Skipped); }},
        CommandCase{"reward after-close",
                    [](Rig& rig) {
                      // Unlike the outcome, the reward order is written into the profile itself,
                      // so it stays in force beyond one ad.
                      EXPECT_EQ(rig.sim.profile().mediation.rewarded.rewardOrder, RewardOrder::AfterClose);
                    }}),
    [](const ::testing::TestParamInfo<CommandCase>& c) { return "case" + std::to_string(c.index); });

// A refused command must leave no trace: no callback, no changed profile, no pending outcome. Both
// too few and too many words bring the usage text, as the empty command and the trailing "now"
// show.
TEST(ScenarioCommandErrors, SayWhatIsWrongAndChangeNothing) {
  struct Case {
    const char* command;
    const char* error;
  };
  for (const Case& c : {Case{"mediaton rewarded ready", "unknown network \"mediaton\""},
                        Case{"second banner ready", "unknown placement \"banner\""},
                        Case{"second rewarded full", "expected ready or empty, got \"full\""},
                        Case{"outcome won", "unknown outcome \"won\""},
                        Case{"reward later", "unknown reward order \"later\""},
                        Case{"", "expected \"<mediation|second>"},
                        Case{"second rewarded ready now", "expected \"<mediation|second>"}}) {
    SCOPED_TRACE(c.command);
    Rig rig(NothingFills());
    rig.InitAll();
    rig.Advance(10);
    rig.heard.heard.clear();
    // A copy taken before the command, to compare with the live profile afterwards.
    const AdsProfile before = rig.sim.profile();
    const std::string error = rig.sim.RunCommand(c.command);
    EXPECT_NE(error.find(c.error), std::string::npos) << error;
    // Gives a wrongly scheduled callback a second to show up.
    rig.Advance(1);
    EXPECT_TRUE(rig.heard.heard.empty());
    EXPECT_EQ(rig.sim.profile(), before);
    EXPECT_FALSE(rig.sim.nextOutcome().has_value());
  }
}

// A scripted fill overrides the profile's empty rule but does not skip the load. Nothing is heard
// before initialisation; after it the ads take their usual 3 s, so there is silence at 2.9 s and
// both events by 3.1 s.
TEST(ScriptedFill, ReadyBeforeInitialisationWaitsForTheFirstLoad) {
  Rig rig(NothingFills());
  rig.sim.SetFill(AdNetwork::Mediation, AdPlacement::Rewarded, true);
  rig.sim.SetFill(AdNetwork::Second, AdPlacement::Rewarded, true);
  rig.Advance(1);
  EXPECT_TRUE(rig.heard.heard.empty());
  rig.InitAll();
  rig.Advance(2.9);
  EXPECT_TRUE(rig.heard.heard.empty());
  rig.Advance(0.2);
  EXPECT_EQ(rig.heard.Lines(), (Lines{"RewardedVideoAvailabilityChanged true", "OnAmbraAdsReady rewardedVideo"}));
}

// Withdrawing fill acts on ads already loaded, and the queries say so at once, before time moves.
// The mediation announces the loss, whereas the second network stays silent until a Show is
// refused. Two minutes of further time bring no ad back.
TEST(ScriptedFill, EmptyTakesTheAdAwayAndKeepsItAway) {
  Rig rig;
  rig.InitAll();
  rig.Advance(4);
  rig.heard.heard.clear();
  rig.sim.SetFill(AdNetwork::Mediation, AdPlacement::Rewarded, false);
  rig.sim.SetFill(AdNetwork::Second, AdPlacement::Rewarded, false);
  EXPECT_FALSE(rig.sim.mediation().IsRewardedVideoAvailable());
  EXPECT_FALSE(rig.sim.IsLoaded(AdNetwork::Second, AdPlacement::Rewarded));
  rig.sim.second().Show("rewardedVideo");
  rig.Advance(120);
  EXPECT_EQ(rig.heard.Lines(),
            (Lines{"RewardedVideoAvailabilityChanged false", "OnAmbraAdsDidError placement \"rewardedVideo\" is not ready",
                   "OnAmbraAdsDidFinish rewardedVideo failed"}));

  rig.heard.heard.clear();
  // Restoring fill on one network leaves the mediation's ad away, so a single event is expected.
  rig.sim.SetFill(AdNetwork::Second, AdPlacement::Rewarded, true);
  rig.sim.Pump(rig.host.now);
  EXPECT_EQ(rig.heard.Lines(), (Lines{"OnAmbraAdsReady rewardedVideo"}));
}

// The video starts at 4 s and ends at about 19 s, and the script supplies another at 5 s. The last
// check, at 20 s, comes too early for an ordinary 3 s reload, so a true there means that the
// scripted ad outlived the close.
TEST(ScriptedFill, ReadyDuringAShowIsNotLostToTheReload) {
  Rig rig;
  rig.InitMediation();
  rig.Advance(4);
  rig.sim.mediation().ShowRewardedVideo();
  rig.Advance(1);
  rig.sim.SetFill(AdNetwork::Mediation, AdPlacement::Rewarded, true);
  EXPECT_TRUE(rig.sim.mediation().IsRewardedVideoAvailable());
  rig.Advance(15);
  EXPECT_TRUE(rig.sim.mediation().IsRewardedVideoAvailable());
}

TEST(ScriptedOutcome, AppliesToTheNextAdShownOnEitherNetworkOnly) {
  Rig rig;
  rig.InitAll();
  rig.Advance(4);
  rig.sim.SetNextOutcome(AdOutcome::Skipped);
  rig.sim.second().Show("banner");  // refused: nothing was shown, the outcome waits
  rig.Advance(1);
  EXPECT_EQ(rig.sim.nextOutcome(), AdOutcome::Skipped);
  rig.sim.second().Show("rewardedVideo");
  // No time has passed since Show, so the outcome is taken when the ad starts, not when it
  // finishes.
  EXPECT_FALSE(rig.sim.nextOutcome().has_value());
  rig.Advance(16);
  // The scripted skip is already spent, so this ad follows the default profile, finishes and earns
  // its reward.
  rig.sim.mediation().ShowRewardedVideo();
  rig.Advance(16);
  Lines finishes;
  for (const auto& h : rig.heard.heard) {
    if (h.name == "OnAmbraAdsDidFinish" || h.name == "RewardedVideoAdRewarded") finishes.push_back(h.name + " " + h.detail);
  }
  EXPECT_EQ(finishes, (Lines{"OnAmbraAdsDidFinish banner failed", "OnAmbraAdsDidFinish rewardedVideo skipped",
                             "RewardedVideoAdRewarded DefaultRewardedVideo"}));
}

// Calls are recorded in order, with the result of a query after an arrow. Keys keep their first
// two characters and get an asterisk for each of the rest: eight characters give "1a" and six
// asterisks, seven give "34" and five. The opening AddListener entry comes from the Rig itself.
TEST(CallRecord, HoldsEveryCallInOrderWithIdentifiersMasked) {
  Log::Clear();
  Rig rig;
  rig.sim.mediation().Init("1a2b3c4d", MediationAdUnit::RewardedVideo);
  rig.sim.mediation().ShouldTrackNetworkState(true);
  rig.sim.second().Initialize("3456789");
  rig.sim.mediation().IsRewardedVideoAvailable();
  rig.Advance(4);
  rig.sim.mediation().OnApplicationPause(true);
  rig.sim.mediation().IsRewardedVideoAvailable();
  rig.sim.second().Show("video");
  Lines calls;
  for (const AdsCall& c : rig.sim.calls()) calls.push_back(c.ToText());
  EXPECT_EQ(calls, (Lines{"second.AddListener(listener)", "mediation.Init(\"1a******\", RewardedVideo)",
                          "mediation.ShouldTrackNetworkState(true)", "second.Initialize(\"34*****\")",
                          "mediation.IsRewardedVideoAvailable() -> false", "mediation.OnApplicationPause(true)",
                          "mediation.IsRewardedVideoAvailable() -> true", "second.Show(\"video\")"}));
  // A call carries the host's clock at the moment it was made.
  EXPECT_DOUBLE_EQ(rig.sim.calls().back().time, rig.host.now);

  // Lets the show run on, so that its events are among the records searched for unmasked keys.
  rig.Advance(10);
  for (const AdsEventRecord& e : rig.sim.events()) {
    EXPECT_EQ(e.text.find("1a2b3c4d"), std::string::npos);
    EXPECT_EQ(e.text.find("3456789"), std::string::npos);
  }
  EXPECT_FALSE(Log::Contains("1a2b3c4d"));
}

// Follows one rewarded show through the event records. Losing and regaining focus are recorded
// among the network's own events, and the default order puts the reward ahead of the close. The
// run stops at 20 s, before the next ad could load at about 22 s, so no second "available" line
// appears.
TEST(EventRecord, ObserverSeesEachEventAndFocusChangeAsARecord) {
  Rig rig;
  // Removes the AddListener call made by the Rig, which the observer could not have seen;
  // otherwise the call counts compared below would differ.
  rig.sim.ClearRecords();
  Lines observed;
  Lines calls;
  // The first function receives calls, the second events.
  rig.sim.SetObserver({[&](const AdsCall& c) { calls.push_back(c.ToText()); },
                       [&](const AdsEventRecord& e) { observed.push_back(e.name + " | " + e.placement + " | " + e.text); }});
  rig.InitMediation();
  rig.Advance(4);
  rig.sim.mediation().ShowRewardedVideo();
  rig.Advance(16);
  EXPECT_EQ(observed, (Lines{
                          "RewardedVideoAvailabilityChanged | rewarded | mediation rewarded video available",
                          "RewardedVideoAvailabilityChanged | rewarded | mediation rewarded video unavailable",
                          "FocusLost | rewarded | ad took focus: mediation rewarded",
                          "RewardedVideoAdOpened | rewarded | mediation rewarded video opened",
                          "RewardedVideoAdStarted | rewarded | mediation rewarded video started",
                          "RewardedVideoAdEnded | rewarded | mediation rewarded video ended",
                          "RewardedVideoAdRewarded | rewarded | mediation reward earned on DefaultRewardedVideo (1 Virtual Item)",
                          "FocusBack | rewarded | ad gave focus back: mediation rewarded (finished)",
                          "RewardedVideoAdClosed | rewarded | mediation rewarded video closed",
                      }));
  ASSERT_EQ(rig.sim.events().size(), observed.size());
  EXPECT_EQ(rig.sim.events().back().network, AdNetwork::Mediation);
  EXPECT_EQ(calls.size(), rig.sim.calls().size());
  rig.sim.ClearRecords();
  EXPECT_TRUE(rig.sim.events().empty());
  EXPECT_TRUE(rig.sim.calls().empty());
}

// Builds events by hand, so the wording is tested without a running network.
TEST(EventText, OneLinePerEvent) {
  MediationEvent loadFailed{MediationEventKind::InterstitialAdLoadFailed, {AdErrorCode::NoFill, "no fill"}, false, {}};
  // The false in third place is what selects "unavailable" in the text.
  MediationEvent unavailable{MediationEventKind::RewardedVideoAvailabilityChanged, {}, false, {}};
  // The fields hold the ad's placement, the item and the amount, while the text puts the amount
  // before the item: "50 Coins".
  MediationEvent reward{MediationEventKind::RewardedVideoAdRewarded, {}, false, {"Bonus", "Coins", 50}};
  // An error prints its message; the show result set here does not appear in the text.
  AmbraAdsEvent error{AmbraAdsEventKind::DidError, "", "not initialised", ShowResult::Failed};
  AmbraAdsEvent finish{AmbraAdsEventKind::DidFinish, "video", "", ShowResult::Skipped};
  EXPECT_EQ(Describe(loadFailed), "mediation interstitial load failed (error 1: no fill)");
  EXPECT_EQ(Describe(unavailable), "mediation rewarded video unavailable");
  EXPECT_EQ(Describe(reward), "mediation reward earned on Bonus (50 Coins)");
  EXPECT_EQ(Describe(error), "second network error: not initialised");
  EXPECT_EQ(Describe(finish), "second network finished video (skipped)");
}

// Each word that ToString gives must parse back to the same value, since profiles and script
// commands spell these settings as words.
TEST(Names, ScenarioWordsRoundTrip) {
  for (AdNetwork v : {AdNetwork::Mediation, AdNetwork::Second}) EXPECT_EQ(ParseAdNetwork(ToString(v)), v);
  for (AdPlacement v : {AdPlacement::Interstitial, AdPlacement::Rewarded}) EXPECT_EQ(ParseAdPlacement(ToString(v)), v);
  for (AdOutcome v : {AdOutcome::Finished, AdOutcome::Skipped, AdOutcome::Failed}) EXPECT_EQ(ParseAdOutcome(ToString(v)), v);
  for (RewardOrder v : {RewardOrder::BeforeClose, RewardOrder::AfterClose, RewardOrder::Missing, RewardOrder::Twice}) {
    EXPECT_EQ(ParseRewardOrder(ToString(v)), v);
  }
  // Parsing is exact: a capital letter, or an underscore in place of the hyphen in "before-close",
  // gives no value.
  EXPECT_EQ(ParseAdNetwork("Mediation"), std::nullopt);
  EXPECT_EQ(ParseRewardOrder("before_close"), std::nullopt);
}

}  // namespace
}  // namespace pc
