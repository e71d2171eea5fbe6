// The daily spin's wheel: the weights decide the segment of a draw, the
// content file is checked, and the car's segment unlocks the first car not
// owned (coins once every car is owned), each prize paid once.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "engagement/EngagementGame.h"
#include "engagement/SpinWheel.h"
#include "foundation/PrefKeys.h"
#include "menus/UI_manager.h"
#include "platform/engine/Log.h"
#include "platform/engine/PrefsStore.h"
#include "support/TempDir.h"

namespace pc {
namespace {

TEST(SpinPrizesTest, TheWeightsDecideTheSegmentOfADraw) {
  SpinPrizes p;
  p.coins = {100, 500, 0};
  p.weights = {3, 1, 0};
  ASSERT_EQ(p.totalWeight(), 4);
  const std::pair<int, int> cases[] = {{0, 0}, {2, 0}, {3, 1}};
  for (const auto& [draw, segment] : cases) EXPECT_EQ(p.SegmentOf(draw), segment) << "draw " << draw;

  const SpinPrizes shipped = SpinPrizes::Load(std::filesystem::path(PC_SOURCE_DIR) / "content");
  EXPECT_EQ(shipped.segments(), 8);
  ASSERT_GE(shipped.carSegment, 0);
  // The car is the rare prize.
  const int car = shipped.weights[static_cast<size_t>(shipped.carSegment)];
  for (int i = 0; i < shipped.segments(); ++i) {
    if (i != shipped.carSegment) {
      EXPECT_GT(shipped.weights[static_cast<size_t>(i)], car) << "segment " << i;
    }
  }
}

TEST(SpinPrizesTest, AWheelFileThatIsWrongIsRefusedForTheBuiltInOne) {
  const char* files[] = {
      R"({"segments": 3, "coins": [1, 2], "weights": [1, 1, 1]})",
      R"({"segments": 2, "coins": [1, 2], "weights": [0, 0]})",
      R"({"segments": 2, "coins": [1, -2], "weights": [1, 1]})",
      R"({"segments": 2, "coins": [1, 2], "weights": [1, 1], "carSegment": 2, "carFallbackCoins": 10})",
      "not json",
  };
  for (const char* text : files) {
    SCOPED_TRACE(text);
    pc::testing::TempDir dir{"pc-spin"};
    std::filesystem::create_directories(dir.path() / "spin");
    std::ofstream(dir.path() / "spin" / "wheel.json") << text;
    Log::Clear();
    const SpinPrizes p = SpinPrizes::Load(dir.path());
    EXPECT_EQ(p.coins, SpinPrizes::Default().coins);
    EXPECT_TRUE(Log::Contains("the built-in wheel turns instead"));
  }
}

class SpinWheelTest : public testing::EngagementGame {
 protected:
  SpinWheel& Wheel() { return *At("Canvas/SpinWheel")->GetComponent<SpinWheel>(); }
  // A wheel whose every draw lands on the car.
  void OnlyTheCar() {
    SpinWheel& w = Wheel();
    for (size_t i = 0; i < w.prizes.weights.size(); ++i) {
      w.prizes.weights[i] = static_cast<int>(i) == w.prizes.carSegment ? 1 : 0;
    }
  }
};

TEST_F(SpinWheelTest, TheCarsSegmentUnlocksTheFirstCarNotOwnedThenPaysCoins) {
  OnlyTheCar();
  CarOwnedKey::Mark(1);
  const int coins = PrefKeys::InGameCoins.Get();
  Wheel().Spin();
  EXPECT_TRUE(Wheel().spinning());
  EXPECT_FALSE(CarOwnedKey::Has(2)) << "paid before the wheel stopped";
  Seconds(SpinWheel::kSpinSeconds + 0.5);
  EXPECT_FALSE(Wheel().spinning());
  EXPECT_TRUE(CarOwnedKey::Has(2));
  EXPECT_FALSE(CarOwnedKey::Has(3));
  EXPECT_EQ(PrefKeys::InGameCoins.Get(), coins);
  EXPECT_FALSE(PrefKeys::SpinPrize.Has());
  // The wheel stands with the car's segment under the pointer.
  const float segment = 360.0f / static_cast<float>(Wheel().prizes.segments());
  const float under = std::fmod(720.0f - std::fmod(Wheel().angle(), 360.0f), 360.0f);
  EXPECT_EQ(static_cast<int>(under / segment), Wheel().prizes.carSegment);

  // Every car owned: the car's segment pays its coins instead.
  for (int i = 1; i < static_cast<int>(UI_manager::_instance->cars.size()); ++i) CarOwnedKey::Mark(i);
  Wheel().Close();
  Wheel().Spin();
  Seconds(SpinWheel::kSpinSeconds + 0.5);
  EXPECT_EQ(PrefKeys::InGameCoins.Get(), coins + Wheel().prizes.carFallbackCoins);
  EXPECT_EQ(Count("spin", "stage", "paid"), 2);
}

TEST_F(SpinWheelTest, ASecondSpinWhileTheWheelTurnsDrawsNothing) {
  Wheel().Spin();
  Wheel().Spin();
  Seconds(1);
  Wheel().Spin();
  EXPECT_EQ(Count("spin", "stage", "drawn"), 1);
  Seconds(SpinWheel::kSpinSeconds);
  EXPECT_EQ(Count("spin", "stage", "paid"), 1);
}

}  // namespace
}  // namespace pc
