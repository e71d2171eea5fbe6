// The ad controller: start-up, the six chains over every availability of
// the two networks, availability strings, and the second network's events.

#include <string>
#include <vector>

#include "AdsRig.h"

namespace pc::adsgame {
namespace {

using Lines = std::vector<std::string>;

// Which of the two networks has an ad to show; the tables below run through the four combinations.
struct Availability {
  bool mediation;
  bool second;
};
// Becomes part of the generated test names, so each combination needs its own word made of letters
// only.
const char* Name(Availability a) {
  if (a.mediation && a.second) return "both";
  if (a.mediation) return "mediation";
  return a.second ? "second" : "none";
}

// Brings both networks to a chosen availability and tells afterwards which one a request reached.
class Chains : public AdsRig {
 protected:
  // The mediation is polled through plain flags, while the second network announces each placement
  // with a Ready event. Leaving the events out is how it stays unavailable.
  void Make(Availability a) {
    StartNetworks();
    mediation.interstitialReady = a.mediation;
    mediation.rewardedAvailable = a.mediation;
    if (a.second) {
      ambra.Queue(AmbraAdsEventKind::Ready, "video");
      ambra.Queue(AmbraAdsEventKind::Ready, "rewardedVideo");
    }
    // Lets the queued events arrive and the start-up traffic pass before the records are wiped.
    Seconds(12);
    // Without this the calls and reports of start-up would be counted as results of the request
    // under test.
    mediation.calls.clear();
    analytics.sent.clear();
    // Cleared by hand, so that a true seen later can come only from the show.
    boot.exitPopUp->expectedFocus = false;
  }
  // "mediation", "second" or "none": where the one show went.
  std::string Shown(const char* mediationCall) {
    // The mediation records its shows among its other calls, the second network in a list of its
    // own. Both being hit means one request showed two ads, which fails here whatever the row
    // expects.
    const bool m = mediation.Count(mediationCall) > 0;
    const bool s = !ambra.shows.empty();
    EXPECT_FALSE(m && s) << "one request, one show";
    return m ? "mediation" : (s ? "second" : "none");
  }
};

// One row: code picks the chain to call, shown is the network expected to answer, and stamps says
// whether the time of the last normal ad is updated. An empty tag means that nothing is reported
// and no focus loss announced.
struct InterstitialCase {
  int code;
  Availability available;
  const char* shown;
  bool stamps;
  const char* tag;
};

class InterstitialChains : public Chains, public ::testing::WithParamInterface<InterstitialCase> {};

TEST_P(InterstitialChains, FallBackAndStampOnlyWhereTheyShould) {
  const InterstitialCase& c = GetParam();
  Make(c.available);
  // A marker value: Make has let 12 s pass, so the present time cannot be mistaken for an
  // untouched 1.
  AdManager::Last_ShowNormalAdNow = 1;
  AdController& ads = *boot.controller;
  if (c.code == 1) ads.TryShowIronSource_Interstitial_OrAnythingElse();
  if (c.code == 2) ads.TryShowAdmob_Interstitial_OrAnythingElse();
  if (c.code == 3) ads.TryShowAmbra_NormalAd_OrAnythingElse();
  EXPECT_EQ(Shown("ShowInterstitial"), c.shown);
  // A show on the second network must also use the interstitial placement, not the rewarded one.
  if (std::string(c.shown) == "second") {
    EXPECT_EQ(ambra.shows, (Lines{"video"}));
  }
  // For code 3 with both networks ready the second one shows and the marker stays at 1; for code 1
  // with only the second ready the same network shows, yet the present time is stored.
  EXPECT_FLOAT_EQ(AdManager::Last_ShowNormalAdNow, c.stamps ? Time::time() : 1.0f);
  // The first character of the tag decides: an empty string starts with its terminating zero and
  // so stands for no report at all.
  EXPECT_EQ(analytics.sent, *c.tag ? Lines{std::string("totalVideos ") + c.tag} : Lines{});
  EXPECT_EQ(boot.exitPopUp->expectedFocus, *c.tag != 0) << "the ad's focus loss is announced";
  EXPECT_TRUE(Toasts().empty()) << "interstitial chains are silent";
}

// Codes 1 and 2 prefer the mediation and code 3 the second network, each falling back to the
// other. Only a second-network show reached directly through code 3 leaves the time unstamped.
INSTANTIATE_TEST_SUITE_P(
    Table, InterstitialChains,
    ::testing::Values(InterstitialCase{1, {true, true}, "mediation", true, "INA"},
                      InterstitialCase{1, {true, false}, "mediation", true, "INA"},
                      InterstitialCase{1, {false, true}, "second", true, "ANA"},
                      InterstitialCase{1, {false, false}, "none", false, ""},
                      InterstitialCase{2, {true, true}, "mediation", true, "INA"},
                      InterstitialCase{2, {true, false}, "mediation", true, "INA"},
                      InterstitialCase{2, {false, true}, "second", true, "ANA"},
                      InterstitialCase{2, {false, false}, "none", false, ""},
                      InterstitialCase{3, {true, true}, "second", false, "ANA"},
                      InterstitialCase{3, {true, false}, "mediation", true, "INA"},
                      InterstitialCase{3, {false, true}, "second", false, "ANA"},
                      InterstitialCase{3, {false, false}, "none", false, ""}),
    [](const auto& tp) { return "Code" + std::to_string(tp.param.code) + "_" + Name(tp.param.available); });

// One row: result is the number the chain returns, 1 for the mediation, 3 for the second network
// and -1 when neither can show. Empty tag and toast mean that none is expected.
struct RewardedCase {
  int code;
  Availability available;
  int result;
  const char* tag;
  const char* toast;
};

class RewardedChains : public Chains, public ::testing::WithParamInterface<RewardedCase> {};

TEST_P(RewardedChains, ReturnTheNetworkThatShowedOrMinusOneWithTheirToast) {
  const RewardedCase& c = GetParam();
  Make(c.available);
  AdController& ads = *boot.controller;
  // Set to true beforehand, so that the false expected below proves the chain cleared it, even
  // when no ad could be shown.
  ads.IsVideoRewarded = true;
  int result = 0;
  if (c.code == 1) result = ads.TryShowIronSource_RewardVideo_OrAnythingElse();
  if (c.code == 2) result = ads.TryShowAdmob_RewardBasedVideo_OrAnythingElse();
  if (c.code == 3) result = ads.TryShowAmbra_RewardedVideoAd_OrAnythingElse();
  EXPECT_EQ(result, c.result);
  EXPECT_FALSE(ads.IsVideoRewarded) << "each request starts unrewarded";
  // Ties the returned number to the network that was really called: a chain returning 3 while the
  // mediation showed would fail here.
  EXPECT_EQ(Shown("ShowRewardedVideo"), result == 1 ? "mediation" : (result == 3 ? "second" : "none"));
  if (result == 3) {
    EXPECT_EQ(ambra.shows, (Lines{"rewardedVideo"}));
  }
  EXPECT_EQ(analytics.sent, *c.tag ? Lines{std::string("totalVideos ") + c.tag} : Lines{});
  EXPECT_EQ(Toasts(), *c.toast ? Lines{c.toast} : Lines{});
  EXPECT_EQ(boot.exitPopUp->expectedFocus, result != -1);
}

constexpr const char* kNotReady = "Video not ready to display, check Internet..!";

// The preferences are those of the interstitial chains. With no video anywhere, codes 1 and 2 each
// have their own wording for the toast and code 3 stays silent.
INSTANTIATE_TEST_SUITE_P(
    Table, RewardedChains,
    ::testing::Values(RewardedCase{1, {true, true}, 1, "IRV", ""}, RewardedCase{1, {true, false}, 1, "IRV", ""},
                      RewardedCase{1, {false, true}, 3, "ARV", ""}, RewardedCase{1, {false, false}, -1, "", kNotReady},
                      RewardedCase{2, {true, true}, 1, "IRV", ""}, RewardedCase{2, {true, false}, 1, "IRV", ""},
                      RewardedCase{2, {false, true}, 3, "ARV", ""},
                      RewardedCase{2, {false, false}, -1, "", "Video Ad not ready.., check Internet..!"},
                      RewardedCase{3, {true, true}, 3, "ARV", ""}, RewardedCase{3, {true, false}, 1, "IRV", ""},
                      RewardedCase{3, {false, true}, 3, "ARV", ""}, RewardedCase{3, {false, false}, -1, "", ""}),
    [](const auto& tp) { return "Code" + std::to_string(tp.param.code) + "_" + Name(tp.param.available); });

TEST_F(AdsRig, TheAnnouncedFocusLossLastsTwoSecondsAfterTheShow) {
  StartNetworks();
  mediation.rewardedAvailable = true;
  // Long enough for the expectation left over from start-up to run out, but the next line shows it
  // still holds at 3 s: its 2 s count from the first announcement, not from creation.
  Seconds(3);
  EXPECT_TRUE(boot.exitPopUp->expectedFocus) << "expected from creation until 2 s after the first announcement";
  boot.controller->AllReady_ShowIronRewardedVideoAdNow();
  EXPECT_TRUE(boot.exitPopUp->expectedFocus);
  // The two waits straddle the limit: at 1.9 s the focus loss is still expected, at 2.1 s no
  // longer.
  Seconds(1.9);
  EXPECT_TRUE(boot.exitPopUp->expectedFocus);
  Seconds(0.2);
  EXPECT_FALSE(boot.exitPopUp->expectedFocus);
}

// The string joins one digit per network, 1 for the mediation and 3 for the second, in that order;
// both ready gives "13".
TEST_F(AdsRig, AvailabilityStringsListTheNetworksWithAVideo) {
  StartNetworks();
  struct Case {
    bool mediationReady;
    bool secondReady;
    const char* expected;
  };
  // The second network's flags never go back, so the cases run in this order.
  const std::vector<Case> cases{{false, false, ""}, {true, false, "1"}, {true, true, "13"}, {false, true, "3"}};
  for (const Case& c : cases) {
    if (c.secondReady) {
      ambra.Queue(AmbraAdsEventKind::Ready, "video");
      ambra.Queue(AmbraAdsEventKind::Ready, "rewardedVideo");
      // One frame is enough for the queued events to reach the controller and raise its flags.
      Frames(1);
    }
    // The mediation flags can be lowered again, which is how the last case gets "3" after "13".
    mediation.rewardedAvailable = c.mediationReady;
    mediation.interstitialReady = c.mediationReady;
    EXPECT_EQ(boot.controller->getAllAvailbleRewardedVideos(), c.expected);
    EXPECT_EQ(boot.controller->getAllAvailbleNormal(), c.expected);
  }
}

// The match ignores case and works anywhere in the name, as "REWARDED_LEVEL" and "bonusReward"
// show; "rewar" lacks the last letter and counts as a normal video.
TEST_F(AdsRig, ASecondNetworkPlacementWithRewardInItsNameIsTheRewardedOne) {
  StartNetworks();
  struct Case {
    const char* id;
    bool rewarded;
  };
  for (const Case& c : std::vector<Case>{{"rewardedVideo", true},
                                         {"REWARDED_LEVEL", true},
                                         {"bonusReward", true},
                                         {"video", false},
                                         {"interstitial", false},
                                         {"rewar", false}}) {
    // The ready flags are static and would carry over from the previous name, so a "video" after
    // "rewardedVideo" would find both raised. The controller goes on hearing events after the
    // reset.
    AdController::ResetForLaunch();
    ambra.Queue(AmbraAdsEventKind::Ready, c.id);
    Frames(1);
    EXPECT_EQ(AdController::AmbraRewardedVideoReady, c.rewarded) << c.id;
    EXPECT_EQ(AdController::AmbraNormalVideoReady, !c.rewarded) << c.id;
  }
}

TEST_F(AdsRig, StartInitStartsBothNetworksOnceInOrder) {
  // A video is available from the outset, so the -1 that follows is due to the missing start and
  // not to an empty stock.
  mediation.rewardedAvailable = true;
  EXPECT_EQ(boot.controller->TryShowIronSource_RewardVideo_OrAnythingElse(), -1) << "nothing shows before start";
  EXPECT_TRUE(mediation.calls.empty());

  StartNetworks();
  // The whole list is compared, so the order counts as well: rewarded unit, interstitial unit,
  // then network tracking.
  EXPECT_EQ(mediation.calls, (Lines{std::string("Init ") + ToString(MediationAdUnit::RewardedVideo),
                                    std::string("Init ") + ToString(MediationAdUnit::Interstitial),
                                    "ShouldTrackNetworkState true"}));
  EXPECT_EQ(ambra.gameId, boot.controller->AmbraGameID);
  ambra.Queue(AmbraAdsEventKind::Ready, "video");
  Frames(1);
  EXPECT_TRUE(AdController::AmbraNormalVideoReady) << "the controller listens to the second network";

  StartNetworks();
  // Still the three calls of the first start: the record was not cleared in between, so a repeated
  // Init would make it longer.
  EXPECT_EQ(mediation.calls.size(), 3u) << "a second start changes nothing";
  const std::string& key = boot.controller->IronSourceID;
  // Checks the shape of the key alone, eight lower-case hexadecimal digits, so that a changed
  // value of the same form still passes.
  EXPECT_EQ(key.size(), 8u);
  EXPECT_EQ(key.find_first_not_of("0123456789abcdef"), std::string::npos) << key;
}

TEST_F(AdsRig, TheFirstInterstitialLoadsOnlyWhenTheRotationUsesTheMediationFirst) {
  StartNetworks();
  struct Case {
    std::vector<int> rotation;
    bool loads;
  };
  // Code 1 anywhere in the rotation is enough: {3, 1} loads although 1 comes second. Without it,
  // or with an empty rotation, no interstitial is requested.
  for (const Case& c : std::vector<Case>{{{1, 2, 3}, true}, {{3, 1}, true}, {{2, 3}, false}, {{}, false}}) {
    boot.manager->NormalAdsRotationType = c.rotation;
    // Each case counts its own loads, so the record is emptied after the rotation is set.
    mediation.calls.clear();
    boot.controller->loadAllAdsFirstTime();
    EXPECT_EQ(mediation.Count("LoadInterstitial"), c.loads ? 1 : 0) << c.rotation.size();
  }
}

TEST_F(AdsRig, ThePauseStateReachesTheMediationSdkOnceStarted) {
  engine.QueueFocus(false);
  Frames(1);
  EXPECT_TRUE(mediation.calls.empty()) << "not started yet";
  // Focus is given back before the start, so the losing and regaining below begin from the normal
  // state.
  engine.QueueFocus(true);
  Frames(1);
  StartNetworks();
  // Drops the Init calls of the start, leaving just the pause messages to compare.
  mediation.calls.clear();
  engine.QueueFocus(false);
  Frames(1);
  engine.QueueFocus(true);
  Frames(1);
  // The sense is inverted on the way: losing focus arrives as pause true, regaining it as pause
  // false.
  EXPECT_EQ(mediation.calls, (Lines{"OnApplicationPause true", "OnApplicationPause false"}));
}

// One row: the second network finishes placement with result while a rewarded callback is pending.
// Empty outcomes mean that the callback has heard nothing by the end of the test.
struct FinishCase {
  const char* name;
  const char* placement;
  ShowResult result;
  bool mediationAvailable;
  std::vector<bool> outcomes;  // what the pending callback hears
  bool mediationShown;  // the failed show falls back to a mediation rewarded video
  Lines toasts;
};

class SecondNetworkFinish : public AdsRig, public ::testing::WithParamInterface<FinishCase> {};

TEST_P(SecondNetworkFinish, DeliversOnceByResultWhateverThePlacement) {
  const FinishCase& c = GetParam();
  StartNetworks();
  ambra.Queue(AmbraAdsEventKind::Ready, "video");
  ambra.Queue(AmbraAdsEventKind::Ready, "rewardedVideo");
  Frames(1);
  RequestRewarded();
  // For the interstitial row a normal show follows the rewarded request, so the finish names a
  // placement other than the one the callback was waiting on.
  if (std::string(c.placement) == "video") boot.controller->AllReady_ShowAmbraNormal();
  // Set only after the request, so it cannot change which network that one took; it matters to the
  // fallback after a failed show.
  mediation.rewardedAvailable = c.mediationAvailable;
  ambra.Queue(AmbraAdsEventKind::DidStart, c.placement);
  ambra.Queue(AmbraAdsEventKind::DidFinish, c.placement, c.result);
  Frames(3);
  EXPECT_EQ(outcomes, c.outcomes);
  EXPECT_EQ(mediation.Count("ShowRewardedVideo"), c.mediationShown ? 1 : 0);
  EXPECT_EQ(Toasts(), c.toasts);
}

// Finished delivers true and Skipped false. Failed delivers nothing by itself: it either opens a
// mediation video or, with none available, shows the toast. The last row shows that a finished
// interstitial also answers the pending rewarded request.
INSTANTIATE_TEST_SUITE_P(
    Table, SecondNetworkFinish,
    ::testing::Values(
        FinishCase{"RewardedFinished", "rewardedVideo", ShowResult::Finished, false, {true}, false, {}},
        FinishCase{"RewardedSkipped", "rewardedVideo", ShowResult::Skipped, false, {false}, false, {}},
        FinishCase{"RewardedFailedFallsBack", "rewardedVideo", ShowResult::Failed, true, {}, true, {}},
        FinishCase{"RewardedFailedNothingElse", "rewardedVideo", ShowResult::Failed, false, {}, false,
                   {"Video not ready to display, check Internet..!"}},
        FinishCase{"InterstitialFinishedDeliversToo", "video", ShowResult::Finished, false, {true}, false, {}}),
    [](const auto& tp) { return std::string(tp.param.name); });

TEST_F(AdsRig, ARepeatedOrUnaskedSecondNetworkFinishDeliversNothingMore) {
  // A default reward of 100 coins is set up so that a finish wrongly paid out would show in the
  // balance.
  boot.manager->VideoRewardType = AdManager::RewardType::Coins;
  boot.manager->VideoRewardCoins = 100;
  StartNetworks();
  ambra.Queue(AmbraAdsEventKind::Ready, "rewardedVideo");
  Frames(1);
  // Ready was announced but no show was requested, so this finish must be ignored.
  ambra.Queue(AmbraAdsEventKind::DidFinish, "rewardedVideo", ShowResult::Finished);
  Frames(3);
  EXPECT_EQ(Coins(), 0) << "a finish with no show of ours";

  RequestRewarded();
  // Two finishes for one show: the first answers the callback, and the second finds nothing
  // pending. Were it taken for a new finish, it would pay the 100 coins.
  ambra.Queue(AmbraAdsEventKind::DidFinish, "rewardedVideo", ShowResult::Finished);
  ambra.Queue(AmbraAdsEventKind::DidFinish, "rewardedVideo", ShowResult::Finished);
  Frames(3);
  EXPECT_EQ(outcomes, (std::vector<bool>{true}));
  EXPECT_EQ(Coins(), 0) << "the repeat did not reach the default reward";
}

// The counterpart of the unasked finish: here the controller did show the ad, so with no callback
// waiting the configured default is paid, 100 coins once.
TEST_F(AdsRig, AFinishedInterstitialWithNothingPendingPaysTheDefaultVideoReward) {
  boot.manager->VideoRewardType = AdManager::RewardType::Coins;
  boot.manager->VideoRewardCoins = 100;
  StartNetworks();
  ambra.Queue(AmbraAdsEventKind::Ready, "video");
  Frames(1);
  // Shown directly and without a rewarded request, which leaves no callback to take the result.
  boot.controller->AllReady_ShowAmbraNormal();
  ambra.Queue(AmbraAdsEventKind::DidFinish, "video", ShowResult::Finished);
  Frames(3);
  EXPECT_EQ(Coins(), 100);
}

}  // namespace
}  // namespace pc::adsgame
