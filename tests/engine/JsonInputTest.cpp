// JSON from outside: a depth limit refuses a nesting bomb before the parser
// builds it, and the text of a parsed value is written without recursion.
#include <gtest/gtest.h>

#include <string>

#include "platform/engine/JsonInput.h"

using namespace pc;

namespace {

std::string Nested(int depth, const char* open = "[", const char* close = "]") {
  std::string s;
  for (int i = 0; i < depth; ++i) s += open;
  for (int i = 0; i < depth; ++i) s += close;
  return s;
}

TEST(JsonInput, DepthIsLimitedAndOnlyRealNestingCounts) {
  struct Case {
    const char* name;
    std::string text;
    bool ok;
    const char* says;  // part of the error when refused
  };
  const Case cases[] = {
      {"a bomb of 100000 arrays", Nested(100000), false, "nested deeper than 64 levels (at byte 64)"},
      {"a bomb of objects", std::string(100000, '{'), false, "nested deeper than 64 levels"},
      {"at the limit", Nested(64), true, ""},
      {"one past it", Nested(65), false, "nested deeper than 64 levels"},
      {"brackets inside texts", "{\"k\":\"" + std::string(1000, '[') + "\"}", true, ""},
      {"an escaped quote keeps the text open", "[\"\\\"" + std::string(100, '{') + "\"]", true, ""},
      {"not JSON", "{\"a\": 1,}", false, "parse error at line 1, column 9"},
      {"cut short", "{\"a\": [1, 2", false, "parse error"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    nlohmann::json j = "untouched";
    std::string error;
    EXPECT_EQ(ParseJsonInput(c.text, j, &error), c.ok) << error;
    if (c.ok) continue;
    EXPECT_NE(error.find(c.says), std::string::npos) << error;
    EXPECT_EQ(error.find("json.exception"), std::string::npos) << "the library's tag is not a reason: " << error;
    EXPECT_EQ(j, "untouched") << "a refused document left something behind";
  }
}

TEST(JsonInput, TextOfAValueIsTheLibrarysCompactTextWrittenWithoutRecursion) {
  const char* docs[] = {
      "{}", "[]", "null", "-0.5", "\"t\\u00e9xt \\\" \\n\"", "[1,[2,[3,[]]],{}]",
      R"({"b":{"c":[true,false,null],"d":{}},"a":"x","e":[{"f":1.25e-7}]})",
  };
  for (const char* d : docs) {
    const auto j = nlohmann::json::parse(d);
    EXPECT_EQ(JsonToText(j), j.dump()) << d;
    const auto o = nlohmann::ordered_json::parse(d);
    EXPECT_EQ(JsonToText(o), o.dump()) << d;
  }
  // Invalid UTF-8 in a text is replaced, as the dump with replacement does.
  nlohmann::json bad = std::string("a\xff" "b");
  EXPECT_EQ(JsonToText(bad), "\"a\xef\xbf\xbd" "b\"");

  // Deeper than the call stack would take, were the walk recursive.
  nlohmann::json deep = nlohmann::json::array();
  for (int i = 0; i < 200000; ++i) deep = nlohmann::json::array({std::move(deep)});
  const std::string text = JsonToText(deep);
  EXPECT_EQ(text.size(), 2u * 200001);
  EXPECT_EQ(text.substr(0, 3), "[[[");
}

}  // namespace
