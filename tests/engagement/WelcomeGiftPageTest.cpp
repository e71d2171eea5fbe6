// The welcome page's new-car offer: the close control after 2 s, claiming
// starts the video and the level load at once, declining or replacing the
// offer hands the level page back, and a level page that has gone is skipped.
#include "engagement/WelcomeGiftPage.h"

#include "ads/AdManager.h"
#include "engagement/EngagementGame.h"
#include "engagement/OutsideLinks.h"
#include "foundation/PrefKeys.h"
#include "support/ScriptedAds.h"

namespace pc {
namespace {

// Has no members: the offer is only handed a pointer to it, and its object belongs to the current
// scene, so a scene load can take it away.
struct LevelPage : Behaviour {};

class WelcomeGiftPageTest : public testing::EngagementGame {
 protected:
  // The base set-up must run first, because the page instance is read right after it.
  void SetUp() override {
    EngagementGame::SetUp();
    page = WelcomeGiftPage::instance.get();
    ASSERT_NE(page, nullptr);
    page->CloseNow();  // the first launch's gift
    levelPage = GameObject::Create("LevelPage")->AddComponent<LevelPage>();
  }
  // Both callbacks only count, so a test can tell a claim (loads) from a decline (declines); the
  // result says whether the offer opened.
  bool OpenOffer() {
    return page->Open_UnlockNewCar(levelPage, [this] { ++loads; }, [this] { ++declines; });
  }
  WelcomeGiftPage* page = nullptr;
  LevelPage* levelPage = nullptr;
  int loads = 0;
  int declines = 0;
};

TEST_F(WelcomeGiftPageTest, ClaimingTheNewCarStartsTheVideoAndTheLoadAtOnce) {
  testing::RewardedVideoAtHand ads;
  PrefKeys::CurrentLevel.Set(4);
  ASSERT_TRUE(OpenOffer());
  EXPECT_EQ(page->ClaimButtonTxt->text, "Watch Video");
  EXPECT_FALSE(page->closeButton->activeSelf());
  Seconds(2.1);
  EXPECT_TRUE(page->closeButton->activeSelf());
  page->claimBtnClick();
  EXPECT_FALSE(page->isOpen());
  EXPECT_EQ(loads, 1);
  // The test then calls this event itself with true, as a video that was watched to the end, and
  // only then is the car selected.
  ASSERT_TRUE(AdManager::instance->RewardSuccessEvent) << "the video's callback waits for its outcome";
  AdManager::instance->RewardSuccessEvent(true);
  EXPECT_EQ(PrefKeys::SelectedCar.Get(), 3) << "level 4 asks for the fourth car, index 3";
  page->CloseNow();
  EXPECT_EQ(declines, 0) << "a claimed offer is not declined afterwards";
}

TEST_F(WelcomeGiftPageTest, EachLevelAsksForTheCarOfItsNumberUpToTheLastShippedCar) {
  ASSERT_EQ(ShippedContent::CarCount(), 6) << "content/cars/ ships six cars";
  // Level n gives index n - 1, held between 0 and 5: level 6 gives 5, level 7 would give 6 and is
  // held at 5, and level 0 gives 0.
  const int expected[][2] = {{1, 0}, {2, 1}, {6, 5}, {7, 5}, {10, 5}, {0, 0}};
  for (const auto& e : expected) EXPECT_EQ(WelcomeGiftPage::CarForLevel(e[0]), e[1]) << "level " << e[0];
}

TEST_F(WelcomeGiftPageTest, DecliningOrReplacingTheOfferHandsTheLevelPageBackOnce) {
  OpenOffer();
  page->CloseNow();
  // The second close finds no open offer, so the count stays at 1.
  page->CloseNow();
  EXPECT_EQ(declines, 1);
  OpenOffer();
  // Opening the booster over the new-car offer declines that offer, so the claim below belongs to
  // the booster and must not start the level load.
  page->Open_Booster();
  EXPECT_EQ(declines, 2);
  page->claimBtnClick();
  EXPECT_EQ(loads, 0);

  OpenOffer();
  // The load destroys the level page while the offer is still open; the claim must close the offer
  // without running its load callback.
  ASSERT_TRUE(LoadScene("PushController"));
  page->claimBtnClick();
  EXPECT_FALSE(page->isOpen());
  EXPECT_EQ(loads, 0);
}

TEST_F(WelcomeGiftPageTest, AnOfferWithoutItsPageIsRefused) {
  // With no page object to show, opening has to return false instead of reporting an offer the
  // player cannot see.
  page->Page = nullptr;
  EXPECT_FALSE(OpenOffer());
}

TEST_F(WelcomeGiftPageTest, TheBoosterOfferPaysNothingItself) {
  const int coins = PrefKeys::InGameCoins.Get();
  page->Open_Booster();
  EXPECT_EQ(page->ClaimButtonTxt->text, "Get Booster");
  EXPECT_EQ(page->Desc->text, "Watch Video And Get Free Booster Now..!");
  page->claimBtnClick();
  EXPECT_EQ(PrefKeys::InGameCoins.Get(), coins);
}

}  // namespace
}  // namespace pc
