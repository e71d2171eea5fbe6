// The placement policy: which page schedules an interstitial, the rating and
// sharing offers, the guards, and the two rotations with blank entries and
// lists replaced by shorter ones.

#include <functional>
#include <string>
#include <vector>

#include "AdsRig.h"
#include "platform/engine/PrefsStore.h"

namespace pc::adsgame {
namespace {

using Page = AdManager::PageType;
using Lines = std::vector<std::string>;

// Drives the ad manager through its pages and rotations against scripted networks and checks which
// network was asked to show what. The scripted state is set first, then a page action or a direct
// show call runs, and simulated time moves on until scheduled work falls due. Time matters
// throughout: an interstitial needs ten seconds of play behind it and ten since the last one, so
// tests that expect one let more than that pass first. Rating state, readiness flags and rotation
// positions are shared between calls, which is why loops set them again on each round.
struct PageCase {
  const char* name;
  Page page;
  std::vector<int> adInPages;
  bool adScheduled;
  float delay;  // of the scheduled ad: one of the five page delays
  Lines reports;
};

// Runs one page action per row. Five different delays are set, so a page that used another page's
// delay would miss its time window.
class PageActions : public AdsRig, public ::testing::WithParamInterface<PageCase> {};

// RunActions only schedules ShowAd, and the ad appears when the delay has run out. The check
// therefore has two stages: the pending invoke right after the call, then the network call itself.
TEST_P(PageActions, ScheduleTheAdOnlyWhenTheirSlotHoldsThePageValue) {
  const PageCase& c = GetParam();
  AdManager& m = *boot.manager;
  m.LsAdDelay = 1;
  m.UpgradeAdDelay = 2;
  m.LcAdDelay = 3;
  m.LfAdDelay = 4;
  m.PreLfAdDelay = 5;
  m.AdInPages = c.adInPages;
  engine.prefs().SetIntValue("Selected_Car", 2);
  // Rated and not waiting, so a due ShowAd reaches the rotation.
  Firebase_Manager_kx::NeedtoWaitRate = false;
  // The game clock must run, because both the ten-second start guard and the page delays count in
  // game time. Eleven seconds take the test past that guard, so a missing ad can only come from
  // the page table.
  Time::setTimeScale(1);
  Seconds(11);
  StartNetworks();
  mediation.interstitialReady = true;
  // Forgets what starting the networks recorded, so the counts and reports below belong to
  // RunActions alone.
  mediation.calls.clear();
  analytics.sent.clear();

  m.RunActions(c.page, 7);
  EXPECT_EQ(m.IsInvoking("ShowAd"), c.adScheduled);
  EXPECT_EQ(analytics.sent, c.reports);
  if (c.adScheduled) {
    // Brackets the delay from both sides. For Upgrade the delay is 2: nothing may have shown at
    // 1.9 s, and exactly one ad by 2.1 s.
    Seconds(c.delay - 0.1);
    EXPECT_EQ(mediation.Count("ShowInterstitial"), 0) << "shown before its delay";
    Seconds(0.2);
    EXPECT_EQ(mediation.Count("ShowInterstitial"), 1);
  } else {
    // Longer than the longest delay, 5 s for the pre-fail page, so an ad scheduled by mistake
    // would have shown by now.
    Seconds(6);
    EXPECT_EQ(mediation.Count("ShowInterstitial"), 0);
  }
}

// A page is on when its own slot holds its own value: slot 1 holds 2 for level selection, slot 2
// holds 3 for upgrade, slot 3 holds 4 for level complete, slot 4 holds 5 for pre-fail and slot 5
// holds 6 for level failed. With these defaults only level complete and level failed show ads.
const std::vector<int> kDefaults{0, 0, 0, 4, 0, 6};
const std::vector<int> kAll{0, 2, 3, 4, 5, 6};
// Ends after slot 1, so level selection is on and the later pages have no slot to read. A missing
// slot must count as off.
const std::vector<int> kShort{0, 2};

// The number in the fire reports is the selected car, 2, and the one in the LVP and LVC reports is
// the level passed to RunActions, 7. The reports are expected whether or not an ad is scheduled;
// the two fail pages send none.
INSTANTIATE_TEST_SUITE_P(
    Table, PageActions,
    ::testing::Values(
        PageCase{"MenuNeverShows", Page::Menu, kAll, false, 0, {"fireInMenu 2"}},
        PageCase{"LvlSelectionOffByDefault", Page::LvlSelection, kDefaults, false, 0, {"fireLS 2"}},
        PageCase{"LvlSelectionOn", Page::LvlSelection, kAll, true, 1, {"fireLS 2"}},
        PageCase{"LvlSelectionOnInShortList", Page::LvlSelection, kShort, true, 1, {"fireLS 2"}},
        PageCase{"UpgradeOffByDefault", Page::Upgrade, kDefaults, false, 0, {"fireCS 2"}},
        PageCase{"UpgradeOn", Page::Upgrade, kAll, true, 2, {"fireCS 2"}},
        PageCase{"UpgradeOffInShortList", Page::Upgrade, kShort, false, 0, {"fireCS 2"}},
        PageCase{"InGameNeverShows", Page::InGame, kAll, false, 0, {"LVP = 7"}},
        PageCase{"LevelCompleteOnByDefault", Page::LC, kDefaults, true, 3, {"LVC = 7"}},
        PageCase{"LevelCompleteOffInShortList", Page::LC, kShort, false, 0, {"LVC = 7"}},
        PageCase{"LevelFailedOnByDefault", Page::LF, kDefaults, true, 4, {}},
        PageCase{"LevelFailedOffInShortList", Page::LF, kShort, false, 0, {}},
        PageCase{"PreFailOffByDefault", Page::PreLF, kDefaults, false, 0, {}},
        PageCase{"PreFailOnWithSlotFour", Page::PreLF, kAll, true, 5, {}},
        // The slots of the two fail pages are crossed: 6 in slot 4 is not the pre-fail value.
        PageCase{"PreFailIgnoresFailValue", Page::PreLF, std::vector<int>{0, 0, 0, 0, 6, 5}, false, 0, {}},
        PageCase{"FailIgnoresPreFailValue", Page::LF, std::vector<int>{0, 0, 0, 0, 6, 5}, false, 0, {}},
        PageCase{"EmptyArrayIsAllOff", Page::LC, std::vector<int>{}, false, 0, {"LVC = 7"}}),
    [](const auto& tp) { return std::string(tp.param.name); });

// The early load has two independent triggers: the exit setting being exactly "interstitial", or
// the exit page flag, which loads whatever the setting says. The "i" row shows that the beginning
// of the word is not enough.
TEST_F(AdsRig, PagesThatMayNeedTheExitAdLoadAnInterstitialEarly) {
  struct Case {
    std::string ingexita;
    bool onExitPageAd;
    bool loads;
  };
  const std::vector<Case> cases{
      {"", false, false},         {"i", false, false},       {"interstitial", false, true},
      {"rewarded", false, false}, {"rewarded", true, true},  {"", true, true},
  };
  StartNetworks();
  for (Page page : {Page::Menu, Page::InGame}) {
    for (const Case& c : cases) {
      Firebase_Manager_kx::needAdOnIngameExit = c.ingexita;
      Firebase_Manager_kx::onExitpageShownAd = c.onExitPageAd;
      mediation.calls.clear();
      boot.manager->RunActions(page, 1);
      EXPECT_EQ(mediation.Count("LoadInterstitial"), c.loads ? 1 : 0)
          << ToString(page) << " ingexita=\"" << c.ingexita << "\" onEPageShownAd=" << c.onExitPageAd;
    }
  }
  // A loaded interstitial is not loaded again.
  mediation.interstitialReady = true;
  // The flag and setting of the last case still ask for a load here, so the zero below is due to
  // the interstitial that is already loaded.
  mediation.calls.clear();
  boot.manager->RunActions(Page::Menu, 1);
  EXPECT_EQ(mediation.Count("LoadInterstitial"), 0);
}

// Two guards stand in front of the rotation. At 12 s the time guard is already satisfied, so the
// first refusal can only come from the missing rating.
TEST_F(AdsRig, ShowAdWaitsForTheRatingAndKeepsTenSecondsBetweenInterstitials) {
  StartNetworks();
  mediation.interstitialReady = true;
  AdManager& m = *boot.manager;

  Seconds(12);
  m.ShowAd();
  EXPECT_EQ(mediation.Count("ShowInterstitial"), 0) << "not rated, waiting for the rating";

  engine.prefs().SetStringValue("IsRated", "true");
  m.ShowAd();
  EXPECT_EQ(mediation.Count("ShowInterstitial"), 1);
  EXPECT_FLOAT_EQ(AdManager::Last_ShowNormalAdNow, Time::time());

  // Made ready again so that the refusal 5 s after the last ad comes from the spacing and not from
  // an empty network. The second try comes 10.5 s after that ad and passes.
  mediation.interstitialReady = true;
  Seconds(5);
  m.ShowAd();
  EXPECT_EQ(mediation.Count("ShowInterstitial"), 1) << "5 s after the last one";
  Seconds(5.5);
  m.ShowAd();
  EXPECT_EQ(mediation.Count("ShowInterstitial"), 2);
}

// With waiting switched off the start guard is the only one left: 9.5 s is too early, 10.5 s is
// enough. No earlier interstitial is needed for the guard to apply.
TEST_F(AdsRig, NoInterstitialInTheFirstTenSecondsButAnUnratedPlayerGetsOneWhenWaitingIsOff) {
  StartNetworks();
  mediation.interstitialReady = true;
  Firebase_Manager_kx::NeedtoWaitRate = false;
  Seconds(9.5);
  boot.manager->ShowAd();
  EXPECT_EQ(mediation.Count("ShowInterstitial"), 0);
  Seconds(1);
  boot.manager->ShowAd();
  EXPECT_EQ(mediation.Count("ShowInterstitial"), 1);
}

// Which network each rotation entry reached, as "mediation" / "second" / "none".
std::string Shown(ScriptedMediation& m, ScriptedAmbra& a, size_t& seenShows, int& seenInterstitials) {
  // The recorded calls only grow, so a show is recognised by comparing the totals with those of
  // the previous look. Both references are updated before returning, and the caller must pass the
  // same two variables each time. If both networks were called, the answer is "second".
  const int interstitials = m.Count("ShowInterstitial");
  std::string what = "none";
  if (interstitials > seenInterstitials) what = "mediation";
  if (a.shows.size() > seenShows) what = "second";
  seenShows = a.shows.size();
  seenInterstitials = interstitials;
  return what;
}

// The position runs 0, 1, 2, 0 over the default list of three and so stands at 1 after four shows.
// The third entry is the one that prefers the second network.
TEST_F(AdsRig, InterstitialRotationTriesEachEntrysNetworkFirstAndMovesOnEvenWhenNothingShowed) {
  StartNetworks();
  // The Ready event is queued and takes effect when a frame runs, so the second network counts as
  // ready only after Frames(1).
  ambra.Queue(AmbraAdsEventKind::Ready, "video");
  Frames(1);
  AdManager& m = *boot.manager;
  size_t shows = 0;
  int interstitials = 0;
  std::vector<std::string> seen;
  for (int i = 0; i < 4; ++i) {
    // Set before each show, so the choice of network depends on the entry and not on what the
    // previous round used up.
    mediation.interstitialReady = true;
    m.ShowNormalAdNow();
    seen.push_back(Shown(mediation, ambra, shows, interstitials));
  }
  EXPECT_EQ(seen, (Lines{"mediation", "mediation", "second", "mediation"}));
  EXPECT_EQ(m.currentNormalVind, 1);

  // Nothing ready on the mediation side and the second network not ready: still moves on.
  AdController::AmbraNormalVideoReady = false;
  // With neither network ready the call shows nothing, yet the position still goes from 1 to 2.
  // The rewarded rotation behaves differently and keeps its entry when nothing is found.
  mediation.interstitialReady = false;
  m.ShowNormalAdNow();
  EXPECT_EQ(Shown(mediation, ambra, shows, interstitials), "none");
  EXPECT_EQ(m.currentNormalVind, 2);
}

// An entry outside the known kinds is neither skipped nor replaced by its neighbour. The values 0,
// 7 and -1 stand for below, above and negative, and all three must behave alike.
TEST_F(AdsRig, ABlankRotationEntryShowsNothingAndHoldsThePositionUntilTheListIsReplaced) {
  StartNetworks();
  AdManager& m = *boot.manager;
  for (int blank : {0, 7, -1}) {
    m.NormalAdsRotationType = {1, blank, 3};
    m.currentNormalVind = 1;
    mediation.interstitialReady = true;
    mediation.calls.clear();
    // Called twice to prove that the position is held: had the first call moved on to entry 3, the
    // second would have fallen back to the ready mediation network and been counted.
    m.ShowNormalAdNow();
    m.ShowNormalAdNow();
    EXPECT_EQ(mediation.Count("ShowInterstitial"), 0) << blank;
    EXPECT_EQ(m.currentNormalVind, 1) << blank;

    // The usable entry 1 comes right after the blank one and a video is available, so a rotation
    // that skipped blanks would show it and fail the count.
    m.RewardedVRotationType = {blank, 1};
    m.currentRewardedVind = 0;
    mediation.rewardedAvailable = true;
    RequestRewarded();
    EXPECT_EQ(mediation.Count("ShowRewardedVideo"), 0) << blank;
    EXPECT_EQ(m.currentRewardedVind, 0) << blank;
    EXPECT_TRUE(Toasts().empty()) << "a blank entry is silent";
  }
  // The position is still 1 and the new list has one entry, so the rotation starts again at index
  // 0 and shows at once.
  m.NormalAdsRotationType = {1};
  m.ShowNormalAdNow();
  EXPECT_EQ(mediation.Count("ShowInterstitial"), 1);
}

// Lists can be replaced while a position is kept, so the position must be checked against the
// current size before it is used as an index.
TEST_F(AdsRig, APositionBeyondAShortenedRotationStartsAgainAtTheFirstEntry) {
  StartNetworks();
  AdManager& m = *boot.manager;
  // Index 2 does not exist in a list of two, so entry 3 at index 0 is taken. Its preferred network
  // is not ready, the mediation network steps in, and the position moves on to 1.
  m.currentNormalVind = 2;
  m.NormalAdsRotationType = {3, 1};
  mediation.interstitialReady = true;
  m.ShowNormalAdNow();
  EXPECT_TRUE(ambra.shows.empty()) << "entry 3 with the second network not ready falls back";
  EXPECT_EQ(mediation.Count("ShowInterstitial"), 1);
  EXPECT_EQ(m.currentNormalVind, 1);

  // Index 5 goes back to 0, and after the show the next position in a list of one is 0 again.
  m.currentRewardedVind = 5;
  m.RewardedVRotationType = {1};
  mediation.rewardedAvailable = true;
  RequestRewarded();
  EXPECT_EQ(mediation.Count("ShowRewardedVideo"), 1);
  EXPECT_EQ(m.currentRewardedVind, 0);
}

// Both networks have an ad, so only the empty lists can stop the shows. There is no entry to read
// and no size to wrap by, and the request stays silent, without the "not ready" toast.
TEST_F(AdsRig, EmptyRotationsShowNothing) {
  StartNetworks();
  AdManager& m = *boot.manager;
  m.NormalAdsRotationType.clear();
  m.RewardedVRotationType.clear();
  mediation.interstitialReady = true;
  mediation.rewardedAvailable = true;
  m.ShowNormalAdNow();
  RequestRewarded();
  EXPECT_EQ(mediation.Count("ShowInterstitial"), 0);
  EXPECT_EQ(mediation.Count("ShowRewardedVideo"), 0);
  EXPECT_TRUE(Toasts().empty());
}

// A failed request must be repeatable: the position stays, so the player's next tap tries the same
// entry, and the callback is dropped so that it cannot hear about some later ad.
TEST_F(AdsRig, ARewardedRequestThatFindsNothingKeepsItsEntryAndDropsItsCallback) {
  StartNetworks();
  AdManager& m = *boot.manager;
  RequestRewarded();
  EXPECT_EQ(Toasts(), (Lines{"Video not ready to display, check Internet..!"}));
  EXPECT_EQ(m.currentRewardedVind, 0);
  RequestRewarded();
  EXPECT_EQ(Toasts().size(), 2u) << "the second request starts at entry 1 again";
  EXPECT_EQ(m.currentRewardedVind, 0);
  EXPECT_FALSE(static_cast<bool>(m.RewardSuccessEvent));

  // Entry 1 now finds the second network and moves on to entry 3.
  ambra.Queue(AmbraAdsEventKind::Ready, "rewardedVideo");
  Frames(1);
  RequestRewarded();
  EXPECT_EQ(ambra.shows, (Lines{"rewardedVideo"}));
  EXPECT_EQ(m.currentRewardedVind, 1);
  // Both networks could now serve the request. That the second one gets it shows that the order
  // comes from the entry and not from a fixed preference, and the position wraps from 1 back to 0.
  mediation.rewardedAvailable = true;
  RequestRewarded();
  EXPECT_EQ(ambra.shows.size(), 2u) << "entry 3 tries the second network first";
  EXPECT_EQ(m.currentRewardedVind, 0);
  EXPECT_EQ(mediation.Count("ShowRewardedVideo"), 0);
}

// There is one slot for the callback, and the newest request owns it, so "first" never hears
// anything. Delivery is put off by a frame, which keeps game code from running inside the
// network's event.
TEST_F(AdsRig, ThePendingCallbackIsReplacedByTheNextRequestAndHearsTheOutcomeOneFrameAfterTheClose) {
  StartNetworks();
  mediation.rewardedAvailable = true;
  AdManager& m = *boot.manager;
  std::vector<std::string> heard;
  m.ShowRewardVideoWithCallback([&](bool r) { heard.push_back(std::string("first ") + (r ? "true" : "false")); });
  m.ShowRewardVideoWithCallback([&](bool r) { heard.push_back(std::string("second ") + (r ? "true" : "false")); });
  m.VideoWatchedSuccessfully(true);
  EXPECT_TRUE(heard.empty()) << "never from inside the event";
  Frames(1);
  EXPECT_EQ(heard, (Lines{"second true"}));
  EXPECT_FALSE(static_cast<bool>(m.RewardSuccessEvent));
}

// The slot has to be emptied before the callback is called. If it were emptied afterwards, the
// request made inside the callback would lose its own callback and inner would stay 0.
TEST_F(AdsRig, ACallbackThatAsksForAnotherVideoKeepsItsNewCallback) {
  StartNetworks();
  mediation.rewardedAvailable = true;
  AdManager& m = *boot.manager;
  int inner = 0;
  m.ShowRewardVideoWithCallback([&](bool) { m.ShowRewardVideoWithCallback([&](bool) { ++inner; }); });
  m.VideoWatchedSuccessfully(true);
  Frames(2);
  ASSERT_TRUE(static_cast<bool>(m.RewardSuccessEvent));
  m.VideoWatchedSuccessfully(true);
  Frames(2);
  EXPECT_EQ(inner, 1);
}

// Every way a rewarded request ends without a video on screen.
struct NeverStarted {
  const char* name;
  std::vector<int> rotation;
  bool mediationAvailable;
  bool secondReady;
  // May be left empty for rows where no show is started; the test checks it before calling.
  std::function<void(ScriptedMediation&, ScriptedAmbra&)> after;  // the network's answer to the show
  // Lets GoogleTest print the row by its name in failure messages instead of dumping its bytes.
  friend void PrintTo(const NeverStarted& c, std::ostream* os) { *os << c.name; }
};

class AVideoThatNeverStarted : public AdsRig, public ::testing::WithParamInterface<NeverStarted> {};

// A leftover callback is made visible by a later ad. The second network's interstitial finishes,
// and with nothing pending its outcome goes to the default reward of 100 coins. A stale callback
// would take that outcome instead, leaving an entry in outcomes and no coins.
TEST_P(AVideoThatNeverStarted, LeavesNoCallbackForTheNextAdThatCloses) {
  const NeverStarted& c = GetParam();
  boot.manager->VideoRewardType = AdManager::RewardType::Coins;
  boot.manager->VideoRewardCoins = 100;
  StartNetworks();
  ambra.Queue(AmbraAdsEventKind::Ready, "video");
  if (c.secondReady) ambra.Queue(AmbraAdsEventKind::Ready, "rewardedVideo");
  Frames(1);
  mediation.rewardedAvailable = c.mediationAvailable;
  boot.manager->RewardedVRotationType = c.rotation;
  RequestRewarded();
  // Taken away before the failure arrives, so no mediation video can start in place of the failed
  // one.
  mediation.rewardedAvailable = false;
  if (c.after) c.after(mediation, ambra);
  Seconds(1);
  EXPECT_FALSE(static_cast<bool>(boot.manager->RewardSuccessEvent));

  // The level-complete interstitial of the second network plays to its end.
  boot.controller->AllReady_ShowAmbraNormal();
  ambra.Queue(AmbraAdsEventKind::DidFinish, "video", ShowResult::Finished);
  Frames(3);
  EXPECT_TRUE(outcomes.empty()) << "no rewarded video was watched";
  EXPECT_EQ(Coins(), 100) << "the finished interstitial pays the default video reward";
}

// The first three rows end before any network is asked, two of them although both networks are
// ready. The last two start a show that the network then reports as failed.
INSTANTIATE_TEST_SUITE_P(
    Table, AVideoThatNeverStarted,
    ::testing::Values(
        NeverStarted{"NothingAvailable", {1, 3}, false, false, {}},
        NeverStarted{"ABlankEntry", {0}, true, true, {}},
        NeverStarted{"AnEmptyRotation", {}, true, true, {}},
        NeverStarted{"TheMediationShowFailed", {1}, true, false,
                     [](ScriptedMediation& m, ScriptedAmbra&) { m.Queue(MediationEventKind::RewardedVideoAdShowFailed); }},
        NeverStarted{"TheSecondNetworkShowFailed", {3}, false, true,
                     [](ScriptedMediation&, ScriptedAmbra& a) {
                       a.Queue(AmbraAdsEventKind::DidFinish, "rewardedVideo", ShowResult::Failed);
                     }}),
    [](const auto& tp) { return std::string(tp.param.name); });

// Level 3 is in both lists and shows the order: rating first, sharing once rated, nothing once
// both are done. Levels 5 and 4 are in one list each, and level 6 in neither.
TEST_F(AdsRig, LevelCompleteOffersRatingBeforeSharingAndTheAdStillComes) {
  AdManager& m = *boot.manager;
  m.RatingPopInLevels = {3, 5};
  m.SharingPopInLevels = {3, 4};
  m.PopUpDelayTime = 1;
  struct Case {
    int level;
    const char* isRated;
    const char* isShared;
    bool result;
    const char* opens;  // "rate", "share" or ""
  };
  const std::vector<Case> cases{
      {3, "false", "false", true, "rate"}, {3, "true", "false", true, "share"}, {3, "true", "true", false, ""},
      {5, "false", "false", true, "rate"}, {4, "false", "false", true, "share"}, {4, "false", "true", false, ""},
      {6, "false", "false", false, ""},
  };
  for (const Case& c : cases) {
    engine.prefs().SetStringValue("IsRated", c.isRated);
    engine.prefs().SetStringValue("IsFBShared", c.isShared);
    // Both pages are closed before each row, otherwise a page opened by the previous row would
    // pass for this row's result.
    boot.ratePage->Close();
    boot.sharePage->Close();
    EXPECT_EQ(m.CheckAndDisplayPopUp(c.level), c.result) << c.level << " " << c.isRated << " " << c.isShared;
    // The delay is 1 s, so the page must still be closed at 0.9 s and open at 1.1 s, although the
    // return value already told the outcome.
    Seconds(0.9);
    EXPECT_FALSE(boot.ratePage->isOpen() || boot.sharePage->isOpen()) << "opens after the pop-up delay";
    Seconds(0.2);
    EXPECT_EQ(boot.ratePage->isOpen(), std::string(c.opens) == "rate") << c.level;
    EXPECT_EQ(boot.sharePage->isOpen(), std::string(c.opens) == "share") << c.level;
  }

  // The offer and the ad are independent invokes: the level-complete page schedules both, and the
  // pop-up does not cancel the ad.
  engine.prefs().SetStringValue("IsRated", "false");
  m.RunActions(Page::LC, 3);
  EXPECT_TRUE(m.IsInvoking("ShowRatePopUp"));
  EXPECT_TRUE(m.IsInvoking("ShowAd"));
}

TEST_F(AdsRig, EmptyPopUpListsOfferNothing) {
  engine.prefs().SetStringValue("IsRated", "false");
  EXPECT_FALSE(boot.manager->CheckAndDisplayPopUp(1));
  EXPECT_FALSE(boot.manager->IsInvoking("ShowRatePopUp") || boot.manager->IsInvoking("ShowSharePopUp"));
}

// The ad is due 1 s after the call in game time. The 3 s spent with the clock stopped do not
// count, so it shows only after another 1.1 s of running time.
TEST_F(AdsRig, ScheduledAdsFreezeWithTheGameClock) {
  StartNetworks();
  Firebase_Manager_kx::NeedtoWaitRate = false;
  mediation.interstitialReady = true;
  Seconds(11);
  boot.manager->LfAdDelay = 1;
  boot.manager->RunActions(Page::LF, 2);
  Time::setTimeScale(0);
  Seconds(3);
  EXPECT_EQ(mediation.Count("ShowInterstitial"), 0);
  Time::setTimeScale(1);
  Seconds(1.1);
  EXPECT_EQ(mediation.Count("ShowInterstitial"), 1);
}

}  // namespace
}  // namespace pc::adsgame
