// The value forms of the remote keys, as tables of texts and what they read as.
#include <gtest/gtest.h>

#include "services/RemoteValues.h"

using namespace pc;

namespace {

struct IntCase {
  const char* text;
  std::optional<int> expected;
};

// GoogleTest finds this overload by argument-dependent lookup, so a failing case is listed by its
// text instead of a dump of the struct's bytes. It has to stay in the same namespace as IntCase.
void PrintTo(const IntCase& c, std::ostream* os) { *os << '"' << c.text << '"'; }

class IntegerForm : public ::testing::TestWithParam<IntCase> {};

TEST_P(IntegerForm, ReadsDecimalIntegersOnly) {
  EXPECT_EQ(RemoteValues::Integer(GetParam().text), GetParam().expected) << '"' << GetParam().text << '"';
}

// Spaces around the number are dropped, but one inside it refuses the text, and at most one sign
// may stand in front. 2147483647 is the largest 32-bit int, so the next number up must give
// nullopt rather than wrap round to a negative value.
INSTANTIATE_TEST_SUITE_P(
    Texts, IntegerForm,
    ::testing::Values(IntCase{"90", 90}, IntCase{"-90", -90}, IntCase{"+7", 7}, IntCase{" 12 ", 12}, IntCase{"0", 0},
                      IntCase{"2147483647", 2147483647}, IntCase{"2147483648", std::nullopt}, IntCase{"", std::nullopt},
                      IntCase{" ", std::nullopt}, IntCase{"-", std::nullopt}, IntCase{"+-3", std::nullopt},
                      IntCase{"++3", std::nullopt}, IntCase{"12a", std::nullopt}, IntCase{"1 2", std::nullopt},
                      IntCase{"1.5", std::nullopt}, IntCase{"x", std::nullopt}, IntCase{"0x10", std::nullopt}));

struct ListCase {
  const char* text;
  std::optional<std::vector<int>> expected;
};

void PrintTo(const ListCase& c, std::ostream* os) { *os << '"' << c.text << '"'; }

class IntegerListForm : public ::testing::TestWithParam<ListCase> {};

// One bad part refuses the whole list: "3_x_12" gives nullopt, not {3, 12}. An empty part counts
// as bad, so doubled, leading and trailing underscores are refused too.
TEST_P(IntegerListForm, SplitsAtUnderscoresAndRefusesAnyBadPart) {
  EXPECT_EQ(RemoteValues::IntegerList(GetParam().text), GetParam().expected) << '"' << GetParam().text << '"';
}

INSTANTIATE_TEST_SUITE_P(Texts, IntegerListForm,
                         ::testing::Values(ListCase{"3_7_12", std::vector<int>{3, 7, 12}},
                                           ListCase{"5", std::vector<int>{5}},
                                           ListCase{"0_2_3_4_5_6", std::vector<int>{0, 2, 3, 4, 5, 6}},
                                           ListCase{"3_x_12", std::nullopt}, ListCase{"3__12", std::nullopt},
                                           ListCase{"3_7_", std::nullopt}, ListCase{"_3", std::nullopt},
                                           ListCase{"", std::nullopt}, ListCase{"3,7", std::nullopt}));

// A text with n separators gives n + 1 parts, so even the empty text gives one part, which is
// empty.
TEST(RemoteValuesText, SplitKeepsEmptyParts) {
  using V = std::vector<std::string_view>;
  EXPECT_EQ(RemoteValues::Split("a__b"), (V{"a", "", "b"}));
  EXPECT_EQ(RemoteValues::Split(""), (V{""}));
  EXPECT_EQ(RemoteValues::Split("_"), (V{"", ""}));
  EXPECT_EQ(RemoteValues::TextList("4_12"), (std::vector<std::string>{"4", "12"}));
}

TEST(RemoteValuesText, LengthCountsCharactersNotBytes) {
  EXPECT_EQ(RemoteValues::Length("abc"), 3u);
  // In UTF-8 each é takes two bytes, so these 5 bytes must count as 3 characters.
  EXPECT_EQ(RemoteValues::Length("\xC3\xA9t\xC3\xA9"), 3u);  // "été"
  EXPECT_EQ(RemoteValues::Length(""), 0u);
}

TEST(RemoteValuesText, DecimalsAndPairs) {
  EXPECT_FLOAT_EQ(*RemoteValues::Decimal("0.0166"), 0.0166f);
  EXPECT_FLOAT_EQ(*RemoteValues::Decimal("-2"), -2.0f);
  EXPECT_FLOAT_EQ(*RemoteValues::Decimal("1e-2"), 0.01f);
  // "1e99" is well formed but beyond the range of a float, and "inf" and "nan" are refused
  // although the C library's parsers accept them.
  for (const char* bad : {"", "x", "0.1.2", "inf", "nan", "1e99", "0,5"}) {
    EXPECT_EQ(RemoteValues::Decimal(bad), std::nullopt) << bad;
  }
  EXPECT_EQ(RemoteValues::DecimalPair("640_360"), Vector2(640, 360));
  // Parts after the second are ignored, while a missing, empty or unreadable one among the first
  // two refuses the pair.
  EXPECT_EQ(RemoteValues::DecimalPair("640_360_9"), Vector2(640, 360));
  EXPECT_EQ(RemoteValues::DecimalPair("640"), std::nullopt);
  EXPECT_EQ(RemoteValues::DecimalPair("640_"), std::nullopt);
  EXPECT_EQ(RemoteValues::DecimalPair("w_360"), std::nullopt);
  EXPECT_EQ(RemoteValues::Lower("Not NOW"), "not now");
}

}  // namespace
