// The window's pointer on the screens: a pedal is held for as long as the
// pointer is down on it, a button clicks once when the pointer lifts on it and
// not when it slid off first, elements sit at their anchors (also inside an
// element the game resizes), and a shown ad takes the pointer.

#include <gtest/gtest.h>

#include "imgui.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Input.h"
#include "platform/ui/Widgets.h"
#include "platform/vehicle/DriveButton.h"
#include "platform/view/ScreenView.h"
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

}  // namespace
}  // namespace pc
