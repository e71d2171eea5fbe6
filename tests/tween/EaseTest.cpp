// Every curve against its formula at five points, and the names scene data uses.
#include <gtest/gtest.h>

#include <array>

#include "platform/engine/Log.h"
#include "platform/tween/Ease.h"

using namespace pc;

namespace {

// A row names its own curve, so the order of the table is free and need not follow the enum.
struct CurveRow {
  Ease ease;
  std::array<double, 5> at;  // t = 0, 0.25, 0.5, 0.75, 1
};

// Worked out in double precision from the textbook (time, begin, change,
// duration) forms, spring and punch from their own formulas.
const CurveRow kCurves[] = {
    {Ease::easeInQuad, {0, 0.0625, 0.25, 0.5625, 1}},
    {Ease::easeOutQuad, {0, 0.4375, 0.75, 0.9375, 1}},
    {Ease::easeInOutQuad, {0, 0.125, 0.5, 0.875, 1}},
    {Ease::easeInCubic, {0, 0.015625, 0.125, 0.421875, 1}},
    {Ease::easeOutCubic, {0, 0.578125, 0.875, 0.984375, 1}},
    {Ease::easeInOutCubic, {0, 0.0625, 0.5, 0.9375, 1}},
    {Ease::easeInQuart, {0, 0.00390625, 0.0625, 0.3164062, 1}},
    {Ease::easeOutQuart, {0, 0.6835938, 0.9375, 0.9960938, 1}},
    {Ease::easeInOutQuart, {0, 0.03125, 0.5, 0.96875, 1}},
    {Ease::easeInQuint, {0, 0.0009765625, 0.03125, 0.2373047, 1}},
    {Ease::easeOutQuint, {0, 0.7626953, 0.96875, 0.9990234, 1}},
    {Ease::easeInOutQuint, {0, 0.015625, 0.5, 0.984375, 1}},
    {Ease::easeInSine, {0, 0.07612047, 0.2928932, 0.6173166, 1}},
    {Ease::easeOutSine, {0, 0.3826834, 0.7071068, 0.9238795, 1}},
    {Ease::easeInOutSine, {0, 0.1464466, 0.5, 0.8535534, 1}},
    {Ease::easeInExpo, {0, 0.005524272, 0.03125, 0.1767767, 1}},
    {Ease::easeOutExpo, {0, 0.8232233, 0.96875, 0.9944757, 1}},
    {Ease::easeInOutExpo, {0, 0.015625, 0.5, 0.984375, 1}},
    {Ease::easeInCirc, {0, 0.03175416, 0.1339746, 0.3385622, 1}},
    {Ease::easeOutCirc, {0, 0.6614378, 0.8660254, 0.9682458, 1}},
    {Ease::easeInOutCirc, {0, 0.0669873, 0.5, 0.9330127, 1}},
    {Ease::linear, {0, 0.25, 0.5, 0.75, 1}},
    {Ease::spring, {0, 0.6633367, 1.051016, 0.9863451, 1}},
    {Ease::easeInBounce, {0, 0.02734375, 0.234375, 0.5273438, 1}},
    {Ease::easeOutBounce, {0, 0.4726562, 0.765625, 0.9726562, 1}},
    {Ease::easeInOutBounce, {0, 0.1171875, 0.5, 0.8828125, 1}},
    {Ease::easeInBack, {0, -0.06413656, -0.0876975, 0.1825903, 1}},
    {Ease::easeOutBack, {0, 0.8174097, 1.087697, 1.064137, 1}},
    {Ease::easeInOutBack, {0, -0.09968184, 0.5, 1.099682, 1}},
    {Ease::easeInElastic, {0, -0.005524272, -0.015625, 0.08838835, 1}},
    {Ease::easeOutElastic, {0, 0.9116117, 1.015625, 1.005524, 1}},
    {Ease::easeInOutElastic, {0, -0.0078125, 0.5, 1.007812, 1}},
    {Ease::punch, {0, -0.1530931, -0.02706329, 0, 0}},
};

TEST(Ease, EveryCurveMatchesItsFormula) {
  // The table's size comes from its rows, so a curve added to the enum without a row stops the
  // test here instead of going unchecked.
  ASSERT_EQ(std::size(kCurves), static_cast<size_t>(kEaseCount)) << "a curve has no row";
  const float ts[] = {0, 0.25f, 0.5f, 0.75f, 1};
  for (const CurveRow& row : kCurves) {
    for (int i = 0; i < 5; ++i) {
      EXPECT_NEAR(Easing::Curve(row.ease, ts[i]), row.at[i], 2e-6)
          << Easing::Name(row.ease) << " at t = " << ts[i];
      // Between other end points the curve is stretched, not shifted.
      EXPECT_NEAR(Easing::Evaluate(row.ease, 10, -30, ts[i]), 10 - 40 * row.at[i], 1e-4)
          << Easing::Name(row.ease) << " from 10 to -30 at t = " << ts[i];
    }
  }
}

// Compared with EXPECT_EQ, not within a tolerance, because an object has to come to rest exactly
// on its target. Punch is a swing around the start value, so its curve ends at 0.
TEST(Ease, EndsAreExactExceptPunchWhichReturnsToZero) {
  for (int i = 0; i < kEaseCount; ++i) {
    auto e = static_cast<Ease>(i);
    EXPECT_EQ(Easing::Curve(e, 0), 0.0f) << Easing::Name(e);
    EXPECT_EQ(Easing::Curve(e, 1), e == Ease::punch ? 0.0f : 1.0f) << Easing::Name(e);
  }
}

TEST(Ease, NamesRoundTripAndTheListStartsWithEaseInQuad) {
  EXPECT_EQ(static_cast<int>(Ease::easeInQuad), 0);
  // The cast relies on the enum values running from 0 to kEaseCount - 1 without gaps.
  for (int i = 0; i < kEaseCount; ++i) {
    auto e = static_cast<Ease>(i);
    // TryFromName() returns an optional, so a name that is not recognised fails the comparison as
    // well as one that leads to another curve.
    EXPECT_EQ(Easing::TryFromName(Easing::Name(e)), e);
  }
  EXPECT_EQ(Easing::FromName("spring"), Ease::spring);
}

TEST(Ease, AnUnknownNameWarnsAndFallsBackToTheDefault) {
  // The log is emptied first because the warnings are counted below. Two unknown names are looked
  // up and one warning results, the one for "bouncy", so TryFromName() stays silent and only
  // FromName() complains.
  Log::Clear();
  EXPECT_FALSE(Easing::TryFromName("EaseOutBack").has_value());  // names are case-sensitive
  EXPECT_EQ(Easing::FromName("bouncy"), Ease::easeOutExpo);
  EXPECT_TRUE(Log::Contains("Unknown ease \"bouncy\""));
  EXPECT_EQ(Log::Count(LogLevel::Warning), 1);
}

}  // namespace
