// The spin timer's text, floored, and a clock moved back.
#include "engagement/SpinReward.h"

#include "engagement/EngagementGame.h"
#include "platform/engine/WallClock.h"

namespace pc {
namespace {

TEST(SpinRewardFormat, FloorsTheSecondsLeft) {
  struct Case {
    double msLeft;
    const char* text;
  };
  // 18187000 ms is 18187 s, or 5 * 3600 + 3 * 60 + 7. Hours do not wrap at a day: 90061500 ms
  // floors to 90061 s, which is 25h 01m 01s. The trailing space is part of the text.
  const Case cases[] = {
      {86400000, "24h 00m 00s "},
      {86399999, "23h 59m 59s "},
      {86399001, "23h 59m 59s "},
      {18187000, "5h 03m 07s "},
      {59999, "0h 00m 59s "},
      {999, "0h 00m 00s "},
      {90061500, "25h 01m 01s "},
  };
  for (const Case& c : cases) EXPECT_EQ(SpinReward::FormatRemaining(c.msLeft), c.text) << c.msLeft;
}

class SpinRewardTest : public testing::EngagementGame {
 protected:
  // The source set by the test refers to a local variable, so it is removed before anything can
  // read the clock again.
  void TearDown() override { WallClock::SetSource(nullptr); }
};

TEST_F(SpinRewardTest, AClockMovedBackMakesTheWaitGrowInsteadOfWrapping) {
  int64_t now = WallClock::SystemTicks();
  WallClock::SetSource([&now] { return now; });
  auto* spin = At("Canvas/CarSelection/SpinButton")->GetComponent<SpinReward>();
  ASSERT_NE(spin, nullptr);
  spin->SpinClick();
  // The full wait is 24 h; a clock 2 h earlier makes it 26 h.
  now -= 2 * 3600 * WallClock::kTicksPerSecond;
  engine->Step();
  EXPECT_FALSE(spin->IsChestReady());
  EXPECT_EQ(spin->SpinTimer->text, "26h 00m 00s ");
  // Goes 1 ms past the end of the wait, so the check does not rest on the exact boundary.
  now += 26 * 3600 * WallClock::kTicksPerSecond + WallClock::kTicksPerSecond / 1000;
  engine->Step();
  EXPECT_TRUE(spin->IsChestReady());
  EXPECT_EQ(spin->SpinTimer->text, "SPIN!");
  EXPECT_TRUE(spin->spin->interactable);
}

}  // namespace
}  // namespace pc
