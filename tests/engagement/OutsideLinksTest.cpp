// Which remote links the game opens, and the contact message.
#include "engagement/OutsideLinks.h"

#include <gtest/gtest.h>

#include "engagement/ZVKContactUS.h"

namespace pc {
namespace {

TEST(OutsideLinks, OpensOnlyWebAndStoreLinks) {
  struct Case {
    const char* url;
    bool opened;
  };
  const Case cases[] = {
      {"https://policecar.invalid/bye", true},
      {"http://policecar.invalid/", true},
      {"HTTPS://policecar.invalid/", true},
      {"market://details?id=com.policecar.stunts", true},
      {"https://", false},
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"intent://scan/#Intent;scheme=zxing;end", false},
      {"ftp://policecar.invalid/", false},
      {"https://policecar.invalid/a b", false},
      {"https://policecar.invalid/\nx", false},
      {" https://policecar.invalid/", false},
      {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(OutsideLinks::IsOpenable(c.url), c.opened) << c.url;
}

TEST(ZVKContactUS, TheMessageNamesCarLevelAndUnlockedLevelsEscaped) {
  // The numbers land in the order given: 2, 5 and 7 become C2_L5_T7.
  const std::string message = ZVKContactUS::Message("Police Car Stunts", 2, 5, 7);
  EXPECT_EQ(message, "Police Car Stunts\nC2_L5_T7\nHello Zantorel..!\n");
  // Spaces become %20, line breaks %0A and the exclamation mark %21, while letters, digits,
  // underscores and dots stay as they are.
  EXPECT_EQ(ZVKContactUS::Escape(message), "Police%20Car%20Stunts%0AC2_L5_T7%0AHello%20Zantorel..%21%0A");
}

}  // namespace
}  // namespace pc
