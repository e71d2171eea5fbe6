// The readable trace keeps one event on one line whatever its texts hold:
// a link or a remote value cannot forge a line or pass for another field.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>
#include <vector>

#include "platform/engine/Trace.h"

using namespace pc;

namespace {

TEST(TraceText, TextsAreQuotedWhenNeededAndControlCharactersEscaped) {
  struct Case {
    std::string value;
    const char* shown;
  };
  const Case cases[] = {
      {"plain", "url=plain"},
      {"", "url=\"\""},
      {"two words", "url=\"two words\""},
      {"policecar://x\n[     5    0.000s] toast        text=forged", "url=\"policecar://x\\n[     5    0.000s] toast        text=forged\""},
      {"a\rb\tc", "url=\"a\\rb\\tc\""},
      {std::string("nul\0bell\x07" "del\x7f", 13), "url=\"nul\\x00bell\\x07del\\x7f\""},
      {"say \"hi\" \\ bye", "url=\"say \\\"hi\\\" \\\\ bye\""},
      {"x\"=1", "url=\"x\\\"=1\""},
      {"Zantorel \xc3\xbc", "url=\"Zantorel \xc3\xbc\""},
  };
  for (const Case& c : cases) {
    const TraceField fields[] = {{"url", c.value}, {"n", 2}};
    const TraceEvent e{3, 0.05, "link", fields};
    const std::string text = Trace::ToText(e);
    EXPECT_EQ(text.find('\n'), std::string::npos) << text;
    EXPECT_EQ(text.substr(text.find("url=")), std::string(c.shown) + " n=2") << text;
  }
}

}  // namespace

namespace {

// What the JSON library writes for the same event, key by key.
std::string LibraryLine(const TraceEvent& e) {
  nlohmann::ordered_json j;
  j["frame"] = e.frame;
  j["time"] = std::round(e.time * 10000.0) / 10000.0;
  j["kind"] = std::string(e.kind);
  for (const TraceField& f : e.fields) {
    std::visit(
        [&](const auto& v) {
          if constexpr (std::is_same_v<std::decay_t<decltype(v)>, std::string_view>) {
            j[std::string(f.key)] = std::string(v);
          } else {
            j[std::string(f.key)] = v;
          }
        },
        f.value);
  }
  return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

TEST(TraceText, JsonLinesAreWhatTheJsonLibraryWrites) {
  const std::string nul("a\0b", 3);
  const std::vector<std::vector<TraceField>> cases = {
      {},
      {{"url", "policecar://x\n{\"kind\":\"forged\"}"}, {"n", 2}},
      {{"text", "tab\there \x01\x1f\x7f \\ \"q\" \b\f\r"}, {"nul", nul}},
      {{"utf8", "Zantorel \xc3\xbc \xe2\x82\xac \xf0\x9f\x9a\x93"}},
      {{"d", 0.1}, {"one", 1.0}, {"big", 1e20}, {"small", 1.5e-7}, {"neg", -0.0}, {"third", 1.0 / 3}},
      {{"nan", std::nan("")}, {"inf", HUGE_VAL}},
      {{"max", std::numeric_limits<int64_t>::max()}, {"min", std::numeric_limits<int64_t>::min()}, {"yes", true}, {"no", false}},
      {{"a", 1}, {"b", 2}, {"a", "again"}},
  };
  for (const auto& fields : cases) {
    const TraceEvent e{123456789, 1.23456789, "event", fields};
    EXPECT_EQ(Trace::ToJson(e), LibraryLine(e));
  }
}

// Text that is not UTF-8 (a remote value, a file name) still makes a line
// every JSON reader takes: each bad byte becomes U+FFFD.
TEST(TraceText, BrokenUtf8BecomesReplacementCharacters) {
  const TraceField fields[] = {{"broken", "a\xff" "b \xc3 \xed\xa0\x80"}};
  const nlohmann::json j = nlohmann::json::parse(Trace::ToJson(TraceEvent{1, 0.0, "event", fields}));
  EXPECT_EQ(j["broken"], "a\uFFFDb \uFFFD \uFFFD\uFFFD\uFFFD");
}

// A field cannot stand in for the event's own frame, time or kind.
TEST(TraceText, AFieldNamedLikeTheHeaderLeavesTheHeaderAlone) {
  const TraceField fields[] = {{"kind", "welcome"}, {"name", "Gift"}, {"time", 9}};
  const nlohmann::json j = nlohmann::json::parse(Trace::ToJson(TraceEvent{4, 0.5, "page", fields}));
  EXPECT_EQ(j["kind"], "page");
  EXPECT_EQ(j["time"], 0.5);
  EXPECT_EQ(j["name"], "Gift");
}

}  // namespace
