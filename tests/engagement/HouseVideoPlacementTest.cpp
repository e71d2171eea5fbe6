// Which placement a house video request takes: one, two, and the one marked
// for exit requests; a placement whose screen has gone; a video that does not
// come (404, 500, no answer, not a video) hides the placement, says why in
// the log and leaves the stored progress alone.
#include "ads/ZVKVideoAdButton.h"
#include "ads/ZVK_VideoAd_kx.h"
#include "cloud/CloudTestSupport.h"
#include "engagement/EngagementGame.h"
#include "foundation/GameEnum.h"
#include "foundation/PrefKeys.h"
#include "platform/engine/Log.h"
#include "platform/engine/PrefsStore.h"
#include "platform/engine/VideoPlayer.h"
#include "services/Firebase_Manager_kx.h"

namespace pc {
namespace {

class HouseVideoPlacementTest : public testing::EngagementGame {};

TEST_F(HouseVideoPlacementTest, ChoosesByCountAndPriority) {
  struct Case {
    std::vector<bool> highPriority;  // the placements in the order found
    bool forExit;
    int chosen;  // -1: none
  };
  // A lone placement is taken whatever its mark. Of two, an ordinary request takes the unmarked
  // one and an exit request the marked one: {true, false} gives index 1 without exit and index 0
  // with it. Three unmarked placements give the second one to an exit request.
  const Case cases[] = {
      {{}, false, -1},
      {{false}, false, 0},
      {{true}, false, 0},
      {{false}, true, 0},
      {{false, false}, false, 0},
      {{true, false}, false, 1},
      {{false, true}, false, 0},
      {{true, false}, true, 0},
      {{false, true}, true, 1},
      {{false, false, false}, true, 1},
  };
  PrefKeys::CurrentLevel.Set(3);
  // The list holds levels as text, so this entry matches the current level 3 set just above.
  Firebase_Manager_kx::zvkVinThisLevels = {"3"};
  ASSERT_TRUE(LoadScene("PushController"));  // a screen with no placement of its own
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.highPriority.size() << " placements, exit " << c.forExit);
    // Loading the scene again removes the previous row's placements, so each row chooses among its
    // own only.
    ASSERT_TRUE(LoadScene("PushController"));
    std::vector<ZVKVideoAdButton*> placements;
    for (bool high : c.highPriority) {
      GameObject* go = GameObject::Create("Placement");
      go->AddComponent<RawImage>();
      go->AddComponent<Button>();
      auto* placement = go->AddComponent<ZVKVideoAdButton>();
      placement->HighPriority = high;
      placements.push_back(placement);
    }
    // The found placement is static. Clearing it keeps a result from an earlier request from
    // passing as this row's choice.
    ZVK_VideoAd_kx::foundVideoImage = nullptr;
    ZVK_VideoAd_kx::ZVKVideoAdNow(c.forExit);
    ZVKVideoAdButton* found = ZVK_VideoAd_kx::foundVideoImage.get();
    // The -1 is sorted out before the cast, which would turn it into a huge index.
    EXPECT_EQ(found, c.chosen < 0 ? nullptr : placements[static_cast<size_t>(c.chosen)]);
  }
}

TEST_F(HouseVideoPlacementTest, APlacementWhoseScreenHasGoneIsSkipped) {
  PrefKeys::CurrentLevel.Set(3);
  Firebase_Manager_kx::zvkVinThisLevels = {"3"};
  ASSERT_TRUE(LoadScene("PushController"));
  GameObject* go = GameObject::Create("Placement");
  go->AddComponent<RawImage>();
  go->AddComponent<Button>();
  go->AddComponent<ZVKVideoAdButton>();
  ZVK_VideoAd_kx::ZVKVideoAdNow(false);
  ASSERT_TRUE(ZVK_VideoAd_kx::foundVideoImage);
  ASSERT_TRUE(LoadScene("MainMenu"));
  // The reference turns false once its object has gone with the scene, which is what lets the hide
  // below run without a target.
  EXPECT_FALSE(ZVK_VideoAd_kx::foundVideoImage);
  ZVK_VideoAd_kx::hide();  // nothing to hide any more, and no fault
  EXPECT_FALSE(ZVK_VideoAd_kx::watingToShow);
}

TEST_F(HouseVideoPlacementTest, AVideoThatDoesNotComeHidesThePlacementAndKeepsTheProgress) {
  test::LocalServer server;
  server.http.Get("/missing.mp4", [](const httplib::Request&, httplib::Response& res) { res.status = 404; });
  server.http.Get("/broken.mp4", [](const httplib::Request&, httplib::Response& res) { res.status = 500; });
  server.http.Get("/page.mp4", [](const httplib::Request&, httplib::Response& res) {
    res.set_content("<html>not a video</html>", "text/html");
  });
  server.http.Get("/silent.mp4", [&server](const httplib::Request&, httplib::Response&) { server.Hang(); });
  server.Start();
  PrefKeys::CurrentLevel.Set(3);
  Firebase_Manager_kx::zvkVinThisLevels = {"3"};
  PrefsStore::SetInt(GameEnum::InGameCoins, 1234);
  VideoPlayer* player = ZVK_VideoAd_kx::mee->myvideoPlayer.get();
  ASSERT_NE(player, nullptr);
  player->downloadTimeout = 0.5f;
  struct Case {
    const char* path;
    const char* why;  // in the log line
  };
  const Case cases[] = {
      {"/missing.mp4", "404"},
      {"/broken.mp4", "500"},
      {"/silent.mp4", "download of"},
      {"/page.mp4", "not a video"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    ASSERT_TRUE(LoadScene("PushController"));
    GameObject* go = GameObject::Create("Placement");
    auto* image = go->AddComponent<RawImage>();
    auto* button = go->AddComponent<Button>();
    go->AddComponent<ZVKVideoAdButton>();
    player->url = server.Url(c.path);
    ZVK_VideoAd_kx::ZVKVideoAdNow(false);
    EXPECT_TRUE(ZVK_VideoAd_kx::watingToShow);
    testing::PollUntil([&] { return player->state() == VideoPlayer::State::Error; }, [&] { engine->Step(); });
    ASSERT_EQ(player->state(), VideoPlayer::State::Error);
    EXPECT_NE(player->lastError().find(c.why), std::string::npos) << player->lastError();
    int lines = 0;
    for (const LogLine& line : Log::Lines()) {
      lines += line.level == LogLevel::Error && line.text.find("VideoPlayer") != std::string::npos &&
               line.text.find(c.path) != std::string::npos;
    }
    EXPECT_EQ(lines, 1);
    EXPECT_FALSE(ZVK_VideoAd_kx::watingToShow);
    EXPECT_EQ(image->color.a, 0);
    EXPECT_FALSE(button->interactable);
    // The game goes on.
    Seconds(1.5);
    EXPECT_EQ(engine->activeScene().name, "PushController");
  }
  EXPECT_EQ(PrefsStore::GetInt(GameEnum::InGameCoins, 0), 1234);
  EXPECT_EQ(PrefKeys::CurrentLevel.Get(), 3);
}

}  // namespace
}  // namespace pc
