// The window's pointer on the screens: a pedal is held for as long as the
// pointer is down on it, a button clicks once when the pointer lifts on it and
// not when it slid off first, elements sit at their anchors (also inside an
// element the game resizes), a button out in the world is pressed where the
// camera draws it (only where its box is drawn and nothing solid stands in
// front), and a shown ad takes the pointer.

#include <gtest/gtest.h>

#include <cmath>
#include <tuple>
#include <vector>

#include "imgui.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Input.h"
#include "platform/engine/Rendering.h"
#include "platform/physics/Collider.h"
#include "platform/ui/Widgets.h"
#include "platform/vehicle/DriveButton.h"
#include "platform/view/ScreenView.h"
#include "platform/view/WorldCollector.h"
#include "platform/view/WorldView.h"
#include "scenes/EngagementWidgets.h"

namespace pc {
namespace {

// An ImGui frame without a renderer: the view only fills draw lists.
struct ScreenViewTest : ::testing::Test {
  Engine engine;
  ScreenView view;
  ImGuiContext* gui = ImGui::CreateContext();

  ScreenViewTest() {
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    io.DisplaySize = ImVec2(1280, 720);
    unsigned char* pixels = nullptr;
    int w = 0, h = 0;
    io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
  }
  ~ScreenViewTest() override { ImGui::DestroyContext(gui); }

  GameObject* Element(const char* name, GameObject* parent, Vector2 at, Vector2 size, Vector2 anchor = {0.5f, 0.5f}) {
    GameObject* go = GameObject::Create(name, parent);
    auto* rt = go->AddComponent<RectTransform>();
    rt->sizeDelta = size;
    rt->setAnchoredPosition(at);
    rt->anchorMin = rt->anchorMax = anchor;
    go->AddComponent<Image>();
    return go;
  }
  void Draw(float w = 1280, float h = 720) {
    engine.Step(1.0 / 60);
    ImGui::GetIO().DisplaySize = ImVec2(w, h);
    ImGui::NewFrame();
    view.Draw(engine, w, h);
    ImGui::EndFrame();
  }
  Rect RectOf(GameObject* go) {
    Rect r{};
    EXPECT_TRUE(view.RectOf(go, r)) << go->name() << " was not drawn";
    return r;
  }
};

TEST_F(ScreenViewTest, APedalDrivesWhileThePointerHoldsItAndStopsWhenItLifts) {
  GameObject* canvas = Element("Canvas", nullptr, {}, {1280, 720});
  GameObject* gas = Element("Gas", canvas, {545, -265}, {150, 150}, {1, 0});
  gas->AddComponent<DriveButton>()->control = Control::Gas;
  Draw();
  const Rect r = RectOf(gas);
  EXPECT_NEAR(r.x + r.width / 2, 1280 - 95, 1) << "the pedal holds on to the bottom-right corner";

  ASSERT_TRUE(view.PointerDown(r.x + 10, r.y + 10));
  for (int i = 0; i < 3; ++i) {
    Draw();
    EXPECT_TRUE(engine.input().Held(Control::Gas)) << "frame " << i << " after the press";
  }
  view.PointerUp(r.x + 10, r.y + 10);
  EXPECT_FALSE(engine.input().Held(Control::Gas));
}

TEST_F(ScreenViewTest, TwoFingersHoldGasAndSteeringAtOnceAndEachLiftsOnlyItsOwn) {
  GameObject* canvas = Element("Canvas", nullptr, {}, {1280, 720});
  GameObject* gas = Element("Gas", canvas, {545, -265}, {150, 150}, {1, 0});
  gas->AddComponent<DriveButton>()->control = Control::Gas;
  GameObject* left = Element("Left", canvas, {-545, -265}, {150, 150}, {0, 0});
  left->AddComponent<DriveButton>()->control = Control::Left;
  Draw();
  const Rect g = RectOf(gas), l = RectOf(left);
  constexpr int64_t kGasFinger = 1, kSteerFinger = 2;

  ASSERT_TRUE(view.PointerDown(g.x + 10, g.y + 10, kGasFinger));
  ASSERT_TRUE(view.PointerDown(l.x + 10, l.y + 10, kSteerFinger));
  Draw();
  EXPECT_TRUE(engine.input().Held(Control::Gas)) << "the second finger let go of the first one's pedal";
  EXPECT_TRUE(engine.input().Held(Control::Left));

  view.PointerUp(l.x + 10, l.y + 10, kSteerFinger);
  Draw();
  EXPECT_FALSE(engine.input().Held(Control::Left));
  EXPECT_TRUE(engine.input().Held(Control::Gas)) << "lifting the steering finger lifted the gas";
  // A lift of a finger that pressed nothing (or lifted already) changes nothing.
  view.PointerUp(l.x + 10, l.y + 10, kSteerFinger);
  view.PointerUp(g.x + 10, g.y + 10, 7);
  EXPECT_TRUE(engine.input().Held(Control::Gas));
  view.PointerUp(g.x + 10, g.y + 10, kGasFinger);
  EXPECT_FALSE(engine.input().Held(Control::Gas));
}

TEST_F(ScreenViewTest, AButtonClicksOnceWhenThePointerLiftsOnItAndNotWhenItSlidOff) {
  GameObject* canvas = Element("Canvas", nullptr, {}, {1280, 720});
  GameObject* go = Element("Pause", canvas, {-540, 310}, {160, 60}, {0, 1});
  int clicks = 0;
  go->AddComponent<Button>()->onClick.AddListener([&] { ++clicks; });
  Draw(1600, 720);
  const Rect r = RectOf(go);
  EXPECT_NEAR(r.x, 20, 1) << "a wider window keeps the corner element at its corner";
  const float x = r.x + r.width / 2, y = r.y + r.height / 2;

  view.PointerDown(x, y);
  EXPECT_EQ(clicks, 0) << "a button clicks when the finger lifts";
  view.PointerUp(x, y);
  EXPECT_EQ(clicks, 1);

  view.PointerDown(x, y);
  view.PointerUp(x + 400, y);
  EXPECT_EQ(clicks, 1) << "slid off before letting go";

  go->GetComponent<Button>()->interactable = false;
  Draw(1600, 720);
  view.PointerDown(x, y);
  view.PointerUp(x, y);
  EXPECT_EQ(clicks, 1) << "a button that is not interactable takes no press";
}

// While an ad covers the window the game's screens take no pointer; its skip
// control answers only once the ad may be skipped.
TEST_F(ScreenViewTest, AnAdTakesThePointerAndOnlyItsReadySkipControlAnswers) {
  GameObject* canvas = Element("Canvas", nullptr, {}, {1280, 720});
  GameObject* under = Element("Under", canvas, {500, -300}, {400, 200});
  int clicks = 0, skips = 0;
  under->AddComponent<Button>()->onClick.AddListener([&] { ++clicks; });
  view.onAdSkip = [&] { ++skips; };
  auto frame = [&](double skipIn) {
    engine.Step(1.0 / 60);
    ImGui::NewFrame();
    view.Draw(engine, 1280, 720);
    view.DrawAd({"Mediation Ads", "rewarded", 10, true, skipIn}, 1280, 720);
    ImGui::EndFrame();
  };
  const float x = 1280 - 150, y = 720 - 75;  // the skip control, over the button under it
  frame(2);
  EXPECT_TRUE(view.PointerDown(x, y));
  view.PointerUp(x, y);
  EXPECT_EQ(skips, 0) << "skipped before its time";
  frame(0);
  view.PointerDown(x, y);
  view.PointerUp(x, y);
  EXPECT_EQ(skips, 1);
  view.PointerDown(200, 200);
  view.PointerUp(200, 200);
  EXPECT_EQ(skips, 1);
  EXPECT_EQ(clicks, 0) << "the game's button heard a press through the ad";

  Draw();  // the ad has gone: the button answers again
  Rect r = RectOf(under);
  view.PointerDown(r.x + 10, r.y + 10);
  view.PointerUp(r.x + 10, r.y + 10);
  EXPECT_EQ(clicks, 1);
}

// The remote values may resize the house video's placement; its ad mark stays
// in the placement's top-right corner at every size and window shape.
TEST_F(ScreenViewTest, TheHouseVideoMarkKeepsToItsPlacementsCornerAtAnySize) {
  GameObject* canvas = Element("Canvas", nullptr, {}, {1280, 720});
  GameObject* page = Element("Page", canvas, {}, {680, 700});
  ZVKVideoAdButton* placement = engagement_widgets::AddHouseVideoPlacement(page, {0, -175});
  // Shown whatever level the prefs hold: only where it is drawn matters here.
  placement->setEnabled(false);
  placement->gameObject()->SetActive(true);
  auto* rect = placement->GetComponent<RectTransform>();
  const struct {
    Vector2 size;
    float windowWidth;
  } cases[] = {{{320, 180}, 1280}, {{640, 360}, 1280}, {{640, 360}, 1600}, {{200, 100}, 1280}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.size.x) + " x " + std::to_string(c.size.y) + " in " + std::to_string(c.windowWidth));
    rect->sizeDelta = c.size;
    placement->adSymbol->SetActive(true);
    Draw(c.windowWidth, 720);
    const Rect video = RectOf(placement->gameObject()), mark = RectOf(placement->adSymbol.get());
    EXPECT_NEAR(video.width, c.size.x, 0.5f);
    EXPECT_NEAR(mark.x + mark.width, video.x + video.width, 0.5f) << "the mark left the right edge";
    EXPECT_NEAR(mark.y, video.y, 0.5f) << "the mark left the top edge";
    EXPECT_NEAR(mark.width, 48, 0.5f);
  }
}

// A sprite with a picture of its own looks unlike a plain image and unlike
// the sprite it stands beside on a screen: an open ramp and a locked one, the
// sound on and muted, a lit star and an unlit one; each stays in its box.
TEST_F(ScreenViewTest, SpritesThatStandSideBySideLookApart) {
  GameObject* canvas = Element("Canvas", nullptr, {}, {1280, 720});
  canvas->GetComponent<Image>()->setEnabled(false);  // only the sprite is drawn
  using Look = std::vector<std::tuple<int, int, ImU32>>;
  auto look = [&](const char* sprite, bool button) {
    GameObject* go = Element("Sprite", canvas, {100, 50}, {80, 80});
    go->GetComponent<Image>()->sprite = sprite;
    if (button) go->AddComponent<Button>();
    Draw();
    const Rect r = RectOf(go);
    Look out;
    for (const ImDrawVert& v : ImGui::GetBackgroundDrawList()->VtxBuffer) {
      // A button's shadow and a stroke's edge may reach a few pixels past the box.
      EXPECT_TRUE(v.pos.x >= r.x - 6 && v.pos.x <= r.x + r.width + 6 && v.pos.y >= r.y - 6 &&
                  v.pos.y <= r.y + r.height + 6)
          << sprite << " drew at " << v.pos.x << ", " << v.pos.y;
      out.emplace_back(std::lround(v.pos.x - r.x), std::lround(v.pos.y - r.y), v.col);
    }
    go->SetActive(false);
    return out;
  };
  const struct {
    const char* one;
    const char* other;
    bool button;
  } pairs[] = {{"rampOpen", "lock", false}, {"volume", "mute", true}, {"starEmpty", "star", true}};
  for (const auto& p : pairs) {
    SCOPED_TRACE(std::string(p.one) + " beside " + p.other);
    const Look plain = look("", p.button), one = look(p.one, p.button), other = look(p.other, p.button);
    EXPECT_FALSE(one.empty());
    EXPECT_NE(one, plain) << p.one << " is drawn as a plain image";
    EXPECT_NE(other, plain) << p.other << " is drawn as a plain image";
    EXPECT_NE(one, other) << "the two look the same";
  }
}

// A button out in the world (the share marker's) is pressed where the camera
// draws it: the nearest one under the pointer, and only where no screen
// element is drawn over it; one behind the camera is nowhere to be clicked.
TEST_F(ScreenViewTest, AButtonOutInTheWorldIsPressedWhereTheCameraDrawsIt) {
  int nearClicks = 0, farClicks = 0, sideClicks = 0, behindClicks = 0, screenClicks = 0;
  auto worldButton = [](const char* name, Vector3 at, float size, int& clicks) {
    GameObject* go = GameObject::Create(name);
    go->transform().setPosition(at);
    go->transform().setLocalScale({size, size, size});
    go->AddComponent<Renderer>()->material = "share_button";
    go->AddComponent<Button>()->onClick.AddListener([&clicks] { ++clicks; });
    return go;
  };
  // Drawn as blocks resting on their positions: centred on the camera's axis at 10 m and 20 m.
  GameObject* nearer = worldButton("Near", {0, -0.5f, 10}, 1, nearClicks);
  worldButton("Far", {0, -2, 20}, 4, farClicks);
  GameObject* side = worldButton("Side", {2, -0.5f, 10}, 1, sideClicks);
  GameObject* behind = worldButton("Behind", {0, -0.5f, -10}, 1, behindClicks);
  WorldScene scene;
  auto frame = [&] {
    Draw();
    CollectWorld(engine, scene);
    scene.camera = WorldCamera{};  // at the origin, looking down +z
    scene.camera.position = {0, 0, 0};
    scene.camera.fieldOfView = 60;
    view.SetWorldButtons(scene, 1280, 720);
  };
  auto click = [&](float x, float y) {
    view.PointerDown(x, y);
    view.PointerUp(x, y);
  };
  frame();
  Rect r{};
  ASSERT_TRUE(view.RectOf(nearer, r));
  EXPECT_NEAR(r.x + r.width / 2, 640, 1);
  EXPECT_NEAR(r.y + r.height / 2, 360, 1);
  ASSERT_TRUE(view.RectOf(side, r));
  // 2 m aside at 10 m: tan = 0.2 over tan(30 degrees) of the half height, 360 px.
  EXPECT_NEAR(r.x + r.width / 2, 640 + 0.2f / std::tan(0.5236f) * 360, 4);
  EXPECT_FALSE(view.RectOf(behind, r)) << "a button behind the camera was given a place on the window";

  click(640, 360);
  EXPECT_EQ(nearClicks, 1) << "the nearer button is in front";
  EXPECT_EQ(farClicks, 0);
  click(640 + 50, 360);
  EXPECT_EQ(farClicks, 1) << "beside the near one the far one shows";
  click(765, 360);
  EXPECT_EQ(sideClicks, 1);
  click(200, 600);
  EXPECT_EQ(nearClicks + farClicks + sideClicks + behindClicks, 3) << "a click on the open world pressed something";

  GameObject* canvas = Element("Canvas", nullptr, {}, {1280, 720});
  canvas->GetComponent<Image>()->raycastTarget = false;
  Element("Over", canvas, {0, 0}, {120, 120})->AddComponent<Button>()->onClick.AddListener([&] { ++screenClicks; });
  frame();
  click(640, 360);
  EXPECT_EQ(screenClicks, 1);
  EXPECT_EQ(nearClicks, 1) << "the press went through the screens into the world";
}

// A button out in the world takes a click only where its box is drawn and in
// sight: not in the corners of the rect round a box turned on the window, not
// behind a wall (a collider between the eye and the button), while a trigger
// (a zone the player drives through) hides nothing.
TEST_F(ScreenViewTest, AButtonOutInTheWorldTakesAClickOnlyWhereItIsDrawnAndInSight) {
  int turnedClicks = 0, walledClicks = 0, zonedClicks = 0;
  auto worldButton = [](const char* name, Vector3 at, int& clicks) {
    GameObject* go = GameObject::Create(name);
    go->transform().setPosition(at);
    go->AddComponent<Renderer>()->material = "share_button";
    go->AddComponent<Button>()->onClick.AddListener([&clicks] { ++clicks; });
    return go;
  };
  auto solid = [](const char* name, Vector3 at, Vector3 size, bool trigger) {
    GameObject* go = GameObject::Create(name);
    go->transform().setPosition(at);
    auto* box = go->AddComponent<BoxCollider>();
    box->size = size;
    box->isTrigger = trigger;
  };
  // Turned a quarter round the camera's axis: a diamond on the window, resting on its corner.
  GameObject* turned = worldButton("Turned", {-3, -0.7f, 10}, turnedClicks);
  turned->transform().setEulerAngles({0, 0, 45});
  GameObject* walled = worldButton("Walled", {0, -0.5f, 10}, walledClicks);
  GameObject* zoned = worldButton("Zoned", {3, -0.5f, 10}, zonedClicks);
  solid("Wall", {0, 0, 5}, {1, 1, 0.2f}, false);
  solid("Zone", {1.5f, 0, 5}, {1, 1, 0.2f}, true);
  WorldScene scene;
  Draw();
  CollectWorld(engine, scene);
  scene.camera = WorldCamera{};
  scene.camera.position = {0, 0, 0};
  view.SetWorldButtons(scene, 1280, 720);
  auto clickAt = [&](float x, float y) {
    view.PointerDown(x, y);
    view.PointerUp(x, y);
  };
  auto middle = [&](GameObject* go) {
    Rect r{};
    EXPECT_TRUE(view.RectOf(go, r)) << go->name() << " was not drawn";
    return std::pair{r.x + r.width / 2, r.y + r.height / 2};
  };

  Rect r{};
  ASSERT_TRUE(view.RectOf(turned, r));
  clickAt(r.x + r.width * 0.1f, r.y + r.height * 0.1f);
  EXPECT_EQ(turnedClicks, 0) << "a corner of the rect round the diamond, where nothing is drawn, pressed it";
  const auto [tx, ty] = middle(turned);
  clickAt(tx, ty);
  EXPECT_EQ(turnedClicks, 1);

  const auto [wx, wy] = middle(walled);
  clickAt(wx, wy);
  EXPECT_EQ(walledClicks, 0) << "the button behind the wall took the click";
  const auto [zx, zy] = middle(zoned);
  clickAt(zx, zy);
  EXPECT_EQ(zonedClicks, 1) << "a trigger in front hid the button";

  view.sightBlocked = nullptr;  // without a look at the world's colliders the wall hides nothing
  clickAt(wx, wy);
  EXPECT_EQ(walledClicks, 1);
}

}  // namespace
}  // namespace pc
