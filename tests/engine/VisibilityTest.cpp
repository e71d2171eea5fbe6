// What the enabled cameras see: a box against one camera's view, a renderer's
// box from its object's colliders, and OnBecameVisible / OnBecameInvisible
// once per change as objects move, cameras switch and objects go away.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/EngineProbe.h"
#include "platform/engine/Rendering.h"
#include "platform/engine/Visibility.h"
#include "platform/physics/Collider.h"

using namespace pc;
using namespace pc::testing;

namespace {

// Hears what the visibility pass tells its object, after its own LateUpdate.
class Watcher : public Behaviour {
 public:
  Watcher(Calls& calls, std::string tag) : m_calls(calls), m_tag(std::move(tag)) {}
  void LateUpdate() override {
    if (onLateUpdate) onLateUpdate();
  }
  void OnBecameVisible() override {
    m_calls.push_back(m_tag + ".Visible");
    if (onVisible) onVisible();
  }
  void OnBecameInvisible() override { m_calls.push_back(m_tag + ".Invisible"); }
  std::function<void()> onLateUpdate, onVisible;

 private:
  Calls& m_calls;
  std::string m_tag;
};

struct SeesCase {
  const char* name;
  Vector3 center;
  Vector3 extents;
  bool seen;
};

struct CameraSees : ::testing::TestWithParam<SeesCase> {};

// A camera at the origin looking along +z: 60 degrees high, 16:9 wide, 0.3 to 1000 m.
TEST_P(CameraSees, ABoxIsSeenWhenAnyPartIsInsideTheView) {
  Engine engine;
  auto* cam = GameObject::Create("Cam")->AddComponent<Camera>();
  const SeesCase& c = GetParam();
  EXPECT_EQ(cam->Sees({c.center, c.extents}), c.seen);
}

INSTANTIATE_TEST_SUITE_P(
    Boxes, CameraSees,
    ::testing::Values(SeesCase{"inFront", {0, 0, 10}, {0.5f, 0.5f, 0.5f}, true},
                      SeesCase{"behind", {0, 0, -10}, {0.5f, 0.5f, 0.5f}, false},
                      SeesCase{"nearerThanNearPlane", {0, 0, 0.1f}, {0.1f, 0.1f, 0.1f}, false},
                      SeesCase{"aroundTheCamera", {0, 0, 0}, {5, 5, 5}, true},
                      SeesCase{"beyondFarPlane", {0, 0, 1010}, {5, 5, 5}, false},
                      SeesCase{"reachingBackFromBeyondFarPlane", {0, 0, 1010}, {5, 5, 20}, true},
                      // tan 30 = 0.577 high, 1.026 wide at 16:9.
                      SeesCase{"insideWidth", {9.5f, 0, 10}, {0.1f, 0.1f, 0.1f}, true},
                      SeesCase{"outsideWidth", {11, 0, 10}, {0.1f, 0.1f, 0.1f}, false},
                      SeesCase{"aboveTheHeight", {0, 7, 10}, {0.1f, 0.1f, 0.1f}, false},
                      SeesCase{"belowTheHeight", {0, -7, 10}, {0.1f, 0.1f, 0.1f}, false},
                      SeesCase{"straddlingTheLeftEdge", {-12, 0, 10}, {2, 0.1f, 0.1f}, true}),
    [](const auto& i) { return std::string(i.param.name); });

TEST(CameraSeesTurned, TheViewFollowsTheCameraPose) {
  Engine engine;
  GameObject* go = GameObject::Create("Cam");
  auto* cam = go->AddComponent<Camera>();
  go->transform().setPosition({100, 0, 0});
  go->transform().setEulerAngles({0, 90, 0});  // looking along +x
  EXPECT_TRUE(cam->Sees({{110, 0, 0}, {0.5f, 0.5f, 0.5f}}));
  EXPECT_FALSE(cam->Sees({{90, 0, 0}, {0.5f, 0.5f, 0.5f}}));
  EXPECT_FALSE(cam->Sees({{0, 0, 10}, {0.5f, 0.5f, 0.5f}}));
}

TEST(RendererBounds, TheObjectsCollidersMakeTheBoxTurnedAndScaledWithIt) {
  Engine engine;
  GameObject* go = GameObject::Create("Road");
  auto* r = go->AddComponent<Renderer>();
  go->transform().setPosition({1, 2, 3});
  go->transform().setEulerAngles({0, 90, 0});
  go->transform().setLocalScale({2, 1, 1});
  Bounds model = r->bounds();  // no collider: the unit model box
  EXPECT_NEAR(model.extents.x, 0.5f, 1e-4f);
  EXPECT_NEAR(model.extents.z, 1.0f, 1e-4f);

  auto* box = go->AddComponent<BoxCollider>();
  box->size = {1, 1, 10};
  box->center = {0, 0, 5};
  auto* ball = go->AddComponent<SphereCollider>();
  ball->radius = 1;
  Bounds b = r->bounds();
  // Local x from -1 to 1 and z from -1 to 10; scaled x by 2, then turned onto world z and x.
  EXPECT_NEAR(b.center.x, 1 + 4.5f, 1e-4f);
  EXPECT_NEAR(b.center.z, 3, 1e-4f);
  EXPECT_NEAR(b.extents.x, 5.5f, 1e-4f);
  EXPECT_NEAR(b.extents.y, 1, 1e-4f);
  EXPECT_NEAR(b.extents.z, 2, 1e-4f);

  ball->setEnabled(false);  // a switched-off collider no longer counts
  EXPECT_NEAR(r->bounds().extents.z, 1, 1e-4f);
}

struct VisibilityFixture : ::testing::Test {
  Engine engine;
  Calls calls;
  GameObject* camObject = GameObject::Create("Cam");
  Camera* cam = camObject->AddComponent<Camera>();
  GameObject* target = GameObject::Create("Target");
  Renderer* renderer = target->AddComponent<Renderer>();
  Watcher* watcher = target->AddComponent<Watcher>(calls, "t");

  void Frames(int n) {
    for (int i = 0; i < n; ++i) engine.Step(0.02);
  }
  std::string Heard() { return Joined(Take(calls)); }
};

TEST_F(VisibilityFixture, EachChangeIsHeardOnceAsTheObjectMovesInAndOutOfView) {
  target->transform().setPosition({0, 0, 10});
  Frames(1);
  EXPECT_EQ(Heard(), "t.Visible");
  EXPECT_TRUE(renderer->isVisible());
  Frames(5);
  EXPECT_EQ(Heard(), "");

  target->transform().setPosition({0, 0, -10});
  Frames(3);
  EXPECT_EQ(Heard(), "t.Invisible");
  EXPECT_FALSE(renderer->isVisible());

  // Sliding out sideways, a step a frame: heard on the frame its last edge leaves.
  target->transform().setPosition({0, 0, 10});
  Frames(1);
  EXPECT_EQ(Heard(), "t.Visible");
  int frame = 0;
  while (renderer->isVisible() && frame < 100) {
    target->transform().setPosition({static_cast<float>(++frame), 0, 10});
    Frames(1);
  }
  // Its inner edge (x - 0.5) passes the view's edge at the box's far face, 1.026 x 10.5, at x = 11.28.
  EXPECT_EQ(frame, 12);
  EXPECT_EQ(Heard(), "t.Invisible");
}

// The window gives the screen's shape: a wider screen sees further to the sides,
// through the cameras enabled now and those enabled later.
TEST_F(VisibilityFixture, CamerasTakeTheScreensAspect) {
  target->transform().setPosition({13, 0, 10});  // past the edge of a 16:9 view (10.8 m at its far face)
  Frames(1);
  EXPECT_EQ(Heard(), "");
  Visibility::Get().SetScreenAspect(21.0f / 9.0f);  // 14.1 m
  EXPECT_FLOAT_EQ(cam->aspect, 21.0f / 9.0f);
  Frames(1);
  EXPECT_EQ(Heard(), "t.Visible");

  for (float noShape : {0.0f, -1.0f, std::nanf("")}) Visibility::Get().SetScreenAspect(noShape);
  EXPECT_FLOAT_EQ(cam->aspect, 21.0f / 9.0f) << "a size that is no shape changed the camera";
  EXPECT_FLOAT_EQ(GameObject::Create("Later")->AddComponent<Camera>()->aspect, 21.0f / 9.0f);
  cam->setEnabled(false);
  Visibility::Get().SetScreenAspect(4.0f / 3.0f);
  cam->setEnabled(true);
  EXPECT_FLOAT_EQ(cam->aspect, 4.0f / 3.0f) << "a camera switched off while the screen changed";
  EXPECT_FLOAT_EQ(engine.render().screenAspect, 4.0f / 3.0f);
}

TEST_F(VisibilityFixture, ACameraMovedInLateUpdateCountsTheSameFrame) {
  target->transform().setPosition({0, 0, -10});
  watcher->onLateUpdate = [this] { camObject->transform().setEulerAngles({0, 180, 0}); };
  Frames(1);
  EXPECT_EQ(Heard(), "t.Visible");
}

TEST_F(VisibilityFixture, SwitchingCamerasReevaluatesAndAnyEnabledCameraCounts) {
  target->transform().setPosition({0, 0, 10});
  GameObject* back = GameObject::Create("BackCam");
  back->AddComponent<Camera>();
  back->transform().setEulerAngles({0, 180, 0});  // looking away from the target
  back->SetActive(false);
  Frames(1);
  EXPECT_EQ(Heard(), "t.Visible");

  camObject->SetActive(false);
  back->SetActive(true);
  Frames(1);
  EXPECT_EQ(Heard(), "t.Invisible");

  // Both on: the front one sees it.
  camObject->SetActive(true);
  Frames(1);
  EXPECT_EQ(Heard(), "t.Visible");
  cam->setEnabled(false);
  Frames(1);
  EXPECT_EQ(Heard(), "t.Invisible");

  // No camera at all: nothing is seen, and nothing more is heard.
  back->SetActive(false);
  Frames(2);
  EXPECT_EQ(Heard(), "");
  cam->setEnabled(true);
  Frames(1);
  EXPECT_EQ(Heard(), "t.Visible");
}

TEST_F(VisibilityFixture, ADeactivatedObjectOrSwitchedOffRendererIsNoLongerSeen) {
  target->transform().setPosition({0, 0, 10});
  Frames(1);
  EXPECT_EQ(Heard(), "t.Visible");

  target->SetActive(false);
  Frames(1);
  EXPECT_EQ(Heard(), "t.Invisible");  // heard although its behaviours are off
  EXPECT_FALSE(renderer->isVisible());
  Frames(2);
  EXPECT_EQ(Heard(), "");
  target->SetActive(true);
  Frames(1);
  EXPECT_EQ(Heard(), "t.Visible");

  renderer->setEnabled(false);
  Frames(1);
  EXPECT_EQ(Heard(), "t.Invisible");
  renderer->setEnabled(true);
  Frames(1);
  EXPECT_EQ(Heard(), "t.Visible");

  // Off and on again within one frame: nothing changed at the pass.
  target->SetActive(false);
  target->SetActive(true);
  Frames(1);
  EXPECT_EQ(Heard(), "");
}

TEST_F(VisibilityFixture, ADestroyedObjectHearsNothingAndItsNeighboursStillDo) {
  GameObject* other = GameObject::Create("Other");
  other->AddComponent<Renderer>();
  other->AddComponent<Watcher>(calls, "o");
  target->transform().setPosition({0, 0, 10});
  other->transform().setPosition({0, 0, 20});
  Frames(1);
  EXPECT_EQ(Heard(), "t.Visible o.Visible");

  Destroy(target);
  Frames(2);
  EXPECT_EQ(Heard(), "");
  other->transform().setPosition({0, 0, -20});
  Frames(1);
  EXPECT_EQ(Heard(), "o.Invisible");
}

TEST_F(VisibilityFixture, ARendererSwitchedOffByAnotherListenerInThePassHearsNothing) {
  GameObject* other = GameObject::Create("Other");
  auto* otherRenderer = other->AddComponent<Renderer>();
  other->AddComponent<Watcher>(calls, "o");
  target->transform().setPosition({0, 0, 10});
  other->transform().setPosition({0, 0, 20});
  watcher->onVisible = [&] { other->SetActive(false); };
  Frames(2);
  // Both came into view in the same pass, but the other left before it was told.
  EXPECT_EQ(Heard(), "t.Visible");
  EXPECT_FALSE(otherRenderer->isVisible());
  other->SetActive(true);
  Frames(1);
  EXPECT_EQ(Heard(), "o.Visible");
}

// Listeners are known by the hooks they override, whichever one and however declared.
class HearsOnlyLeaving : public Behaviour {
  void OnBecameInvisible() override {}
};
class HearsFromItsBase : public Watcher {
  using Watcher::Watcher;
};
class Deaf : public Behaviour {
  void Update() override {}
};
static_assert(!LeavesVisibilityHooks<Watcher>);
static_assert(!LeavesVisibilityHooks<HearsOnlyLeaving>);
static_assert(!LeavesVisibilityHooks<HearsFromItsBase>);
static_assert(LeavesVisibilityHooks<Deaf>);
static_assert(LeavesVisibilityHooks<Renderer>);

// A renderer no behaviour listens to stays out of the pass, and still answers when asked.
TEST(VisibilityUnwatched, ARendererWithoutListenersAnswersWhenAsked) {
  Engine engine;
  GameObject::Create("Cam")->AddComponent<Camera>();
  GameObject* go = GameObject::Create("Plain");
  auto* r = go->AddComponent<Renderer>();
  go->AddComponent<Deaf>();
  go->transform().setPosition({0, 0, 10});
  EXPECT_TRUE(r->isVisible());  // before any frame
  engine.Step(0.02);
  go->transform().setPosition({0, 0, -10});
  EXPECT_FALSE(r->isVisible());  // at once, not at the next pass
  go->transform().setPosition({0, 0, 10});
  r->setEnabled(false);
  EXPECT_FALSE(r->isVisible());
  r->setEnabled(true);
  go->SetActive(false);
  EXPECT_FALSE(r->isVisible());
}

TEST_F(VisibilityFixture, AListenerAddedOrDestroyedLaterStartsOrStopsTheWatch) {
  GameObject* other = GameObject::Create("Other");
  auto* otherRenderer = other->AddComponent<Renderer>();
  other->transform().setPosition({0, 0, 10});
  target->transform().setPosition({0, 0, -10});
  Frames(2);
  EXPECT_EQ(Heard(), "");

  auto* late = other->AddComponent<Watcher>(calls, "o");
  Frames(1);
  EXPECT_EQ(Heard(), "o.Visible");

  // Its last listener gone, the renderer leaves the pass without a word; a new one, still
  // in view, hears it come into view anew.
  Destroy(late);
  Frames(1);
  EXPECT_EQ(Heard(), "");
  EXPECT_TRUE(otherRenderer->isVisible());
  other->AddComponent<Watcher>(calls, "n");
  Frames(1);
  EXPECT_EQ(Heard(), "n.Visible");
}

}  // namespace
