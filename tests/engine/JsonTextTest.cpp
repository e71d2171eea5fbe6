/*
 * Checks the writing of JSON strings and numbers twice over: against the exact expected text and
 * by reading the result back with nlohmann::json. Each case appends to a fresh string, so it
 * stands alone. Input that JSON cannot hold is replaced, broken UTF-8 by U+FFFD and non-finite
 * numbers by null.
 */
#include "platform/engine/JsonText.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>

namespace pc {
namespace {

TEST(JsonTextTest, StringsAreEscapedAndAlwaysValid) {
  struct Case {
    std::string name;
    std::string input;
    std::string written;
    std::string readBack;
  };
  // In the broken cases one replacement is written per byte: the three bytes of the surrogate give
  // three. Valid UTF-8 passes through unescaped.
  const std::vector<Case> cases = {
      {"plain", "Rovex", R"("Rovex")", "Rovex"},
      {"quotes and backslash", R"(a"b\c)", R"("a\"b\\c")", R"(a"b\c)"},
      {"line break and tab", "Unlocked..!\nLevel7\t", R"("Unlocked..!\nLevel7\t")", "Unlocked..!\nLevel7\t"},
      {"other control byte", std::string("a\x01z", 3), R"("a\u0001z")", std::string("a\x01z", 3)},
      {"NUL byte", std::string("a\0z", 3), R"("a\u0000z")", std::string("a\0z", 3)},
      {"two- to four-byte UTF-8", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x9A\x93", "\"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x9A\x93\"",
       "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x9A\x93"},
      {"stray continuation byte", "a\x80z", R"("a\ufffdz")", "a\xEF\xBF\xBDz"},
      {"cut sequence at the end", "a\xE2\x82", R"("a\ufffd\ufffd")", "a\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"overlong form", "\xC0\xAF", R"("\ufffd\ufffd")", "\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"surrogate", "\xED\xA0\x80", R"("\ufffd\ufffd\ufffd")", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string out;
    AppendJsonString(out, c.input);
    EXPECT_EQ(out, c.written);
    // With exceptions off, bad text gives a discarded value, which the assert below reports under
    // the case's name.
    const auto parsed = nlohmann::json::parse(out, nullptr, false);
    ASSERT_TRUE(parsed.is_string());
    EXPECT_EQ(parsed.get<std::string>(), c.readBack);
  }
}

TEST(JsonTextTest, NumbersReadBackWithTheirType) {
  struct Case {
    double value;
    std::string written;
  };
  // 3.0 must keep its fraction, or it would read back as an integer.
  for (const Case& c : {Case{0.5, "0.5"}, Case{3.0, "3.0"}, Case{-0.0166, "-0.0166"}, Case{1e21, "1e+21"}}) {
    std::string out;
    AppendJsonNumber(out, c.value);
    EXPECT_EQ(out, c.written);
    const auto parsed = nlohmann::json::parse(out);
    EXPECT_TRUE(parsed.is_number_float()) << out;
    EXPECT_EQ(parsed.get<double>(), c.value);
  }
  for (double bad : {std::nan(""), std::numeric_limits<double>::infinity()}) {
    std::string out;
    AppendJsonNumber(out, bad);
    EXPECT_EQ(out, "null");
  }
  // The largest int64_t shows a detour through double, which cannot hold it exactly.
  for (int64_t value : {int64_t{0}, int64_t{-12}, std::numeric_limits<int64_t>::max()}) {
    std::string out;
    AppendJsonNumber(out, value);
    const auto parsed = nlohmann::json::parse(out);
    EXPECT_TRUE(parsed.is_number_integer()) << out;
    EXPECT_EQ(parsed.get<int64_t>(), value);
  }
}

}  // namespace
}  // namespace pc
