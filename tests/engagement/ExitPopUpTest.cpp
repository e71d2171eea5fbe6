// The exit pop-up's question by place, the back key twice, Yes in a car jump,
// and screens that have gone.
#include "engagement/ExitPopUp.h"

#include "engagement/EngagementGame.h"
#include "platform/engine/Application.h"
#include "services/Firebase_Manager_kx.h"

namespace pc {
namespace {

using testing::EngagementGame;

// An empty behaviour that stands in as the owner of a screen's callbacks. It belongs to the loaded
// scene, so loading another scene takes it away.
struct Stand : Behaviour {};

class ExitPopUpTest : public EngagementGame {
 protected:
  std::string Question() { return ExitPopUp::instance->Description->text; }
};

TEST_F(ExitPopUpTest, TheQuestionFollowsThePlace) {
  struct Case {
    const char* scene;
    bool levelManager;
    bool carAlive;
    const char* garagePage;  // nullptr, "cars" or "levels"
    const char* question;
  };
  const Case cases[] = {
      {"MainMenu", false, false, nullptr, "Are you sure you want to exit GAME ?"},
      {"MainMenu", false, false, "cars", "Do you want to go back to Main Menu ?"},
      {"MainMenu", false, false, "levels", "Do you want to go back to Main Menu ?"},
      {"Zantorel", true, true, nullptr, "Are you sure you want to give up ?"},
      {"Zantorel", true, false, nullptr, "Do you want to go back to Main Menu ?"},
      {"Zantorel", false, true, nullptr, "Are you sure you want to exit GAME ?"},
      {"Zantorel_carJump", true, true, nullptr, "Are you sure you want to exit GAME ?"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.scene) + (c.garagePage ? std::string(" ") + c.garagePage : ""));
    ASSERT_TRUE(LoadScene(c.scene));
    auto* stand = GameObject::Create("Stand")->AddComponent<Stand>();
    ExitPopUp::levelScreen = {};
    if (c.levelManager) ExitPopUp::levelScreen = {stand, [&c] { return c.carAlive; }, {}};
    const std::string page = c.garagePage ? c.garagePage : "";
    ExitPopUp::garageScreen = {stand, [page] { return page == "cars"; }, [page] { return page == "levels"; }, {}};
    Back();
    EXPECT_TRUE(ExitPopUp::instance->isNativeExtiOpened);
    EXPECT_EQ(Question(), c.question);
    Back();
    EXPECT_FALSE(Active("DontDestroyOnLoad/ExitPopUp/ExitInNoNet"));
  }
}

TEST_F(ExitPopUpTest, AScreenThatHasGoneNoLongerShapesTheQuestion) {
  auto* stand = GameObject::Create("Stand")->AddComponent<Stand>();
  ExitPopUp::garageScreen = {stand, [] { return true; }, [] { return true; }, {}};
  Back();
  EXPECT_EQ(Question(), "Do you want to go back to Main Menu ?");
  Back();
  ASSERT_TRUE(LoadScene("PushController"));  // the stand goes with its scene
  Back();
  EXPECT_EQ(Question(), "Are you sure you want to exit GAME ?");
}

TEST_F(ExitPopUpTest, BackTwiceWithinASecondNeverShowsTheCloseControl) {
  GameObject* close = At("DontDestroyOnLoad/ExitPopUp/ExitInNoNet/PopUp/Closebutton");
  ASSERT_NE(close, nullptr);
  Back();
  Seconds(0.5);
  Back();
  // This brings the time since opening to 2 s, well past the 1 s at which the control shows. A
  // delayed call that survived the closing would be caught here. The control's own flag is read,
  // since a hidden parent would mask it.
  Seconds(1.5);
  EXPECT_FALSE(close->activeSelf());
  // Left open, it shows after 1 s.
  Back();
  Seconds(1.1);
  EXPECT_TRUE(close->activeSelf());
}

TEST_F(ExitPopUpTest, YesInACarJumpWithTheCarAliveEndsTheRunAndKeepsTheGame) {
  ASSERT_TRUE(LoadScene("Zantorel_carJump"));
  int completed = 0;
  auto* stand = GameObject::Create("Stand")->AddComponent<Stand>();
  // The third member is the callback that ends the run; here it only counts its calls.
  ExitPopUp::levelScreen = {stand, [] { return true; }, [&] { ++completed; }};
  Back();
  ExitPopUp::instance->YesClick();
  // The wait leaves time for a second completion or a late quit to turn up before the checks.
  Seconds(2);
  EXPECT_EQ(completed, 1);
  EXPECT_EQ(Firebase_Manager_kx::currentReason, failCoz::escape);
  EXPECT_FALSE(Application::quitRequested());
  EXPECT_FALSE(ExitPopUp::instance->isNativeExtiOpened);
}

}  // namespace
}  // namespace pc
