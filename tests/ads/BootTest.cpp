// The ad objects of the real boot scene: built, kept across every scene,
// and reachable by the paths QA types.

#include <gtest/gtest.h>

#include <string>

#include "ads/AdController.h"
#include "ads/AdManager.h"
#include "ads/AdNetworks.h"
#include "ads/CallbacksController.h"
#include "ads/CoinsAddedPopUp.h"
#include "engagement/ExitPopUp.h"
#include "engagement/RatePage.h"
#include "engagement/SharePage.h"
#include "platform/ads/AdsSimulation.h"
#include "platform/engine/Engine.h"
#include "scenes/BuildList.h"

namespace pc {
namespace {

TEST(BootAds, TheAdObjectsSurviveEverySceneAndTheCoinsPopUpStartsHidden) {
  // The controller keeps static state that outlives a test, so it is reset before the engine
  // exists.
  AdController::ResetForLaunch();
  EngineOptions options;
  options.contentDir = std::filesystem::path(PC_SOURCE_DIR) / "content";  // the ramp level is built from it
  Engine engine(std::move(options));
  EngineAdsHost host;
  AdsSimulation sim(host, AdsProfile::Default());
  // Installed before Boot, so the networks are in place by the time the boot scene's objects first
  // run.
  AdNetworks::Install(&sim.mediation(), &sim.second());
  engine.SetBuildList(GameBuildList());
  engine.Boot();
  for (int i = 0; i < 5; ++i) engine.Step();
  // MainMenu comes first and last, so the objects are also checked after a return to a scene
  // already visited.
  for (const char* scene : {"MainMenu", "Zantorel", "Zantorel_carJump", "MainMenu"}) {
    SCOPED_TRACE(scene);
    engine.LoadScene(std::string_view(scene));
    for (int i = 0; i < 3; ++i) engine.Step();
    EXPECT_EQ(engine.activeScene().name, scene);
    // A fatal check, unlike the ones around it, because the last expectation of the loop
    // dereferences this instance; the same holds for the pop-up below.
    ASSERT_TRUE(AdManager::instance);
    EXPECT_TRUE(AdController::instance);
    EXPECT_TRUE(CallbacksController::instance);
    EXPECT_TRUE(ExitPopUp::instance);
    EXPECT_TRUE(RatePage::instance);
    EXPECT_TRUE(SharePage::instance);
    ASSERT_TRUE(CoinsAddedPopUp::instance);
    EXPECT_FALSE(CoinsAddedPopUp::instance->isOpen());
    EXPECT_EQ(CallbacksController::instance->gameObject(), AdManager::instance->gameObject())
        << "the reward callbacks sit on the session object";
  }
  // The paths are checked after four scene changes, so they show that the children of the kept
  // objects survived as well, down to single buttons and texts.
  for (const char* path : {"DontDestroyOnLoad/AdController", "DontDestroyOnLoad/ExitPopUp",
                           "DontDestroyOnLoad/PopUpCanvas/CoinsAddedPopUp/Page/PopUp/CloseBtn",
                           "DontDestroyOnLoad/PopUpCanvas/CoinsAddedPopUp/Page/PopUp/WatchVideoBtn",
                           "DontDestroyOnLoad/PopUpCanvas/RatePage/Page/PopUp/Desc",
                           "DontDestroyOnLoad/PopUpCanvas/SharePage/Page/PopUp/Desc"}) {
    EXPECT_NE(engine.FindPath(path), nullptr) << path;
  }
  // The installed pointers lead into sim, a local of this test, so they have to be withdrawn
  // before it is destroyed.
  AdNetworks::Uninstall();
}

}  // namespace
}  // namespace pc
