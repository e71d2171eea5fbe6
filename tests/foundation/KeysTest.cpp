// The saved keys: names, what a fresh install reads, and the per-launch settings.
#include <gtest/gtest.h>

#include <climits>
#include <optional>

#include "FoundationTestSupport.h"
#include "foundation/GameEnum.h"
#include "foundation/PoliceCar_Gameconfigs.h"
#include "foundation/PrefKeys.h"

using namespace pc;
using namespace pc::testing;

namespace {

// Checks each saved key twice, through its typed wrapper and by raw name through PrefsStore, so a
// wrapper that writes under a wrong name is caught. The names are what existing saves are stored
// under; a changed one would make an old save read like a fresh install. Tests that read or write
// keys first build a bare Engine, which holds the store the keys work on and starts out empty. The
// config test launches the whole game instead, since it is the launch that resets those values.
TEST(SavedKeys, SharedNamesAreTheStoredKeys) {
  EXPECT_EQ(GameEnum::selectedCar, "Selected_Car");
  EXPECT_EQ(GameEnum::SelectedLevel, "CurrentLevel");
  EXPECT_EQ(GameEnum::TotalUnlockedLevels, "TotalUnlockedLevels");
  EXPECT_EQ(GameEnum::QualityKey, "QualityNew");
  EXPECT_EQ(GameEnum::InGameCoins, "InGameCoins");
}

TEST(SavedKeys, AFreshInstallReadsTheDocumentedDefaults) {
  Engine engine;
  struct IntRow {
    const IntPrefKey& key;
    const char* name;
    int fresh;
  };
  const IntRow ints[] = {
      {PrefKeys::SelectedCar, "Selected_Car", 0},  // the first level places car entry 0
      {PrefKeys::CurrentLevel, "CurrentLevel", 0},
      {PrefKeys::TotalUnlockedLevels, "TotalUnlockedLevels", 0},
      {PrefKeys::QualityNew, "QualityNew", 0},
      {PrefKeys::InGameCoins, "InGameCoins", 0},
      {PrefKeys::SecondLevel, "2ndLevel", 0},
      {PrefKeys::Flyboost, "flyboost", 100},
      {PrefKeys::BonusLevelNumber, "BonusLevelNumber", 1},
      {PrefKeys::EngineLevelNumber, "EngineLevelNumber", 1},
      {PrefKeys::BoostLevelNumber, "BoostLevelNumber", 1},
      {PrefKeys::AdCount, "AdCount", 0},
      {PrefKeys::Quality, "Quality", 4},
      {PrefKeys::EnableFullScreen, "EnableFullScreen", 0},
      {PrefKeys::SessionCount, "SessionCount", 0},
      {PrefKeys::ScocialBtnType, "ScocialBtnType", 0},
      {PrefKeys::GivenUnlockForNotfocused, "givenUnlockForNotfocused", 0},
  };
  for (const IntRow& r : ints) {
    EXPECT_EQ(r.key.name, r.name);
    // The key is absent and still gives a value: Quality, for example, reads 4 while Has is false.
    // A caller that must know whether something was saved has to ask Has.
    EXPECT_FALSE(r.key.Has()) << r.name;
    EXPECT_EQ(r.key.Get(), r.fresh) << r.name;
  }
  struct TextRow {
    const TextPrefKey& key;
    const char* name;
    const char* fresh;
  };
  const TextRow texts[] = {
      {PrefKeys::IsRated, "IsRated", "false"},
      {PrefKeys::IsFBShared, "IsFBShared", "false"},
      {PrefKeys::FacebookUsed, "FacebookUsed", "false"},
      {PrefKeys::YoutubeUsed, "YoutubeUsed", "false"},
      {PrefKeys::TwitterUsed, "TwitterUsed", "false"},
      {PrefKeys::InstagramUsed, "InstagramUsed", "false"},
      {PrefKeys::LastSpin, "LastSpin", "0"},
      {PrefKeys::NotificationTime, "NotificationTime", ""},
  };
  for (const TextRow& r : texts) {
    EXPECT_EQ(r.key.name, r.name);
    EXPECT_EQ(r.key.Get(), r.fresh) << r.name;
    // Neither "false" nor "0" nor the empty text counts as true.
    EXPECT_FALSE(r.key.IsTrue()) << r.name;
  }
  // Checked after all the reads above, since a Get that saved its default would make Has true from
  // then on.
  EXPECT_TRUE(engine.prefs().values().empty()) << "reading a default stores nothing";
}

TEST(SavedKeys, PresenceKeysStoreTheirWritersValue) {
  Engine engine;
  struct Row {
    const IntMarkKey& key;
    const char* name;
    // The value Mark writes. The keys are asked only whether they exist, but each has its own
    // number, so saves depend on it staying the same.
    int mark;
  };
  const Row rows[] = {
      {PrefKeys::JarWarningGiven, "jarwarninggiven", 11},
      {PrefKeys::AlreadyWentOnExitLink, "alreadywentonExitLink", 1},
      {PrefKeys::Qorvalund, "qorvalund", 1000},
      {PrefKeys::FirstTimePlayingGame, "firstTimePlayingGame", 100},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(r.key.name, r.name);
    EXPECT_FALSE(r.key.Has());
    r.key.Mark();
    EXPECT_TRUE(r.key.Has());
    // The fallback of -1 is no key's mark, so a value stored under another name shows up as a
    // mismatch.
    EXPECT_EQ(PrefsStore::GetInt(r.name, -1), r.mark) << r.name;
    r.key.Delete();
    EXPECT_FALSE(r.key.Has());
  }
  EXPECT_FALSE(PrefKeys::IsGotWelcomeGift.Has());
  PrefKeys::IsGotWelcomeGift.Mark();
  EXPECT_EQ(PrefsStore::GetString("IsGotWelcomeGift"), "true");

  // A car's key is just its index in decimal, so no other saved key may be named with a bare
  // number.
  EXPECT_EQ(CarOwnedKey::Name(7), "7");
  EXPECT_FALSE(CarOwnedKey::Has(7));
  CarOwnedKey::Mark(7);
  EXPECT_TRUE(CarOwnedKey::Has(7));
  // Owning car 7 says nothing about its neighbour.
  EXPECT_FALSE(CarOwnedKey::Has(6));
  EXPECT_EQ(PrefsStore::GetInt("7"), 45677);
}

TEST(SavedKeys, TypedKeysWriteWhatTheyRead) {
  Engine engine;
  PrefKeys::Flyboost.Set(130);
  EXPECT_EQ(PrefKeys::Flyboost.Get(), 130);
  EXPECT_EQ(PrefsStore::GetInt("flyboost"), 130);
  PrefKeys::IsRated.Set("true");
  EXPECT_TRUE(PrefKeys::IsRated.IsTrue());
  PrefKeys::IsRated.Delete();
  EXPECT_EQ(PrefKeys::IsRated.Get(), "false");
  // A key holding another type reads as the default, as the store's type rule says.
  PrefsStore::SetString("BonusLevelNumber", "3");
  // The text "3" is not parsed into a number, so the result is 1 and not 3.
  EXPECT_EQ(PrefKeys::BonusLevelNumber.Get(), 1);
}

TEST(SavedKeys, CountersSaturateInsteadOfWrappingRound) {
  Engine engine;
  struct Case {
    std::optional<int> stored;  // none: the key is missing
    int delta;
    int after;
  };
  // The sum has to be limited without first overflowing an int, which is undefined in C++: INT_MAX
  // - 5 plus 1000 stops at INT_MAX. The last row crosses zero to show that ordinary sums are left
  // alone: -10 + 25 = 15.
  const Case cases[] = {
      {std::nullopt, 1, 1},  // a fresh install counts its first launch
      {41, 1, 42},
      {INT_MAX, 1, INT_MAX},
      {INT_MAX - 5, 1000, INT_MAX},
      {INT_MIN, -1, INT_MIN},
      {-10, 25, 15},
  };
  for (const Case& c : cases) {
    // Removes what the row before left behind, so a row without a stored value really starts from
    // a missing key.
    PrefKeys::SessionCount.Delete();
    if (c.stored) PrefKeys::SessionCount.Set(*c.stored);
    // Add returns the new value as well as storing it; both are checked. A missing key is printed
    // as -1 in the message.
    EXPECT_EQ(PrefKeys::SessionCount.Add(c.delta), c.after) << c.stored.value_or(-1) << " + " << c.delta;
    EXPECT_EQ(PrefsStore::GetInt("SessionCount"), c.after);
  }
}

TEST(GameConfigs, EveryLaunchStartsFromTheInitialValues) {
  // These are statics and outlive any engine in the same process, so each is first set to
  // something other than its initial value. A field the launch forgot to reset would keep the odd
  // value and fail below.
  PoliceCar_Gameconfigs::myfixedDeltaTime = 0.05f;
  PoliceCar_Gameconfigs::mytargetFrameRate = 30;
  PoliceCar_Gameconfigs::requireSkidMarks = false;
  PoliceCar_Gameconfigs::FrameRateFor_LOW = 1;
  PoliceCar_Gameconfigs::FrameRateFor_MED = 2;
  PoliceCar_Gameconfigs::inGameWentCounter = 9;
  auto engine = LaunchGame();
  engine->Step();
  EXPECT_FLOAT_EQ(PoliceCar_Gameconfigs::myfixedDeltaTime, 0.02f);
  EXPECT_EQ(PoliceCar_Gameconfigs::mytargetFrameRate, 60);
  EXPECT_TRUE(PoliceCar_Gameconfigs::requireSkidMarks);
  EXPECT_EQ(PoliceCar_Gameconfigs::FrameRateFor_LOW, 20);
  EXPECT_EQ(PoliceCar_Gameconfigs::FrameRateFor_MED, 25);
  EXPECT_EQ(PoliceCar_Gameconfigs::inGameWentCounter, 0);

  // Values changed during a run stay for that run: loading other scenes keeps them
  // (the wheel effects are the level's quality checker's to set, so another value).
  PoliceCar_Gameconfigs::FrameRateFor_LOW = 12;
  ASSERT_TRUE(StepUntilScene(*engine, "MainMenu"));
  ASSERT_TRUE(LoadAndWait(*engine, "Zantorel"));
  EXPECT_EQ(PoliceCar_Gameconfigs::FrameRateFor_LOW, 12);
}

}  // namespace
