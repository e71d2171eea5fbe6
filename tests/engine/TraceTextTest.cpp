// The readable trace keeps one event on one line whatever its texts hold:
// a link or a remote value cannot forge a line or pass for another field.
#include <gtest/gtest.h>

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
    TraceEvent e{3, 0.05, "link", {{"url", c.value}, {"n", 2}}};
    const std::string text = Trace::ToText(e);
    EXPECT_EQ(text.find('\n'), std::string::npos) << text;
    EXPECT_EQ(text.substr(text.find("url=")), std::string(c.shown) + " n=2") << text;
  }
}

}  // namespace
