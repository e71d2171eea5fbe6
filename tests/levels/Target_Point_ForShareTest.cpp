/*
 * Taps the marker's watch-video and share boards in a headless engine with level 3 open, and reads
 * the results from outside: the boost button's Image, the watched-video count, the board's scale,
 * and the marker's texture offset and button rotation. The fixture opens the level through the
 * menu and looks up the marker before each test. Game time moves when a test steps the engine, so
 * delays are checked by running whole frames rather than by waiting.
 */
#include "levels/Target_Point_ForShare.h"

#include <gtest/gtest.h>

#include "LevelTestSupport.h"
#include "levels/M_GameManager.h"
#include "menus/Level_selection_UI.h"
#include "platform/engine/Rendering.h"
#include "platform/engine/Time.h"
#include "platform/ui/Widgets.h"
#include "platform/vehicle/ChaseCamera.h"
#include "services/Firebase_Manager_kx.h"

namespace pc {
namespace {

// Level 3 of the shipped content, which places the target marker beside its road.
class Target_Point_ForShareTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine = std::make_unique<Engine>(testing::ShippedContent());
    ASSERT_TRUE(testing::OpenLevelFromMenu(*engine, 3));
    engine->Step();
    GameObject* marker = engine->FindPath("GameManager/Levels/Level3(Clone)/Target_Point_ForShare");
    ASSERT_NE(marker, nullptr);
    target = marker->GetComponent<Target_Point_ForShare>();
    ASSERT_NE(target, nullptr);
    ASSERT_NE(target->ButtonsContainer.get(), nullptr);
    boost = M_GameManager::max->boostButton->GetComponent<Image>();
    ASSERT_NE(boost, nullptr);
  }
  // Adding 0.5 before the cast rounds to the nearest whole frame. With a frame of 1/60 s, 14.5 s
  // runs 870 steps even if the division lands just below that.
  void Seconds(double s) {
    const int frames = static_cast<int>(s / engine->HeadlessFrameTime() + 0.5);
    for (int i = 0; i < frames; ++i) engine->Step();
  }
  Button* ButtonOf(const char* name) {
    Transform* t = target->ButtonsContainer->transform().Find(name);
    return t ? t->gameObject()->GetComponent<Button>() : nullptr;
  }

  std::unique_ptr<Engine> engine;
  Target_Point_ForShare* target = nullptr;
  Image* boost = nullptr;
};

// The second press comes at 30 s, so its own hide is due at 75 s. The checks close in on the first
// hide: at 30 + 14.5 = 44.5 s the button still shows, at 45.5 s it is gone.
TEST_F(Target_Point_ForShareTest, WatchVideoLendsTheBoostButtonFor45SecondsFromTheFirstPress) {
  EXPECT_FALSE(boost->enabled()) << "hidden at level start";
  // The count is static and may hold videos from earlier tests in the same process, so later
  // checks compare against this start value.
  const int watched = Firebase_Manager_kx::countWatchedVideo;
  Button* watch = ButtonOf("WatchVideo");
  ASSERT_NE(watch, nullptr);
  ASSERT_EQ(Tap(*watch->gameObject()), TapResult::Pressed);
  EXPECT_TRUE(boost->enabled());
  Seconds(30);
  ASSERT_EQ(Tap(*watch->gameObject()), TapResult::Pressed);  // a second loan inside the first: its own hide comes later
  Seconds(14.5);
  EXPECT_TRUE(boost->enabled());
  Seconds(1);
  EXPECT_FALSE(boost->enabled()) << "the first press's hide still fires at 45 s";
  EXPECT_EQ(Firebase_Manager_kx::countWatchedVideo, watched + 2);

  Button* share = ButtonOf("Share");
  ASSERT_NE(share, nullptr);
  EXPECT_EQ(Tap(*share->gameObject()), TapResult::Pressed);
  EXPECT_FALSE(boost->enabled()) << "sharing lends nothing";
  EXPECT_EQ(Firebase_Manager_kx::countWatchedVideo, watched + 2);
}

// A press on a board acts at once, as it goes down, and the board swells and
// springs back to its size under it.
TEST_F(Target_Point_ForShareTest, APressOnABoardActsAndTheBoardSpringsUnderIt) {
  Button* watch = ButtonOf("WatchVideo");
  ASSERT_NE(watch, nullptr);
  GameObject& board = *watch->gameObject();
  const Vector3 size = board.transform().localScale();
  // The finger is still down and no frame has run, so the boost checked next can come from neither
  // the release nor a later update.
  EXPECT_EQ(FingerDown(board), TapResult::Pressed);
  EXPECT_TRUE(boost->enabled()) << "the press itself lends the boost";
  engine->Step();
  engine->Step();
  EXPECT_GT(board.transform().localScale().x, size.x) << "the board does not swell";
  FingerUp(board, true);
  Seconds(1);
  EXPECT_EQ(board.transform().localScale(), size);
}

TEST_F(Target_Point_ForShareTest, ScrollsAndTurnsItsButtonsToTheCameraOnlyWhileWatched) {
  Renderer* r = target->GetComponent<Renderer>();
  ASSERT_NE(r, nullptr);
  ChaseCamera* camera = ChaseCamera::instance();
  ASSERT_NE(camera, nullptr);
  Transform& buttons = target->ButtonsContainer->transform();

  target->OnBecameInvisible();
  r->textureOffset = {};
  const Quaternion still = buttons.rotation();
  Seconds(1);
  EXPECT_EQ(r->textureOffset.x, 0) << "no scroll while no camera sees it";
  EXPECT_TRUE(buttons.rotation() == still);

  target->OnBecameVisible();
  // The offset follows the absolute game time, not a sum of frame steps: at t = 2 it is (1.2,
  // -1.2), although it was zeroed just before.
  const float t = Time::time();  // the game time of the frame about to run
  engine->Step();
  EXPECT_NEAR(r->textureOffset.x, t * 0.6f, 1e-4);
  EXPECT_NEAR(r->textureOffset.y, -t * 0.6f, 1e-4);
  // Facing the camera about the vertical, never tipped up or down towards it.
  Vector3 toCamera = camera->transform().position() - buttons.position();
  toCamera.y = 0;
  Vector3 facing = buttons.forward();
  EXPECT_NEAR(facing.y, 0, 1e-4);
  facing.y = 0;
  // A dot product of 0.99 allows about 8 degrees between the two headings.
  EXPECT_GT(Vector3::Dot(facing.normalized(), toCamera.normalized()), 0.99f);
  // DeltaAngle wraps the pitch, so 359.9999 degrees counts as level too.
  EXPECT_NEAR(Mathf::DeltaAngle(buttons.eulerAngles().x, 0), 0, 1e-3);
}

}  // namespace
}  // namespace pc
