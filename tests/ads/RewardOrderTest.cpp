// Every order in which the mediation SDK may send reward-earned and closed
// for one rewarded video ends in exactly one delivery of the right outcome.

#include <string>
#include <vector>

#include "AdsRig.h"

namespace pc::adsgame {
namespace {

using K = MediationEventKind;

// Feeds reward and close events for one rewarded video in many orders and checks that the outcome
// is delivered once, either to the pending callback or to the default coin reward. A reward seen
// before the close decides the outcome at once; a close without one starts a real-time wait in
// which a late reward still counts. Scripted events come first, with exact gaps between them, then
// the same rules run on simulated networks that also take the focus. Tests must let the wait pass
// before they read the outcome.
struct Step {
  double after;  // real seconds after the previous step; 0: in the same frame
  K kind;
};

struct OrderCase {
  const char* name;
  std::vector<Step> steps;
  // Empty means that no delivery is expected at all, which differs from one delivery of false.
  std::vector<bool> outcomes;  // what the pending callback hears
  friend void PrintTo(const OrderCase& c, std::ostream* os) { *os << c.name; }
};

// Both tests play the same rows, once with a callback pending and once without, so the two
// receivers are held to the same rules.
class RewardEventOrder : public AdsRig, public ::testing::WithParamInterface<OrderCase> {
 protected:
  // The default reward is set to 100 coins in both modes, so a delivery that goes to the wrong
  // receiver shows up in the balance. Without a callback the controller is called directly, past
  // the manager's request, which leaves the callback slot empty.
  void ShowAndPlay(bool withCallback) {
    boot.manager->VideoRewardType = AdManager::RewardType::Coins;
    boot.manager->VideoRewardCoins = 100;
    StartNetworks();
    mediation.rewardedAvailable = true;
    if (withCallback) {
      RequestRewarded();
    } else {
      ASSERT_EQ(boot.controller->TryShowIronSource_RewardVideo_OrAnythingElse(), 1);
    }
    ASSERT_EQ(mediation.Count("ShowRewardedVideo"), 1);
    mediation.Queue(K::RewardedVideoAdOpened);
    mediation.Queue(K::RewardedVideoAdStarted);
    Frames(1);
    for (const Step& s : GetParam().steps) {
      // A step of 0 queues its event without running a frame, so it reaches the controller
      // together with the previous one.
      if (s.after > 0) Seconds(s.after);
      mediation.Queue(s.kind);
    }
    // Outlasts the wait for a late reward, so a delivery of false, or a wrong second one, has
    // happened before the checks.
    Seconds(2);
  }
};

TEST_P(RewardEventOrder, DeliversOnceToThePendingCallback) {
  ShowAndPlay(true);
  EXPECT_EQ(outcomes, GetParam().outcomes);
  EXPECT_EQ(Coins(), 0) << "nothing reached the default reward";
}

// A row without outcomes must pay nothing, so the list is tested for empty before its first
// element is read. Comparing with exactly 100 also catches a double payment, which would give 200.
TEST_P(RewardEventOrder, DeliversOnceToTheDefaultRewardWhenNoCallbackIsPending) {
  ShowAndPlay(false);
  const auto& expected = GetParam().outcomes;
  const bool paid = !expected.empty() && expected.front();
  EXPECT_EQ(Coins(), paid ? 100 : 0);
}

// The closed-first rows lie on both sides of the wait: a reward 0.3 s after the close still gives
// true, one after 0.8 s finds false already delivered and changes nothing. The repeated events
// must not cause a second delivery.
INSTANTIATE_TEST_SUITE_P(
    Table, RewardEventOrder,
    ::testing::Values(
        OrderCase{"RewardedThenClosed", {{0.5, K::RewardedVideoAdRewarded}, {0.1, K::RewardedVideoAdClosed}}, {true}},
        OrderCase{"BothInOneFrameRewardFirst", {{0.5, K::RewardedVideoAdRewarded}, {0, K::RewardedVideoAdClosed}}, {true}},
        OrderCase{"BothInOneFrameCloseFirst", {{0.5, K::RewardedVideoAdClosed}, {0, K::RewardedVideoAdRewarded}}, {true}},
        OrderCase{"ClosedThenRewardedWithinTheWait",
                  {{0.5, K::RewardedVideoAdClosed}, {0.3, K::RewardedVideoAdRewarded}},
                  {true}},
        OrderCase{"ClosedThenRewardedTooLate",
                  {{0.5, K::RewardedVideoAdClosed}, {0.8, K::RewardedVideoAdRewarded}},
                  {false}},
        OrderCase{"RewardedTwice",
                  {{0.5, K::RewardedVideoAdRewarded}, {0, K::RewardedVideoAdRewarded}, {0.1, K::RewardedVideoAdClosed}},
                  {true}},
        OrderCase{"RewardedClosedRewardedAgain",
                  {{0.5, K::RewardedVideoAdRewarded}, {0.1, K::RewardedVideoAdClosed}, {0.1, K::RewardedVideoAdRewarded}},
                  {true}},
        OrderCase{"ClosedTwiceAfterTheReward",
                  {{0.5, K::RewardedVideoAdRewarded}, {0.1, K::RewardedVideoAdClosed}, {0.1, K::RewardedVideoAdClosed}},
                  {true}},
        OrderCase{"ClosedTwiceWithoutReward", {{0.5, K::RewardedVideoAdClosed}, {0.1, K::RewardedVideoAdClosed}}, {false}},
        OrderCase{"ClosedOnly", {{0.5, K::RewardedVideoAdClosed}}, {false}},
        OrderCase{"ShowFailed", {{0.1, K::RewardedVideoAdShowFailed}}, {}}),
    [](const auto& tp) { return std::string(tp.param.name); });

// Two different waits prove that the set value is used and not a fixed one. With 0.5 nothing may
// be heard at 0.4 s and false must be there at 0.6 s; with 1.5 the limits are 1.4 s and 1.6 s.
TEST_F(AdsRig, AClosedVideoWithoutRewardWaitsTheSetTimeOfRealTimeBeforeDeliveringFalse) {
  for (float wait : {0.5f, 1.5f}) {
    SCOPED_TRACE(wait);
    outcomes.clear();
    boot.controller->lateRewardWait = wait;
    // Both rounds share one fixture, so the networks are started in the first round only.
    if (!boot.controller->started()) StartNetworks();
    mediation.rewardedAvailable = true;
    RequestRewarded();
    // The wait is real time: a stopped game clock does not hold the delivery forever.
    Time::setTimeScale(0);
    mediation.Queue(K::RewardedVideoAdClosed);
    Seconds(wait - 0.1);
    EXPECT_TRUE(outcomes.empty());
    Seconds(0.2);
    EXPECT_EQ(outcomes, (std::vector<bool>{false}));
    Time::setTimeScale(1);
  }
}

// The failed show ends the request, and the reward and close that follow have no show to belong
// to. The default reward is armed with 100 coins, so accepting them would be visible in the
// balance even though the callback is gone.
TEST_F(AdsRig, ACloseAfterAFailedShowDeliversNothing) {
  boot.manager->VideoRewardType = AdManager::RewardType::Coins;
  boot.manager->VideoRewardCoins = 100;
  StartNetworks();
  mediation.rewardedAvailable = true;
  RequestRewarded();
  mediation.Queue(K::RewardedVideoAdShowFailed);
  Seconds(1);
  mediation.Queue(K::RewardedVideoAdRewarded);
  mediation.Queue(K::RewardedVideoAdClosed);
  Seconds(1);
  EXPECT_TRUE(outcomes.empty()) << "a close after a failed show belongs to no show of ours";
  EXPECT_EQ(Coins(), 0);
}

// The first video leaves a reward behind it. If that mark were not cleared when the replacement
// video starts, closing the replacement early would deliver true.
TEST_F(AdsRig, AMediationVideoShownForAFailedSecondNetworkAdStartsUnrewarded) {
  StartNetworks();
  mediation.rewardedAvailable = true;
  RequestRewarded();
  mediation.Queue(K::RewardedVideoAdRewarded);
  mediation.Queue(K::RewardedVideoAdClosed);
  Frames(3);
  ASSERT_EQ(outcomes, (std::vector<bool>{true}));

  // A second-network interstitial fails and hands over to a mediation video the player closes early.
  ambra.Queue(AmbraAdsEventKind::Ready, "video");
  Frames(1);
  // Set by hand because the interstitial call takes no callback, and the outcome of the
  // replacement video needs a receiver.
  boot.manager->RewardSuccessEvent = [this](bool rewarded) { outcomes.push_back(rewarded); };
  boot.controller->AllReady_ShowAmbraNormal();
  ambra.Queue(AmbraAdsEventKind::DidFinish, "video", ShowResult::Failed);
  Frames(1);
  ASSERT_EQ(mediation.Count("ShowRewardedVideo"), 2);
  mediation.Queue(K::RewardedVideoAdClosed);
  // The early close brings no reward, so false arrives only when the wait is over.
  Seconds(1);
  EXPECT_EQ(outcomes, (std::vector<bool>{true, false}));
}

struct SimCase {
  const char* name;
  pc::RewardOrder order;
  AdOutcome outcome;
  bool duplicateClose;
  std::vector<bool> outcomes;
};

// Here the simulated network produces the events itself from a profile, so the orders are tested
// together with loading, focus and closing.
class RewardOrderOnStandIn : public AdsSimRig, public ::testing::WithParamInterface<SimCase> {};

TEST_P(RewardOrderOnStandIn, EndsInOneDeliveryAfterTheAdGaveTheFocusBack) {
  const SimCase& c = GetParam();
  AdsProfile profile = QuickProfile();
  // The order and the duplicate close are part of the profile, which must be complete before
  // Launch takes it.
  profile.mediation.rewarded.rewardOrder = c.order;
  profile.mediation.rewarded.duplicateClose = c.duplicateClose;
  Launch(profile);
  boot.controller->Start_Init();
  sim->SetFill(AdNetwork::Mediation, AdPlacement::Rewarded, true);
  Seconds(0.5);
  ASSERT_TRUE(boot.controller->IsIronSourceRewardVideoAvailable());
  // Has to be set before the show, since it decides how the next ad ends.
  sim->SetNextOutcome(c.outcome);
  std::vector<bool> heard;
  boot.manager->ShowRewardVideoWithCallback([&](bool r) { heard.push_back(r); });
  Seconds(0.1);
  // A failed ad never comes on screen and so takes no focus; the check is left out for it.
  if (c.outcome != AdOutcome::Failed) {
    EXPECT_FALSE(engine.app().focused) << "the ad holds the focus";
  }
  // Covers the ad itself and the wait for a late reward, so the outcome is final when it is read.
  Seconds(4);
  EXPECT_TRUE(engine.app().focused);
  EXPECT_EQ(heard, c.outcomes);
}

// A finished ad whose reward event is missing gives false, just like a skipped one: the outcome
// follows the reward event and not the length watched. A failed ad gives no delivery.
INSTANTIATE_TEST_SUITE_P(
    Table, RewardOrderOnStandIn,
    ::testing::Values(SimCase{"BeforeClose", pc::RewardOrder::BeforeClose, AdOutcome::Finished, false, {true}},
                      SimCase{"AfterClose", pc::RewardOrder::AfterClose, AdOutcome::Finished, false, {true}},
                      SimCase{"Missing", pc::RewardOrder::Missing, AdOutcome::Finished, false, {false}},
                      SimCase{"Twice", pc::RewardOrder::Twice, AdOutcome::Finished, false, {true}},
                      SimCase{"ClosedTwice", pc::RewardOrder::BeforeClose, AdOutcome::Finished, true, {true}},
                      SimCase{"AfterCloseClosedTwice", pc::RewardOrder::AfterClose, AdOutcome::Finished, true, {true}},
                      SimCase{"Skipped", pc::RewardOrder::BeforeClose, AdOutcome::Skipped, false, {false}},
                      SimCase{"Failed", pc::RewardOrder::BeforeClose, AdOutcome::Failed, false, {}}),
    [](const auto& tp) { return std::string(tp.param.name); });

}  // namespace
}  // namespace pc::adsgame
