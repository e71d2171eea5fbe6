// The level page of the main menu: locks from the saved count and the
// shipped content, the level start, and the new-car offer.
#include <gtest/gtest.h>

#include <functional>

#include "MenuTestSupport.h"
#include "ads/AdManager.h"
#include "engagement/WelcomeGiftPage.h"
#include "foundation/PrefKeys.h"
#include "menus/Level_selection_UI.h"
#include "menus/UI_manager.h"
#include "scenes/LevelTable.h"
#include "services/AwaitedFields.h"
#include "services/Firebase_Manager_kx.h"
#include "support/ScriptedAds.h"

using namespace pc;
using namespace pc::testing;

namespace {

const std::string kLevels = "Canvas/LevelSelection/Levels/Level";

struct LevelPage : ::testing::Test {
  void TearDown() override {
    // The switch is static, so it is put back even when a test stops early; otherwise later level
    // taps would meet the offer.
    Firebase_Manager_kx::needUpgradeCarWatch = false;
  }
  // Returns one flag per level button, with level 1 at index 0. On the way it checks that child 1,
  // the lock picture, shows exactly when the button cannot be pressed.
  static std::vector<bool> Open(MenuLaunch& m, int count) {
    std::vector<bool> open;
    for (int n = 1; n <= count; ++n) {
      GameObject& b = m.At(kLevels + std::to_string(n));
      const bool interactable = b.GetComponent<Button>()->interactable;
      EXPECT_NE(interactable, b.transform().GetChild(1)->gameObject()->activeSelf()) << "level " << n;
      open.push_back(interactable);
    }
    return open;
  }
};

TEST_F(LevelPage, LocksFollowTheSavedCountAndAreRefreshedEachTimeThePageShows) {
  MenuLaunch m;
  UI_manager& ui = *UI_manager::_instance;
  const int shipped = LevelTable::CountFiles(std::filesystem::path(PC_SOURCE_DIR) / "content");
  // The page has at least ten buttons, so with fewer shipped levels some buttons have no level
  // behind them.
  const int buttons = std::max(10, shipped);
  ui.openLevelSelection();
  m.Seconds(0.1);
  EXPECT_EQ(PrefKeys::TotalUnlockedLevels.Get(), 1);
  std::vector<bool> fresh(buttons, false);
  fresh[0] = true;
  EXPECT_EQ(Open(m, buttons), fresh);

  // Opened while the page is away: open when it shows again.
  PrefKeys::TotalUnlockedLevels.Set(3);
  ui.LevelSelection_back();
  ui.openLevelSelection();
  std::vector<bool> three(buttons, false);
  for (int i = 0; i < 3; ++i) three[i] = true;
  EXPECT_EQ(Open(m, buttons), three);

  // A saved count above the number of buttons must neither run past the list nor open a level that
  // has no content.
  PrefKeys::TotalUnlockedLevels.Set(buttons + 5);
  ui.LevelSelection_back();
  ui.openLevelSelection();
  std::vector<bool> all(buttons);
  for (int i = 0; i < buttons; ++i) all[i] = i < shipped;  // a level not shipped stays locked
  EXPECT_EQ(Open(m, buttons), all);
}

// The second tap arrives while level 3 is already on its way. It must neither replace the stored
// level nor start another load.
TEST_F(LevelPage, ALevelButtonStoresTheLevelAndLoadsItOnceWhateverTheTaps) {
  MenuLaunch m({}, [] { PrefKeys::TotalUnlockedLevels.Set(5); });
  UI_manager::_instance->openLevelSelection();
  m.Seconds(0.1);
  m.TapAt(kLevels + "3");
  m.TapAt(kLevels + "4");
  EXPECT_EQ(Level_selection_UI::SelectedLevelTemp, 3);
  EXPECT_EQ(PrefKeys::CurrentLevel.Get(), 3);
  EXPECT_TRUE(m.Active("Canvas/LevelSelection/FakeLoading"));
  m.Seconds(1);
  EXPECT_EQ(m.engine->activeScene().name, "Zantorel");
  EXPECT_EQ(m.Loads("Zantorel"), 1);
}

// Car c is the player's car number c + 1, compared with the level's number;
// the last shipped car (index 5) is fit for every level after it.
TEST_F(LevelPage, WithTheRemoteSwitchOnOnlyACarNumberedBelowTheLevelMeetsTheOffer) {
  struct Case {
    int car, level;
    bool offer;
  };
  // Car 0 is number 1, so level 1 brings no offer and level 2 does. Car 2 is number 3, which is
  // not below level 3. Car 4 is number 5 and meets the offer at level 10, while car 5 skips it
  // although 6 is below 10.
  for (Case c : {Case{0, 1, false}, Case{0, 2, true}, Case{1, 3, true}, Case{2, 3, false}, Case{4, 10, true},
                 Case{5, 10, false}}) {
    MenuLaunch m({}, [c] {
      PrefKeys::TotalUnlockedLevels.Set(10);
      PrefKeys::SelectedCar.Set(c.car);
    });
    Firebase_Manager_kx::needUpgradeCarWatch = true;
    WelcomeGiftPage::instance->CloseNow();  // the first launch's gift
    UI_manager::_instance->openLevelSelection();
    m.Seconds(0.1);
    m.TapAt(kLevels + std::to_string(c.level));
    // Without an offer the level has loaded by now; with one, the menu must still be there.
    m.Seconds(0.6);
    const std::string at = "car " + std::to_string(c.car) + ", level " + std::to_string(c.level);
    EXPECT_EQ(WelcomeGiftPage::instance->isOpen(), c.offer) << at;
    EXPECT_EQ(m.engine->activeScene().name, c.offer ? "MainMenu" : "Zantorel") << at;
  }
}

TEST_F(LevelPage, ClaimingTheOfferLoadsTheLevelAndAWatchedVideoStoresTheCarThatLevelAsksFor) {
  struct Case {
    int level;
    bool watched;
    int car;  // "Selected_Car" after the video
  };
  // Past the last shipped car the video gives the last one.
  for (Case c : {Case{3, true, 2}, Case{8, true, 5}, Case{3, false, 0}}) {
    MenuLaunch m({}, [] { PrefKeys::TotalUnlockedLevels.Set(10); });
    RewardedVideoAtHand ads;
    Firebase_Manager_kx::needUpgradeCarWatch = true;
    UI_manager::_instance->openLevelSelection();
    m.Seconds(0.1);
    m.TapAt(kLevels + std::to_string(c.level));
    const std::string at = "level " + std::to_string(c.level);
    ASSERT_TRUE(WelcomeGiftPage::instance->isOpen()) << at;
    m.Seconds(0.5);
    EXPECT_EQ(m.engine->activeScene().name, "MainMenu") << at << ": no load until the offer asks for it";
    m.TapAt("DontDestroyOnLoad/PopUpCanvas/WelcomeGiftPage/Page/PopUp/ClaimButton");
    ASSERT_TRUE(AdManager::instance->RewardSuccessEvent) << at << ": claiming asks for the video";
    // The test answers in place of the ad. The car is stored inside this call, before another
    // frame runs.
    AdManager::instance->RewardSuccessEvent(c.watched);
    EXPECT_EQ(PrefKeys::SelectedCar.Get(), c.car) << at;
    m.Seconds(0.4);
    EXPECT_EQ(m.engine->activeScene().name, "MainMenu") << at;
    // The load comes between 0.4 s and 0.7 s after the video's answer, and is the same for a
    // watched and an unwatched one.
    m.Seconds(0.3);
    EXPECT_EQ(m.engine->activeScene().name, "Zantorel") << at << ": the level loads whatever the video did";
  }
}

// Each way out of a level or car choice that loads no scene gives the page
// back: a level tapped afterwards loads.
TEST_F(LevelPage, EveryPathThatEndsWithoutALoadLeavesTheLevelsOpen) {
  const std::string gift = "DontDestroyOnLoad/PopUpCanvas/WelcomeGiftPage/Page/PopUp/";
  const std::string car = "Canvas/CarSelection/";
  auto levels = [](MenuLaunch& m) {
    UI_manager::_instance->openLevelSelection();
    m.Seconds(0.1);
  };
  // A named way through the menu that must end without a load. An ASSERT that fails inside walk
  // returns from walk alone, so the checks after it still run.
  struct Path {
    const char* name;
    std::function<void(MenuLaunch&)> walk;
  };
  const Path paths[] = {
      {"closing the new-car offer",
       [&](MenuLaunch& m) {
         levels(m);
         m.TapAt(kLevels + "2");
         ASSERT_TRUE(WelcomeGiftPage::instance->isOpen());
         m.Seconds(2.1);
         ASSERT_EQ(m.TapAt(gift + "CloseButton"), TapResult::Pressed);
         EXPECT_FALSE(m.Active("Canvas/LevelSelection/FakeLoading"));
       }},
      {"the new-car offer replaced by another opening of its page",
       [&](MenuLaunch& m) {
         levels(m);
         m.TapAt(kLevels + "2");
         // The page now shows the booster, so the claim that follows must not start the level that
         // the replaced offer was holding.
         WelcomeGiftPage::instance->Open_Booster();
         m.TapAt(gift + "ClaimButton");
       }},
      {"a choice refused for a locked car tapped while it was on its way",
       [&](MenuLaunch& m) {
         PrefKeys::InGameCoins.Set(5000);
         m.TapAt(car + "MiniCars/Car1");
         ASSERT_EQ(m.TapAt(car + "BuyButton"), TapResult::Pressed);
         // The purchase of car 1 is already under way when car 3 comes into view. The log naming
         // car 3 shows that the choice looks at the car viewed when it falls due, not at the one
         // that was bought.
         m.TapAt(car + "MiniCars/Car3");
         m.Seconds(0.6);
         EXPECT_TRUE(Log::Contains("car 3 is not owned"));
         EXPECT_FALSE(m.Active(car + "Purchased"));
       }},
      {"a garage video for a car that was not watched",
       [&](MenuLaunch& m) {
         m.TapAt(car + "UnlockByVideoButton");
         // Emptied so that the callback asserted below must come from the buy tap.
         AdManager::instance->RewardSuccessEvent = nullptr;
         m.TapAt(car + "BuyButton");  // the offer shown: buy asks for the video
         ASSERT_TRUE(AdManager::instance->RewardSuccessEvent);
         AdManager::instance->RewardSuccessEvent(false);
         m.Seconds(2.1);
         m.TapAt(car + "CloseButton");
       }},
  };
  // Each path gets a fresh launch, so a page left blocked by one cannot affect the next. Two
  // unlocked levels are enough: level 2 brings up the offer for the starter car.
  for (const Path& p : paths) {
    SCOPED_TRACE(p.name);
    MenuLaunch m({}, [] { PrefKeys::TotalUnlockedLevels.Set(2); });
    RewardedVideoAtHand ads;
    Firebase_Manager_kx::needUpgradeCarWatch = true;
    WelcomeGiftPage::instance->CloseNow();  // the first launch's gift
    p.walk(m);
    m.Seconds(0.5);
    ASSERT_EQ(m.engine->activeScene().name, "MainMenu");
    levels(m);
    // Level 1 is used because no car is numbered below it, so the offer cannot step in and the
    // load depends on the page alone.
    ASSERT_EQ(m.TapAt(kLevels + "1"), TapResult::Pressed);
    m.Seconds(0.6);
    EXPECT_EQ(m.engine->activeScene().name, "Zantorel");
  }
}

// The lock picture is child 1 of the button. With it gone, the refresh has to log the button's
// name and carry on to set the button itself, instead of stopping at the missing child.
TEST_F(LevelPage, AButtonWithoutItsLockPictureIsReportedAndStillOpens) {
  MenuLaunch m;
  UI_manager::_instance->openLevelSelection();
  m.Seconds(0.1);
  GameObject& first = m.At(kLevels + "1");
  Destroy(first.transform().GetChild(1)->gameObject());
  // Gives the destroyed picture time to leave the button before the refresh looks for it.
  m.Seconds(0.1);
  Log::Clear();
  Level_selection_UI::max->RefreshLocks();
  EXPECT_TRUE(Log::Contains("level button Level1 has no lock picture"));
  EXPECT_TRUE(first.GetComponent<Button>()->interactable);
}

}  // namespace
