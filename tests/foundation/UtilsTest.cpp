// The toolbox routines as tables of inputs and the numbers every caller must get.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>

#include "FoundationTestSupport.h"
#include "foundation/Utils_kx.h"
#include "platform/engine/Rendering.h"
#include "platform/ui/ImmediateGui.h"

using namespace pc;
using namespace pc::testing;

namespace {

// One row of a table. The call is already made when the row is built, so result holds its value
// and what only names the row in a failure message.
struct Follow {
  const char* what;
  float result;
  float expected;
};

// The checks are EXPECT, not ASSERT, so one wrong row does not hide the rows after it. The float
// comparison tolerates a few units in the last place, which is relative to the size of the values:
// an expected 0 and a result of -0.0001 still count as different.
void ExpectTable(const std::vector<Follow>& rows) {
  for (const Follow& r : rows) EXPECT_FLOAT_EQ(r.result, r.expected) << r.what;
}

// Arguments are the current value, the target and the step, and the result is the new value.
// Crossing zero takes a call of its own: 5 toward -3 goes straight to -0.0001, not to 4. Because
// zero counts as positive, a downward crossing has to end slightly below it; from exactly 0 the
// next call would be a crossing again. From -0.0001 the following call takes the full step to
// -1.0001.
TEST(UtilsFollow, SmoothFollowLandsOnZeroBeforeCrossingAndNeverOvershoots) {
  using U = Utils_kx;
  ExpectTable({
      {"positive toward negative lands just past zero", U::SmoothFollow(5, -3, 1), -0.0001f},
      {"then moves on the target's side", U::SmoothFollow(-0.0001f, -3, 1), -1.0001f},
      {"negative toward positive lands on zero", U::SmoothFollow(-2, 3, 1), 0},
      {"zero counts as positive", U::SmoothFollow(0, 3, 1), 1},
      {"zero toward a negative target crosses", U::SmoothFollow(0, -3, 1), -0.0001f},
      {"no overshoot upward", U::SmoothFollow(2.5f, 3, 1), 3},
      {"no overshoot downward", U::SmoothFollow(-2.5f, -3, 1), -3},
      {"a full step down", U::SmoothFollow(10, 4, 2), 8},
      {"at the target", U::SmoothFollow(3, 3, 1), 3},
  });
}

// The result is the step to add, not the new value. The speed is the difference of the magnitudes
// over the third argument, capped by the fourth going forward and the fifth going backward: from 0
// to 10 over 2 gives 5, capped to 3. From -4 to 4 the magnitudes cancel, so the step is 0 although
// the target is 8 away. In the last row the two floats do differ, so the 0 comes from the
// approximate comparison and not from rounding of the literal.
TEST(UtilsFollow, LerpFollowStepUsesTheDifferenceOfMagnitudes) {
  using U = Utils_kx;
  ExpectTable({
      {"speed 5 capped by 3", U::LerpFollowStep(0, 10, 2, 3, 3), 3},
      {"speed below the cap", U::LerpFollowStep(9, 10, 2, 3, 3), 0.5f},
      {"equal magnitudes, opposite signs: no speed", U::LerpFollowStep(-4, 4, 2, 3, 3), 0},
      {"backward cap is its own", U::LerpFollowStep(10, 0, 2, 3, 1), -1},
      {"forward step that would pass the target lands on it", U::LerpFollowStep(0.5f, 1, 0.1f, 100, 100), 0.5f},
      {"backward step that would pass the target lands on it", U::LerpFollowStep(1, 0.5f, 0.1f, 100, 100), -0.5f},
      {"approximately equal gives no step", U::LerpFollowStep(1000, 1000.0001f, 1, 5, 5), 0},
  });
}

// This variant covers the case where the magnitudes cancel: from -4 to 4 it steps by the fifth
// argument, 1, where LerpFollowStep gives 0. Only strictly opposite signs count as a crossing, so
// -4 to 0 uses the divided speed, 4 / 2 = 2. The crossing rate is still limited by the gap: from
// -0.5 to 0.2 a rate of 5 is cut to 0.7.
TEST(UtilsFollow, LerpFollowStepChangeSignUsesTheFixedRateWhileCrossing) {
  using U = Utils_kx;
  ExpectTable({
      {"crossing uses the sign-change rate", U::LerpFollowStepChangeSign(-4, 4, 2, 3, 1), 1},
      {"crossing downward", U::LerpFollowStepChangeSign(1, -5, 2, 3, 0.5f), -0.5f},
      {"a target of zero is no crossing", U::LerpFollowStepChangeSign(-4, 0, 2, 3, 1), 2},
      {"same sign: capped by maxSpeed", U::LerpFollowStepChangeSign(2, 10, 2, 3, 1), 3},
      {"same sign, below the cap", U::LerpFollowStepChangeSign(9.5f, 10, 2, 3, 1), 0.25f},
      {"a large crossing rate still lands on the target", U::LerpFollowStepChangeSign(-0.5f, 0.2f, 1, 3, 5), 0.7f},
      {"at the target", U::LerpFollowStepChangeSign(4, 4, 2, 3, 1), 0},
  });
}

// The step is the gap over the divisor, so 0 to 10 over 4 gives 2.5. The angle form first brings
// the gap to the short way round: 350 to 10 is +20, not -340, and half of it is 10. A gap of
// exactly half a turn is ambiguous and is taken as +180, which gives 90 for 180 to 0.
TEST(UtilsFollow, DividedStepsCoverAShareOfTheGapAndTurnTheShortWay) {
  using U = Utils_kx;
  ExpectTable({
      {"a quarter of the gap", U::DividedFollowStep(0, 10, 4), 2.5f},
      {"downward", U::DividedFollowStep(10, 0, 2), -5},
      {"a gap below 0.001 is closed", U::DividedFollowStep(10, 10.0005f, 2), 0},
      {"350 to 10 turns 20 degrees forward", U::DividedFollowAngleStep(350, 10, 2), 10},
      {"10 to 350 turns 20 degrees back", U::DividedFollowAngleStep(10, 350, 2), -10},
      {"half a turn counts forward", U::DividedFollowAngleStep(180, 0, 2), 90},
      {"a full turn apart is no turn", U::DividedFollowAngleStep(0, 720, 2), 0},
  });
  // Unlike the step functions above, this returns the moved vector. Each axis goes on its own: x
  // rises by 5, y falls by 5, and z, only 0.0004 from its target, stays at 5.
  Vector3 v = U::SmoothVector({0, 10, 5}, {10, 0, 5.0004f}, 2);
  EXPECT_EQ(v, Vector3(5, 5, 5));
}

// The rows stay within 540 either way, where a single turn of 360 is enough: 540 - 360 = 180 and
// -190 + 360 = 170. Both 180 and -180 come back unchanged, so the same direction can have two
// results.
TEST(UtilsAngles, Angle180FoldsOnce) {
  struct Row {
    float in, out;
  };
  for (Row r : {Row{540, 180}, Row{190, -170}, Row{-190, 170}, Row{180, 180}, Row{-180, -180}, Row{-540, -180},
                Row{45, 45}}) {
    EXPECT_FLOAT_EQ(Utils_kx::Angle180(r.in), r.out) << r.in;
  }
}

// The result is the second angle moved by a whole turn where needed, so that a plain interpolation
// from the first goes the wanted way round. The short way from 350 to 10 ends at 370, which is 20
// forward; the long way from 0 to 90 ends at 450. A difference of exactly 180 is left alone in
// both modes, and so are equal angles. The last row mixes the cases to show that no axis affects
// another.
TEST(UtilsAngles, NormalizeAngleAdjustsEachAxisAgainstTheStart) {
  struct Row {
    Vector3 pos, pos2;
    bool shortAngle;
    Vector3 expected;
  };
  const Row rows[] = {
      {{0, 0, 350}, {0, 0, 10}, true, {0, 0, 370}},
      {{0, 0, 350}, {0, 0, 10}, false, {0, 0, 10}},  // 340 is not below 180
      {{0, 0, 10}, {0, 0, 350}, true, {0, 0, -10}},
      {{0, 0, 0}, {0, 0, 90}, false, {0, 0, 450}},
      {{0, 0, 0}, {0, 0, 90}, true, {0, 0, 90}},
      {{0, 0, 0}, {0, 0, 180}, true, {0, 0, 180}},
      {{0, 0, 0}, {0, 0, 180}, false, {0, 0, 180}},
      {{0, 0, 0}, {0, 0, 0}, false, {0, 0, 0}},
      {{10, 350, 0}, {350, 10, 90}, true, {-10, 370, 90}},
  };
  for (const Row& r : rows) {
    Vector3 got = Utils_kx::normalizeAngle(r.pos, r.pos2, r.shortAngle);
    EXPECT_EQ(got, r.expected) << r.pos2.x << "," << r.pos2.y << "," << r.pos2.z << " short=" << r.shortAngle
                               << " got " << got.x << "," << got.y << "," << got.z;
  }
}

// The range is a centre and a tolerance with both ends included, so a tolerance of 0 still accepts
// the centre itself. The aim value falls from 1 to 0 as the offset grows to the third argument and
// stays at 0 beyond it. The offset is measured the short way: 350 to 5 is 15 degrees, and 15 of 30
// gives 0.5.
TEST(UtilsAngles, RangesAndAim) {
  EXPECT_TRUE(Utils_kx::IsInRange(5, 4, 1));
  EXPECT_TRUE(Utils_kx::IsInRange(3, 4, 1));
  EXPECT_TRUE(Utils_kx::IsInRange(4, 4, 0));
  EXPECT_FALSE(Utils_kx::IsInRange(5.01f, 4, 1));
  EXPECT_FALSE(Utils_kx::IsInRange(2.99f, 4, 1));
  ExpectTable({
      {"aimed exactly", Utils_kx::AngleTarget01(0, 0, 10), 1},
      {"half the offset", Utils_kx::AngleTarget01(0, 5, 10), 0.5f},
      {"beyond the offset", Utils_kx::AngleTarget01(0, 20, 10), 0},
      {"through 360", Utils_kx::AngleTarget01(350, 5, 30), 0.5f},
      {"the other side", Utils_kx::AngleTarget01(5, 350, 30), 0.5f},
  });
}

TEST(UtilsTexts, OrdinalsAndSmallConversions) {
  const std::pair<int, const char*> rows[] = {{0, "0"},    {1, "1st"},   {2, "2nd"},   {3, "3rd"},  {4, "4th"},
                                              {11, "11th"}, {12, "12th"}, {21, "21th"}, {22, "22th"}, {23, "23th"},
                                              {-1, "-1th"}, {100, "100th"}};
  for (auto [n, text] : rows) EXPECT_EQ(Utils_kx::NbToPos(n), text);
  EXPECT_TRUE(Utils_kx::IntToBool(-3));
  EXPECT_FALSE(Utils_kx::IntToBool(0));
  EXPECT_EQ(Utils_kx::BoolToInt(true), 1);
  EXPECT_EQ(Utils_kx::BoolToInt(false), 0);
  // The second component comes from z, since y is the one dropped.
  EXPECT_EQ(Utils_kx::V3ToV2({1, 2, 3}), Vector2(1, 3));
  // The sum of the x and z differences, 3 + 4 = 7, not the straight-line distance of 5. The y
  // difference of 12 does not count.
  EXPECT_FLOAT_EQ(Utils_kx::DistanceFast({1, 5, 2}, {4, -7, -2}), 7);
}

// fixedText hands out a pointer to a stored text, or null outside 1 to 300, so its callers have to
// test it. toStringFast gives a text for any of these numbers.
TEST(UtilsTexts, ToStringFastUsesTheFixedTableFrom1To300Only) {
  for (int v : {1, 7, 150, 300}) {
    const std::string* fixed = Utils_kx::fixedText(v);
    ASSERT_NE(fixed, nullptr) << v;
    EXPECT_EQ(*fixed, std::to_string(v));
    // Compares the pointers, not the contents: a second call must not make a new string.
    EXPECT_EQ(Utils_kx::fixedText(v), fixed) << "the same text every time";
    EXPECT_EQ(Utils_kx::toStringFast(v), std::to_string(v));
  }
  // 301 and 0 are the first values outside the table on each side. The smallest int has no
  // positive counterpart, so code that negated it to write the digits would overflow.
  for (int v : {301, 0, -5, 100000, std::numeric_limits<int>::min()}) {
    EXPECT_EQ(Utils_kx::fixedText(v), nullptr) << v;
    EXPECT_EQ(Utils_kx::toStringFast(v), std::to_string(v));
  }
}

// Both functions must give the same text. If the characters were replaced in passes with the
// ampersand last, the "&lt;" made from "<" would be escaped a second time; the row with "<&>"
// would show it.
TEST(UtilsTexts, XmlEscapingReplacesEachSpecialCharacterOnce) {
  const std::pair<const char*, const char*> rows[] = {
      {"", ""},
      {"plain", "plain"},
      {"a<b>c", "a&lt;b&gt;c"},
      {"\"'", "&quot;&apos;"},
      {"Tom & Jerry", "Tom &amp; Jerry"},
      {"&lt;", "&amp;lt;"},  // an ampersand already there is escaped, not taken as an escape
      {"<&>", "&lt;&amp;&gt;"},
  };
  for (auto [in, out] : rows) {
    EXPECT_EQ(Utils_kx::goodEscapeString(in), out) << in;
    EXPECT_EQ(Utils_kx::getEscapedString(in), out) << in;
  }
}

TEST(UtilsTexts, CaseTablesMapLettersAndDashEverythingElse) {
  // The tables are static and another test may have filled them. Emptying them makes the next call
  // prove that it builds them itself.
  Utils_kx::_lookupStringL.clear();
  Utils_kx::_lookupStringU.clear();
  EXPECT_EQ(Utils_kx::ToLowerStringFast("Car 7!"), "car---");  // builds the tables first
  // ASSERT, because the loop below indexes both tables up to 127.
  ASSERT_EQ(Utils_kx::_lookupStringL.size(), 128u);
  ASSERT_EQ(Utils_kx::_lookupStringU.size(), 128u);
  for (int code = 0; code < 128; ++code) {
    char c = static_cast<char>(code);
    // Upper and lower case letters lie 32 codes apart in ASCII. Anything that is not a letter,
    // digits and spaces included, becomes a dash in both tables.
    char lower = c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : (c >= 'a' && c <= 'z' ? c : '-');
    char upper = c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : (c >= 'A' && c <= 'Z' ? c : '-');
    EXPECT_EQ(Utils_kx::_lookupStringL[static_cast<size_t>(code)], lower) << code;
    EXPECT_EQ(Utils_kx::_lookupStringU[static_cast<size_t>(code)], upper) << code;
  }
  EXPECT_EQ(Utils_kx::ToLowerStringFast("ABCxyz"), "abcxyz");
  EXPECT_EQ(Utils_kx::ToLowerStringFast(""), "");
  // The length is given because a string made from the bare literal would end at the zero byte.
  // Code 0 has a table entry like the others and becomes a dash.
  std::string withNul("A\0B", 3);
  EXPECT_EQ(Utils_kx::ToLowerStringFast(withNul), "a-b");
}

// The accented letter is two bytes in UTF-8, both above 127. Each becomes its own dash, but the
// call reports one error, not one per byte.
TEST(UtilsTexts, ToLowerStringFastReportsCodesAbove127) {
  Engine engine;
  Log::Clear();
  EXPECT_EQ(Utils_kx::ToLowerStringFast("Caf\xc3\xa9"), "caf--");
  EXPECT_EQ(Log::Count(LogLevel::Error), 1);
  EXPECT_TRUE(Log::Contains("above code 127"));
}

// Unlike the tables, these keep whatever is not a letter. '@', '[', '`' and '{' are the direct
// neighbours of 'A', 'Z', 'a' and 'z', so a range that is off by one shows here.
TEST(UtilsTexts, SingleCharacterCaseSwitches) {
  struct Row {
    char in, lower, upper;
  };
  for (Row r : {Row{'A', 'a', 'A'}, Row{'Z', 'z', 'Z'}, Row{'a', 'a', 'A'}, Row{'z', 'z', 'Z'}, Row{'@', '@', '@'},
                Row{'[', '[', '['}, Row{'`', '`', '`'}, Row{'{', '{', '{'}, Row{'5', '5', '5'},
                Row{'\xc3', '\xc3', '\xc3'}}) {
    EXPECT_EQ(Utils_kx::ToLowerFastIf(r.in), r.lower) << static_cast<int>(r.in);
    EXPECT_EQ(Utils_kx::ToUpperFastIf(r.in), r.upper) << static_cast<int>(r.in);
  }
}

TEST(UtilsLog, NumbersInTheDefaultFormat) {
  // The element type selects the overload. The same 0.1f reads "0.10000000149011612" once widened
  // to double and "0.1" as a float, so a float must not be converted on its way to the text.
  const std::pair<double, const char*> doubles[] = {
      {0, "0"},
      {0.5, "0.5"},
      {-2.5, "-2.5"},
      {123.456, "123.456"},
      {static_cast<double>(0.1f), "0.10000000149011612"},
      {1e14, "100000000000000"},
      {1e15, "1E+15"},
      {1.5e300, "1.5E+300"},
      {0.0001, "0.0001"},
      {0.00001, "1E-05"},
      {-0.0, "-0"},
      {std::numeric_limits<double>::infinity(), "Infinity"},
  };
  for (auto [v, text] : doubles) EXPECT_EQ(DefaultNumberText(v), text) << v;
  const std::pair<float, const char*> floats[] = {
      {0.1f, "0.1"},       {1234567.0f, "1234567"}, {1e7f, "1E+07"},
      {16777216.0f, "16777216"}, {2147483648.0f, "2.1474836E+09"}, {-3.25f, "-3.25"}, {2e-6f, "2E-06"},
  };
  for (auto [v, text] : floats) EXPECT_EQ(DefaultNumberText(v), text) << v;
  EXPECT_EQ(DefaultNumberText(std::nanf("")), "NaN");
}

TEST(UtilsLog, LinesCarryTheGameTime) {
  Engine engine;
  // Two steps of 0.25 add up to exactly 0.5 in binary, so the time prefix has no stray digits.
  engine.Step(0.25);
  engine.Step(0.25);
  Log::Clear();
  // A literal converts to bool more readily than to std::string, so without an overload that takes
  // it directly this line would read "True".
  Utils_kx::Log("started");
  Utils_kx::Log(std::string("text"));
  Utils_kx::Log(2.5f);
  Utils_kx::Log(true);
  Utils_kx::Log(false);
  std::vector<std::string> lines;
  for (const LogLine& l : Log::Lines()) lines.push_back(l.text);
  EXPECT_EQ(lines, (std::vector<std::string>{"0.5 : started", "0.5 : text", "0.5 : 2.5", "0.5 : True", "0.5 : False"}));
  EXPECT_EQ(Log::Count(LogLevel::Info), 5);
}

TEST(UtilsRandom, DrawsStayInTheirHalfOpenRangesAndReachEveryValue) {
  Engine engine;
  std::set<int> seen, signs;
  std::set<bool> flips;
  // With even draws, the chance that one of five values is missing after 400 is 0.8 to the power
  // 400, so the checks on the sets below do not fail by bad luck.
  for (int i = 0; i < 400; ++i) {
    int n = Utils_kx::nbRandom(5);
    ASSERT_GE(n, 0);
    ASSERT_LT(n, 5);
    seen.insert(n);
    flips.insert(Utils_kx::nbRandomIf());
    signs.insert(Utils_kx::nbRandomSens());
    ASSERT_EQ(Utils_kx::nbRandom(1), 0);
  }
  EXPECT_EQ(seen, (std::set<int>{0, 1, 2, 3, 4}));
  EXPECT_EQ(flips, (std::set<bool>{false, true}));
  EXPECT_EQ(signs, (std::set<int>{-1, 1}));
}

// obj (renderer) -> a, b, c (renderers) -> each with two grandchildren (renderers).
struct RendererTree : ::testing::Test {
  Engine engine;
  GameObject* obj = nullptr;
  std::vector<GameObject*> children;
  // Filled parent by parent as a0, a1, b0, b1, c0, c1; the tests rely on that order when they pick
  // an index or compare states.
  std::vector<GameObject*> grandchildren;
  void SetUp() override {
    Log::Clear();
    obj = GameObject::Create("obj");
    obj->AddComponent<Renderer>();
    for (const char* name : {"a", "b", "c"}) {
      GameObject* c = GameObject::Create(name, obj);
      c->AddComponent<Renderer>();
      children.push_back(c);
      for (int i = 0; i < 2; ++i) {
        GameObject* g = GameObject::Create(std::string(name) + std::to_string(i), c);
        g->AddComponent<Renderer>();
        grandchildren.push_back(g);
      }
    }
  }
  // One character per object in list order: '1' enabled, '0' disabled, 'x' no renderer. A single
  // string comparison then shows which objects a walk reached.
  static std::string States(const std::vector<GameObject*>& list) {
    std::string s;
    for (GameObject* g : list) {
      Renderer* r = g->GetComponent<Renderer>();
      s += r ? (r->enabled() ? '1' : '0') : 'x';
    }
    return s;
  }
};

TEST_F(RendererTree, RendererEnableSwitchesDirectChildrenOnly) {
  Utils_kx::rendererEnable(obj, false);
  EXPECT_EQ(States(children), "000");
  EXPECT_EQ(States(grandchildren), "111111");
  EXPECT_TRUE(obj->GetComponent<Renderer>()->enabled());
  Utils_kx::rendererEnable(obj, true);
  EXPECT_EQ(States(children), "111");
}

TEST_F(RendererTree, RendererLevel2EnableSwitchesGrandchildrenOnly) {
  Utils_kx::rendererLevel2Enable(obj, false);
  EXPECT_EQ(States(grandchildren), "000000");
  EXPECT_EQ(States(children), "111");
  EXPECT_TRUE(obj->GetComponent<Renderer>()->enabled());
}

// The walk goes in child order and stops at the first object lacking a renderer. With b's gone, a
// is switched off, b reports the error and c keeps its state, hence "0x1".
TEST_F(RendererTree, AnObjectWithoutARendererEndsTheWalkWithAnError) {
  Destroy(children[1]->GetComponent<Renderer>());
  // Gives the destruction a frame to take effect before the walk looks for the component.
  engine.Step();
  Utils_kx::rendererEnable(obj, false);
  EXPECT_EQ(States(children), "0x1");
  EXPECT_EQ(Log::Count(LogLevel::Error), 1);
  EXPECT_TRUE(Log::Contains("obj/b"));

  Destroy(grandchildren[3]->GetComponent<Renderer>());  // b1
  engine.Step();
  Utils_kx::rendererLevel2Enable(obj, false);
  // The walk passes through b although b has no renderer any more: only the grandchildren need one
  // at this level. It stops at b1, so both children of c stay on.
  EXPECT_EQ(States(grandchildren), "000x11");
  EXPECT_EQ(Log::Count(LogLevel::Error), 2);
}

TEST(UtilsOutline, EightOutlineCopiesThenTheTextAndTheStyleKeepsTheInnerColour) {
  Engine engine;
  GUIStyle style("score");
  const Color in{1, 1, 0, 1}, out{0, 0, 0, 1};
  Utils_kx::drawOutline(style, "99", {100, 50, 80, 20}, in, out, 3, false);
  const std::vector<GuiLabel>& labels = GUI::labels();
  ASSERT_EQ(labels.size(), 9u);
  // The diagonal copies are always 1 away, while the four along the axes use the size passed in,
  // 3. The text itself comes last, so that it lies on top of its outline.
  const Vector2 offsets[] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}, {-3, 0}, {3, 0}, {0, -3}, {0, 3}, {0, 0}};
  for (size_t i = 0; i < labels.size(); ++i) {
    EXPECT_EQ(labels[i].position, (Rect{100 + offsets[i].x, 50 + offsets[i].y, 80, 20})) << i;
    EXPECT_EQ(labels[i].color, i < 8 ? out : in) << i;
    EXPECT_EQ(labels[i].text, "99");
    EXPECT_EQ(labels[i].style, "score");
  }
  EXPECT_EQ(style.normal.textColor, in);

  engine.Step();
  Utils_kx::drawOutline(style, "98", {0, 0, 10, 10}, in, out, 3, true);
  ASSERT_EQ(GUI::labels().size(), 1u) << "a new frame starts a new list; low fps draws the text only";
  EXPECT_EQ(GUI::labels()[0].color, in);
  EXPECT_EQ(GUI::labels()[0].position, (Rect{0, 0, 10, 10}));
}

}  // namespace
