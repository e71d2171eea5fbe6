// Incoming links: every link is kept and logged; one that carries the tester
// code anywhere turns tester mode on for this run and every later one.
#include "LiveOpsFixture.h"

using namespace pc;
using namespace pc::testing;

namespace {

struct LinkCase {
  const char* url;
  // The same answer is expected in three places: the static flag, the saved pref and the logger
  // console.
  bool tester;
};

// gtest finds this by argument-dependent lookup, so a failing case is named by its url and not by
// the raw bytes of the struct.
void PrintTo(const LinkCase& c, std::ostream* os) { *os << c.url; }

class Links : public LiveOpsTest, public ::testing::WithParamInterface<LinkCase> {};

TEST_P(Links, KeepTheLinkAndTurnTesterModeOnOnlyForTheCode) {
  Launch({.ads = false});
  Firebase_Manager_kx* manager = Firebase_Manager_kx::mee.get();
  ASSERT_NE(manager, nullptr);
  // Lines the launch may have written go first, so the check for a non-empty log below proves that
  // the link itself was logged.
  Log::Clear();
  manager->OnDynamicLink(nullptr, {GetParam().url});
  EXPECT_EQ(Firebase_Manager_kx::myDynamicLink, GetParam().url);
  ASSERT_FALSE(Log::Lines().empty());
  EXPECT_EQ(Log::Lines().back().level, LogLevel::Error);
  EXPECT_EQ(Log::Lines().back().text, std::string("Received dynamic link ") + GetParam().url);
  EXPECT_EQ(Firebase_Manager_kx::testerMode, GetParam().tester);
  // After an ordinary link the key must be missing altogether; a saved zero would count as present
  // here.
  EXPECT_EQ(engine->prefs().HasKeyValue("qorvalund"), GetParam().tester);
  EXPECT_EQ(manager->loggerObj->activeSelf(), GetParam().tester);
  auto props = Events("userProperty");
  if (GetParam().tester) {
    EXPECT_EQ(engine->prefs().GetIntValue("qorvalund"), 1000);
    ASSERT_FALSE(props.empty());
    EXPECT_EQ(props.back().FieldText("name"), "qorvalund");
    EXPECT_EQ(props.back().FieldText("value"), "Pixel Test");
  } else {
    // The launch may set user properties of its own, so the names are checked instead of expecting
    // an empty list.
    for (const auto& p : props) EXPECT_NE(p.FieldText("name"), "qorvalund");
  }
}

// The code is matched as a case-sensitive substring: xqorvalundx counts, while qorvalun, one
// letter short, and QORVALUND do not.
INSTANTIATE_TEST_SUITE_P(Urls, Links,
                         ::testing::Values(LinkCase{"https://policecar.invalid/open?code=qorvalund", true},
                                           LinkCase{"qorvalund", true},
                                           LinkCase{"https://policecar.invalid/xqorvalundx/level", true},
                                           LinkCase{"https://policecar.invalid/open?code=qorvalun", false},
                                           LinkCase{"https://policecar.invalid/open?code=QORVALUND", false},
                                           LinkCase{"https://policecar.invalid/level/7 with spaces", false},
                                           LinkCase{"", false}));

TEST(LinksBeforeAnyLink, TheLastLinkStartsAsNoDynamicLink) {
  Firebase_Manager_kx::ResetForLaunch();
  EXPECT_EQ(Firebase_Manager_kx::myDynamicLink, "noDynamicLink");
}

using TesterMode = LiveOpsTest;

// The second launch resets the statics and builds a new engine on the same folder, so the link
// text is back to its default while the saved pref carries tester mode over. The console is shown
// by the link, not by the mode, so it stays hidden.
TEST_F(TesterMode, ATesterLinkHoldsForEveryLaterLaunch) {
  Launch({.ads = false});
  Firebase_Manager_kx::mee->OnDynamicLink(nullptr, {"https://policecar.invalid/?qorvalund"});
  engine->Step(1.0 / 60);
  Launch({.ads = false});
  EXPECT_TRUE(Firebase_Manager_kx::testerMode);
  EXPECT_EQ(Firebase_Manager_kx::myDynamicLink, "noDynamicLink");
  EXPECT_FALSE(Firebase_Manager_kx::mee->loggerObj->activeSelf());
}

}  // namespace
