// Coin rewards: the payment every reward goes through, the default video
// reward, the delayed payment and the coins-added pop-up.

#include <string>
#include <vector>

#include "AdsRig.h"
#include "platform/engine/Prefab.h"
#include "platform/engine/SceneManager.h"

namespace pc::adsgame {
namespace {

using Desc = AdManager::RewardDescType;
using Reward = AdManager::RewardType;
using Lines = std::vector<std::string>;

// Checks coin payments from the call to the balance, the toast and the pop-up. Direct payments
// come first, then those reached through a watched video, a delayed routine or the pop-up's own
// second video. The balance lives in the preferences under "InGameCoins", so tests set or read it
// there and compare the difference. Video outcomes arrive a frame or more after the event, and the
// pop-up's button and the delayed payment depend on time, so the order of waiting and checking
// matters.
struct CoinsCase {
  const char* name;
  int coins;
  Desc desc;
  Reward type;
  bool popUp;
  const char* thanks;  // the pop-up's description line when it opens
};

class AddCoins : public AdsRig, public ::testing::WithParamInterface<CoinsCase> {};

TEST_P(AddCoins, ToastsPaysAndOpensThePopUpWithItsLines) {
  const CoinsCase& c = GetParam();
  engine.prefs().SetIntValue("InGameCoins", 250);
  // A marker that shows whether the payment wrote the description line; the welcome gift
  // description must leave it standing.
  boot.coinsPopUp->Desc->text = "before";
  boot.callbacks->AddCoins(c.coins, c.desc, c.type);
  EXPECT_EQ(Toasts(), (Lines{std::to_string(c.coins) + " Coins added..!"}));
  EXPECT_EQ(Coins(), 250 + c.coins);
  EXPECT_EQ(boot.coinsPopUp->isOpen(), c.popUp);
  if (c.popUp) {
    EXPECT_EQ(boot.coinsPopUp->Desc->text, c.thanks);
    EXPECT_EQ(boot.coinsPopUp->RewardDesc->text, "Your reward " + std::to_string(c.coins) + " Coins");
  }
}

// The reward type decides whether the pop-up opens, and the description decides its thanks line.
// The welcome gift appears as both: as a description with type Coins it opens the pop-up, as a
// type it does not.
INSTANTIATE_TEST_SUITE_P(
    Table, AddCoins,
    ::testing::Values(CoinsCase{"Rating", 100, Desc::Rating, Reward::Coins, true, "Thank you for Rating!"},
                      CoinsCase{"Sharing", 50, Desc::Sharing, Reward::Coins, true, "Thank you for Sharing!"},
                      CoinsCase{"WatchVideo", 300, Desc::WatchVideo, Reward::Coins, true, "Thank you for Watching!"},
                      CoinsCase{"Notification", 20, Desc::Notification, Reward::Coins, true, ""},
                      CoinsCase{"Other", 20, Desc::Other, Reward::DoubleCoins, true, ""},
                      CoinsCase{"WelcomeGiftDescKeepsTheLine", 20, Desc::WelcomeGift, Reward::Coins, true, "before"},
                      CoinsCase{"WelcomeGiftNoPopUp", 500, Desc::WelcomeGift, Reward::WelcomeGift, false, ""},
                      CoinsCase{"WatchAgainNoPopUp", 200, Desc::WatchVideo, Reward::WatchVideoAgain, false, ""}),
    [](const auto& tp) { return std::string(tp.param.name); });

// The plain sum would be 2147484000, which is 353 more than a 32-bit int can hold, so the total
// has to be limited before it overflows.
TEST_F(AdsRig, ALargeRewardStopsTheTotalAtTheLargestCountInsteadOfWrappingRound) {
  engine.prefs().SetIntValue("InGameCoins", 2147483000);
  boot.callbacks->AddCoins(1000, Desc::Other, Reward::Coins);
  EXPECT_EQ(Coins(), 2147483647);
}

// No callback is pending, so the outcome goes to the default reward. It needs both conditions,
// type Coins and a watched video; the other types pay nothing even when watched.
TEST_F(AdsRig, TheDefaultVideoRewardPaysOnlyForCoinsAndOnlyWhenWatched) {
  AdManager& m = *boot.manager;
  m.VideoRewardCoins = 150;
  struct Case {
    Reward type;
    bool rewarded;
    int paid;
  };
  const std::vector<Case> cases{{Reward::Coins, true, 150},       {Reward::Coins, false, 0},
                                {Reward::Resume, true, 0},        {Reward::DoubleCoins, true, 0},
                                {Reward::WelcomeGift, true, 0},   {Reward::WatchVideoAgain, true, 0}};
  for (const Case& c : cases) {
    engine.prefs().SetIntValue("InGameCoins", 0);
    // The first row opens the pop-up, so it is closed again for the isOpen check of the rows after
    // it.
    boot.coinsPopUp->Close();
    m.VideoRewardType = c.type;
    m.VideoWatchedSuccessfully(c.rewarded);
    // The outcome is delivered a frame after the event, not inside the call.
    Frames(2);
    EXPECT_EQ(Coins(), c.paid) << static_cast<int>(c.type) << " " << c.rewarded;
    EXPECT_EQ(boot.coinsPopUp->isOpen(), c.paid > 0);
    if (c.paid) {
      EXPECT_EQ(boot.coinsPopUp->Desc->text, "Thank you for Watching!");
    }
  }
}

// The routine runs on the manager, and loading a scene must not end it. Of its 2 s, one passes
// before the load, none while the clock is stopped, and the rest after it: at 1.9 s the balance is
// still 10, at 2.1 s it is 10 + 40 = 50.
TEST_F(AdsRig, AddCoinsWithDelayPaysAfterItsGameTimeEvenWhenTheSceneChanges) {
  engine.prefs().SetIntValue("InGameCoins", 10);
  boot.manager->StartRoutine(boot.manager->AddCoinsWithDelay(2, 40, Desc::Sharing));
  Seconds(1);
  engine.LoadScene("MainMenu");
  Time::setTimeScale(0);
  Seconds(5);
  EXPECT_EQ(Coins(), 10) << "the stopped game clock holds the payment";
  Time::setTimeScale(1);
  Seconds(0.9);
  EXPECT_EQ(Coins(), 10);
  Seconds(0.2);
  EXPECT_EQ(Coins(), 50);
  EXPECT_EQ(boot.coinsPopUp->Desc->text, "Thank you for Sharing!");
  EXPECT_EQ(Toasts(), (Lines{"40 Coins added..!"}));
}

// The lock is tested from both sides: a tap at 2.4 s does nothing, one at 2.6 s closes the pop-up.
TEST_F(AdsRig, TheCloseButtonCannotBeTappedInTheFirstTwoAndAHalfSeconds) {
  boot.callbacks->AddCoins(100, Desc::Rating, Reward::Coins);
  GameObject& close = *boot.coinsPopUp->CloseBtn;
  Seconds(2.4);
  EXPECT_NE(Tap(close), TapResult::Pressed);
  EXPECT_TRUE(boot.coinsPopUp->isOpen());
  Seconds(0.2);
  EXPECT_EQ(Tap(close), TapResult::Pressed);
  EXPECT_FALSE(boot.coinsPopUp->isOpen());

  // The panel slides in from above and the button grows in after its delay.
  boot.callbacks->AddCoins(100, Desc::Rating, Reward::Coins);
  EXPECT_FLOAT_EQ(boot.coinsPopUp->PopUp->transform().localPosition().y, 1000);
  Seconds(1);
  EXPECT_NEAR(boot.coinsPopUp->PopUp->transform().localPosition().y, 0, 1e-3);
  // After 1 s the panel has arrived but the button still has no size; by 3.1 s it has grown to
  // full scale.
  EXPECT_FLOAT_EQ(close.transform().localScale().x, 0);
  Seconds(2.1);
  EXPECT_FLOAT_EQ(close.transform().localScale().x, 1);
  boot.coinsPopUp->Close();

  // Opening again hides the button again for its own 2.5 s.
  boot.callbacks->AddCoins(100, Desc::Rating, Reward::Coins);
  // If the lock ran only once, the button would accept this tap 1 s after the reopening.
  Seconds(1);
  EXPECT_NE(Tap(close), TapResult::Pressed);
}

// The second video has its own callback, so the default video reward must not pay on top of it.
// The exact balance, before + 75, shows one payment, while three of the four toasts belong to it;
// the first is from the rating reward.
TEST_F(AdsRig, WatchingAnotherVideoPaysOnceWithThreeToastsAndClosesThePopUp) {
  boot.manager->RewardToWatchAnotherVideo = 75;
  StartNetworks();
  boot.callbacks->AddCoins(100, Desc::Rating, Reward::Coins);
  const int before = Coins();
  mediation.rewardedAvailable = true;
  boot.coinsPopUp->WatchVideoClick();
  mediation.Queue(MediationEventKind::RewardedVideoAdRewarded);
  mediation.Queue(MediationEventKind::RewardedVideoAdClosed);
  Frames(3);
  EXPECT_EQ(Coins(), before + 75);
  EXPECT_EQ(Toasts(), (Lines{"100 Coins added..!", "75 Coins added..!", "75 coins added successfully",
                             "75 Coins added successfully"}));
  EXPECT_FALSE(boot.coinsPopUp->isOpen());
}

TEST_F(AdsRig, AnUnwatchedSecondVideoLeavesThePopUpOpenAndPaysNothing) {
  StartNetworks();
  boot.callbacks->AddCoins(100, Desc::Rating, Reward::Coins);
  const int before = Coins();
  mediation.rewardedAvailable = true;
  boot.coinsPopUp->WatchVideoClick();
  mediation.Queue(MediationEventKind::RewardedVideoAdClosed);
  // Without a reward the outcome false comes only after the wait for a late one, so the check has
  // to let that time pass.
  Seconds(1);
  EXPECT_EQ(Coins(), before);
  EXPECT_TRUE(boot.coinsPopUp->isOpen());
}

// The controller and the pop-up are reached through their static instances after the load, as game
// code in a new scene would do. The payment then proves that they still work together, and the
// path shows that the pop-up lives under DontDestroyOnLoad.
TEST_F(AdsRig, ThePopUpIsHiddenOnCreationAndSurvivesSceneChanges) {
  EXPECT_FALSE(boot.coinsPopUp->isOpen());
  engine.LoadScene("MainMenu");
  Frames(2);
  ASSERT_TRUE(CoinsAddedPopUp::instance);
  ASSERT_TRUE(CallbacksController::instance);
  CallbacksController::instance->AddCoins(5, Desc::Other, Reward::Coins);
  EXPECT_TRUE(CoinsAddedPopUp::instance->isOpen());
  EXPECT_NE(engine.FindPath("DontDestroyOnLoad/CoinsAddedPopUp/Page/PopUp/CloseBtn"), nullptr);
}

}  // namespace
}  // namespace pc::adsgame
