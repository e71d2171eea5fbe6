// The social rotation: which button shows and what index is stored, from the
// networks already followed and the stored index.
#include "engagement/SocialBtnsController.h"

#include "engagement/EngagementGame.h"
#include "foundation/PrefKeys.h"

namespace pc {
namespace {

using testing::EngagementGame;

class SocialBtnsControllerTest : public EngagementGame {};

TEST_F(SocialBtnsControllerTest, ShowsTheNextNetworkNotFollowed) {
  struct Case {
    const char* used;  // F, Y, T, I: followed already
    int stored;
    const char* shown;  // nullptr: none
    int storedAfter;
  };
  // The stored index is where the search starts: 0 Facebook, 1 YouTube, 2 Twitter, 3 Instagram.
  // The index stored afterwards is one past the button shown. With "YTI" and 2, Twitter and
  // Instagram are passed over, the search wraps round to Facebook at 0, and 1 is stored. When all
  // four are followed nothing shows and the stored index stays.
  const Case cases[] = {
      {"", 0, "FacebookBtn", 1},
      {"", 4, "FacebookBtn", 1},  // left after Instagram: the next pass starts at Facebook
      {"FY", 0, "TwitterBtn", 3},
      {"FYT", 3, "InstagramBtn", 4},
      {"FYT", 0, "InstagramBtn", 4},
      {"YTI", 2, "FacebookBtn", 1},
      {"F", 9, "YoutubeBtn", 2},  // out of range: logged, from the first
      {"F", -3, "YoutubeBtn", 2},
      {"FYTI", 1, nullptr, 1},
  };
  SocialBtnsController* panel = SocialBtnsController::instance.get();
  ASSERT_NE(panel, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.used) + " stored " + std::to_string(c.stored));
    const std::string used = c.used;
    // The flags are kept as text, and all four are written for each row so that none carries over
    // from the row before.
    PrefKeys::FacebookUsed.Set(used.find('F') != std::string::npos ? "true" : "false");
    PrefKeys::YoutubeUsed.Set(used.find('Y') != std::string::npos ? "true" : "false");
    PrefKeys::TwitterUsed.Set(used.find('T') != std::string::npos ? "true" : "false");
    PrefKeys::InstagramUsed.Set(used.find('I') != std::string::npos ? "true" : "false");
    PrefKeys::ScocialBtnType.Set(c.stored);
    panel->Open();
    int visible = 0;
    for (const char* name : {"FacebookBtn", "YoutubeBtn", "TwitterBtn", "InstagramBtn"}) {
      // A button counts as shown only if its parents are active too, so this also checks that the
      // panel is open.
      const bool on = Active((std::string("Canvas/CarSelection/SocialBtns/") + name).c_str());
      visible += on;
      // The null check comes first because a std::string must not be built from a null pointer.
      EXPECT_EQ(on, c.shown && std::string(c.shown) == name) << name;
    }
    EXPECT_LE(visible, 1);
    EXPECT_EQ(panel->IsFoundPossibility, c.shown != nullptr);
    EXPECT_EQ(PrefKeys::ScocialBtnType.Get(), c.storedAfter);
  }
}

TEST_F(SocialBtnsControllerTest, FollowingMovesOnAndTheFollowPagesDoNotAnnounceLeaving) {
  SocialBtnsController* panel = SocialBtnsController::instance.get();
  // Index 2 starts the search at Twitter. The click marks it as followed and the search moves on
  // to Instagram at 3, which stores 4.
  PrefKeys::ScocialBtnType.Set(2);
  panel->Open();
  ASSERT_TRUE(Active("Canvas/CarSelection/SocialBtns/TwitterBtn"));
  panel->TwitterBtnClick();
  EXPECT_TRUE(PrefKeys::TwitterUsed.IsTrue());
  EXPECT_TRUE(Active("Canvas/CarSelection/SocialBtns/InstagramBtn"));
  EXPECT_EQ(PrefKeys::ScocialBtnType.Get(), 4);
  EXPECT_EQ(Count("url", "url", "https://twitter.com/policecarstunts"), 1);
  // Read after the click and before the wait, so the reward has to arrive during the 2.1 s. A
  // reward paid at once would already be in this number and fail the check.
  const int coins = PrefKeys::InGameCoins.Get();
  Seconds(2.1);
  EXPECT_EQ(PrefKeys::InGameCoins.Get(), coins + panel->TwitterRewardCoins);
}

}  // namespace
}  // namespace pc
