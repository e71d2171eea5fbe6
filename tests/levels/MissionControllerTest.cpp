// The glass target's pieces after the pane breaks: a piece that lands stays
// where it lies; one that falls past everything of the level leaves the
// physics world instead of falling for the rest of the level; the pane sounds
// as it breaks.
#include <gtest/gtest.h>

#include "foundation/SoundManager.h"
#include "levels/MissionController.h"
#include "platform/engine/Trace.h"
#include "physics/PhysicsTestSupport.h"

namespace pc {
namespace {

TEST(MissionControllerTest, BrokenPiecesBelowTheWorldLeavePhysicsAndLandedOnesStay) {
  Engine e;
  testing::Box("Floor", {0, -0.5f, 0}, {4, 1, 4});
  GameObject* pane = GameObject::Create("GlassTarget");
  pane->transform().setPosition({0, 2, 0});
  GameObject* pieces[2];
  const float xs[2] = {0, 30};  // over the floor, over nothing
  for (int i = 0; i < 2; ++i) {
    pieces[i] = GameObject::Create("Glass" + std::to_string(i), pane);
    pieces[i]->transform().setLocalPosition({xs[i], 0, 0});
    pieces[i]->AddComponent<BoxCollider>()->size = {0.95f, 0.95f, 0.1f};
    pieces[i]->AddComponent<Rigidbody>()->setIsKinematic(true);
  }
  auto* mission = GameObject::Create("Level")->AddComponent<MissionController>();
  mission->targetBreak = pane;
  mission->belowWorld = -30;
  testing::Steps(e, 2);
  const size_t bodies = PhysicsWorld::Get().bodyCount();

  mission->breakGlassTarget();
  testing::Steps(e, 50);  // one second: both still in the air or on the floor
  EXPECT_TRUE(pieces[1]->activeSelf());
  testing::Steps(e, 250);  // five seconds: far below the floor's level
  EXPECT_TRUE(pieces[0]->activeSelf()) << "a landed piece stays";
  EXPECT_GT(pieces[0]->transform().position().y, 0) << "lies on the floor";
  EXPECT_LT(pieces[0]->transform().position().y, 1);
  EXPECT_FALSE(pieces[1]->activeSelf()) << "the piece over nothing is switched off once below the world";
  EXPECT_EQ(PhysicsWorld::Get().bodyCount(), bodies - 1);

  // A landed piece knocked off later is still watched.
  pieces[0]->transform().setPosition({0, -40, 0});
  testing::Steps(e, 60);
  EXPECT_FALSE(pieces[0]->activeSelf());
}

// The pane gives way with the sound of glass once; the pieces already falling make no second one.
TEST(MissionControllerTest, ThePaneBreaksWithTheSoundOfGlassOnce) {
  Engine e;
  GameObject* pane = GameObject::Create("GlassTarget");
  GameObject* piece = GameObject::Create("Glass0", pane);
  piece->AddComponent<BoxCollider>()->size = {0.95f, 0.95f, 0.1f};
  piece->AddComponent<Rigidbody>()->setIsKinematic(true);
  GameObject* sounds = GameObject::Create("SoundManager");
  sounds->SetActive(false);  // the table makes its sources as it wakes, from its entries
  sounds->AddComponent<SoundManager>()->sounds.push_back({"GlassBreak", 0, "GlassBreak", 1, 1, false, {}});
  sounds->SetActive(true);
  auto* mission = GameObject::Create("Level")->AddComponent<MissionController>();
  mission->targetBreak = pane;
  testing::Steps(e, 2);
  auto glass = [&e] { return e.trace().Count("sound"); };
  EXPECT_EQ(glass(), 0);
  mission->breakGlassTarget();
  EXPECT_EQ(glass(), 1);
  mission->breakGlassTarget();
  EXPECT_EQ(glass(), 1);
}

}  // namespace
}  // namespace pc
