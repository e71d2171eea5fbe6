// The game's screens drawn from the real scenes at the reference screen and
// at other window shapes. The menu: nothing is drawn off the window while it
// comes in, every label of the garage lies inside the window, no two buttons a player sees overlap, the chosen car's frame keeps
// off the Back button, and the pop-up keeps its texts and buttons inside its
// panel, apart. The driving scenes: their controls, pages and outcome screens
// are drawn inside the window and no two controls overlap.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "imgui.h"
#include "menus/Level_selection_UI.h"
#include "menus/MenuTestSupport.h"
#include "levels/GameOverController.h"
#include "platform/engine/Input.h"
#include "platform/engine/PrefsStore.h"
#include "platform/vehicle/DriveButton.h"
#include "platform/view/ScreenView.h"

namespace pc {
namespace {

const std::string kGarage = "Canvas/CarSelection/";
const std::string kExitPanel = "DontDestroyOnLoad/ExitPopUp/ExitInNoNet/PopUp";

struct WindowShape {
  const char* name;
  float width, height;
};

const WindowShape kShapes[] = {
    {"reference", 1280, 720}, {"full HD", 1920, 1080}, {"narrow 4:3", 800, 600},
    {"wide 21:9", 1680, 720}, {"small", 640, 360},     {"tall", 720, 1280},
};

bool Overlap(const Rect& a, const Rect& b) {
  constexpr float kTouch = 0.5f;  // edges that meet do not overlap
  return a.x + a.width > b.x + kTouch && b.x + b.width > a.x + kTouch && a.y + a.height > b.y + kTouch &&
         b.y + b.height > a.y + kTouch;
}

bool Inside(const Rect& r, const Rect& room) {
  constexpr float kSlack = 0.5f;
  return r.x >= room.x - kSlack && r.y >= room.y - kSlack && r.x + r.width <= room.x + room.width + kSlack &&
         r.y + r.height <= room.y + room.height + kSlack;
}

std::string Describe(const std::string& path, const Rect& r) {
  return path + " at " + std::to_string(r.x) + ", " + std::to_string(r.y) + " size " + std::to_string(r.width) +
         " x " + std::to_string(r.height);
}

class ScreenLayoutTest : public ::testing::TestWithParam<WindowShape> {
 protected:
  testing::MenuLaunch menu;
  ScreenView view;
  ImGuiContext* gui = ImGui::CreateContext();

  ScreenLayoutTest() {
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    // Letters as large as the window's typeface draws them by default.
    ImFontConfig font;
    font.SizePixels = 48;
    io.Fonts->AddFontDefault(&font);
    unsigned char* pixels = nullptr;
    int w = 0, h = 0;
    io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
  }
  // The first launch greets with the welcome gift; claimed, the garage is in view.
  void ClaimWelcomeGift() {
    menu.TapAt("DontDestroyOnLoad/PopUpCanvas/WelcomeGiftPage/Page/PopUp/ClaimButton");
    menu.Seconds(2);
  }
  ~ScreenLayoutTest() override { ImGui::DestroyContext(gui); }

  struct Drawn {
    std::string path;
    Rect rect;
    GameObject* object;
  };
  // What the window would draw of the last frame at this shape, below `prefix`.
  std::vector<Drawn> Draw(const std::string& prefix) {
    const WindowShape shape = GetParam();
    ImGui::GetIO().DisplaySize = ImVec2(shape.width, shape.height);
    ImGui::NewFrame();
    view.Draw(*menu.engine, shape.width, shape.height);
    ImGui::EndFrame();
    std::vector<Drawn> out;
    for (auto& [path, rect] : view.DrawnRects()) {
      if (path.rfind(prefix, 0) == 0) out.push_back({path, rect, menu.engine->FindPath(path)});
    }
    return out;
  }
  static bool IsLabel(const Drawn& d) {
    auto* t = d.object ? d.object->GetComponent<Text>() : nullptr;
    return t && !t->text.empty() && t->isActiveAndEnabled();
  }
  // A button a player sees: the garage's clear tap area over the car is not one.
  static bool IsSeenButton(const Drawn& d) {
    if (!d.object || !d.object->GetComponent<Button>()) return false;
    auto* image = d.object->GetComponent<Image>();
    return image && image->isActiveAndEnabled() && image->drawnAlpha() > 0.01f;
  }
  // Every vertex of the last drawing lies on the window (half a stroke of slack).
  void ExpectAllOnTheWindow() {
    const WindowShape shape = GetParam();
    const ImDrawList* list = ImGui::GetBackgroundDrawList();
    ASSERT_GT(list->VtxBuffer.Size, 0);
    int off = 0;
    ImVec2 first{};
    for (const ImDrawVert& v : list->VtxBuffer) {
      if (v.pos.x < -2 || v.pos.y < -2 || v.pos.x > shape.width + 2 || v.pos.y > shape.height + 2) {
        if (!off++) first = v.pos;
      }
    }
    EXPECT_EQ(off, 0) << "drawn off the window, first at " << first.x << ", " << first.y;
  }
  static void ExpectApart(const std::vector<const Drawn*>& buttons) {
    for (size_t i = 0; i < buttons.size(); ++i) {
      for (size_t j = i + 1; j < buttons.size(); ++j) {
        EXPECT_FALSE(Overlap(buttons[i]->rect, buttons[j]->rect))
            << Describe(buttons[i]->path, buttons[i]->rect) << " overlaps " << Describe(buttons[j]->path, buttons[j]->rect);
      }
    }
  }
};

// While the menu comes in (its buttons grow from nothing, the welcome page
// opens over it) and once it stands, no stroke or letter lands off the window.
TEST_P(ScreenLayoutTest, NothingIsDrawnOffTheWindowWhileTheMenuComesIn) {
  for (int step = 0; step < 40; ++step) {
    SCOPED_TRACE("frame " + std::to_string(step * 6) + " after the launch's first menu frames");
    Draw("");
    ExpectAllOnTheWindow();
    if (HasFailure()) break;
    for (int i = 0; i < 6; ++i) menu.engine->Step();
  }
}

// A ramp level and the car jump, driving and then over their outcome pages:
// the controls (pedals, pause, give up, fog, the quality choice, the jump's
// upgrades and buttons) and each page's own buttons drawn on the window, apart.
TEST_P(ScreenLayoutTest, TheDrivingScreensStayOnTheWindowWithTheirControlsApart) {
  ClaimWelcomeGift();
  const struct {
    const char* scene;
    const char* outcome;  // the page the debug key L opens
    bool distance;        // the page shows the jump's distance and its bar
  } scenes[] = {{"Zantorel", "Canvas/LevelCompleted/LevelCompletedPage", false},
                {"Zantorel_carJump", "Canvas/GameOver/LevelCompletedPage", true}};
  for (const auto& c : scenes) {
    SCOPED_TRACE(c.scene);
    Level_selection_UI::SelectedLevelTemp = 1;
    menu.engine->LoadScene(c.scene);
    menu.Seconds(3);
    ASSERT_EQ(menu.engine->activeScene().name, c.scene);
    for (const char* state : {"before the start", "driving", "over the outcome page"}) {
      SCOPED_TRACE(state);
      const bool over = std::string(state) == "over the outcome page";
      if (std::string(state) == "driving" && menu.engine->FindPath("Canvas/TapToPlay")) {
        ASSERT_EQ(menu.TapAt("Canvas/TapToPlay"), TapResult::Pressed);  // the jump's upgrades give way to the pedals
        menu.Seconds(0.5);
      }
      if (over) {
        auto* jump = menu.engine->FindPath("Canvas/GameOver");
        if (jump) {
          jump->GetComponent<GameOverController>()->LevelCompleted();
        } else {
          menu.engine->input().PressKey(KeyCode::L);
        }
        menu.Seconds(3);  // the page's pieces slide and grow in
        ASSERT_TRUE(menu.Active(c.outcome));
      }
      const std::vector<Drawn> drawn = Draw("");
      ExpectAllOnTheWindow();
      std::vector<const Drawn*> controls;
      for (const Drawn& d : drawn) {
        const bool control = IsSeenButton(d) || (d.object && (d.object->GetComponent<Dropdown>() ||
                                                              d.object->GetComponent<DriveButton>()));
        if (control && (d.path.starts_with("Canvas/") || d.path.starts_with("QualityCanvas/"))) controls.push_back(&d);
      }
      EXPECT_GE(controls.size(), 3u) << "the scene's controls were not drawn";
      ExpectApart(controls);
      if (over) {
        int distance = 0;
        for (const Drawn& d : drawn) {
          if (d.path == std::string(c.outcome) + "/Distance" || d.path == std::string(c.outcome) + "/DistanceBar") {
            ++distance;
          }
        }
        EXPECT_EQ(distance, c.distance ? 2 : 0) << "the distance text and bar on the completion page";
      }
    }
  }
}

TEST_P(ScreenLayoutTest, TheGaragesLabelsStayInTheWindowAndItsButtonsApart) {
  ClaimWelcomeGift();
  ASSERT_TRUE(menu.Active("Canvas/CarSelection"));
  // The last car has the longest statistic bars; the first one's frame sits
  // nearest the Back button's corner.
  for (const char* car : {"MiniCars/Car5", "MiniCars/Car1", "MiniCars/Car0"}) {
    SCOPED_TRACE(car);
    menu.TapAt(kGarage + car);
    menu.Seconds(1.5);  // the price, the buy button and the car settle
    const std::vector<Drawn> drawn = Draw(kGarage);
    const Rect window{0, 0, GetParam().width, GetParam().height};
    std::vector<const Drawn*> buttons;
    const Drawn* back = nullptr;
    const Drawn* frame = nullptr;
    int labels = 0;
    for (const Drawn& d : drawn) {
      if (IsLabel(d)) {
        ++labels;
        EXPECT_TRUE(Inside(d.rect, window)) << Describe(d.path, d.rect) << " runs off the window";
      }
      if (IsSeenButton(d)) buttons.push_back(&d);
      if (d.path.starts_with(kGarage + "CarDetails/") && !d.object->GetComponent<Button>() && d.rect.width > 0 &&
          d.object->GetComponent<Image>() && !d.path.ends_with("Track")) {
        // A statistic's bar, as long as the car's value: on the window, clear of its video button
        // (the track under it is as long as a full bar).
        EXPECT_TRUE(Inside(d.rect, window)) << Describe(d.path, d.rect) << " runs off the window";
        buttons.push_back(&d);
      }
      if (d.path == kGarage + "BackButton") back = &d;
      if (d.path.ends_with("/SelectionBorder")) frame = &d;
    }
    EXPECT_GT(labels, 10) << "the garage's labels were not drawn";
    ExpectApart(buttons);
    ASSERT_NE(back, nullptr);
    ASSERT_NE(frame, nullptr);
    EXPECT_TRUE(frame->path.starts_with(kGarage + car)) << frame->path;
    EXPECT_TRUE(Inside(frame->rect, window)) << Describe(frame->path, frame->rect);
    EXPECT_FALSE(Overlap(frame->rect, back->rect)) << Describe(frame->path, frame->rect) << " covers the Back button";
    // The frame surrounds its own car only.
    for (const Drawn* b : buttons) {
      if (b->path.starts_with(kGarage + "MiniCars/") && !frame->path.starts_with(b->path + "/")) {
        EXPECT_FALSE(Overlap(frame->rect, b->rect)) << "the frame reaches " << b->path;
      }
    }
  }
}

// The settings page names its sliders: each caption sits just above its
// slider, on the window, clear of every control of the page.
TEST_P(ScreenLayoutTest, TheSettingsSlidersCarryTheirNamesAboveThem) {
  ClaimWelcomeGift();
  ASSERT_EQ(menu.TapAt(kGarage + "SettingsButton"), TapResult::Pressed);
  menu.Seconds(2.5);  // the sliders slide in
  const std::vector<Drawn> drawn = Draw("Canvas/SettingsPanel/");
  const Rect window{0, 0, GetParam().width, GetParam().height};
  std::vector<const Drawn*> apart;
  for (const Drawn& d : drawn) {
    if (d.object && (IsSeenButton(d) || d.object->GetComponent<Dropdown>() || d.object->GetComponent<Slider>())) {
      apart.push_back(&d);
    }
  }
  for (const char* slider : {"MusicVolume", "SoundVolume", "Quality"}) {
    SCOPED_TRACE(slider);
    const std::string path = std::string("Canvas/SettingsPanel/") + slider;
    const Drawn* bar = nullptr;
    const Drawn* caption = nullptr;
    for (const Drawn& d : drawn) {
      if (d.path == path) bar = &d;
      if (d.path.starts_with(path + "/") && IsLabel(d)) caption = &d;
    }
    ASSERT_NE(bar, nullptr);
    ASSERT_NE(caption, nullptr) << "the slider has no name";
    EXPECT_TRUE(Inside(caption->rect, window)) << Describe(caption->path, caption->rect);
    EXPECT_LE(caption->rect.y + caption->rect.height, bar->rect.y + 0.5f) << "the name is not above its slider";
    EXPECT_LT(bar->rect.y - (caption->rect.y + caption->rect.height), 20 * ScreenView::Scale(window.width, window.height))
        << "far from it";
    apart.push_back(caption);
  }
  ExpectApart(apart);
}

TEST_P(ScreenLayoutTest, TheExitPopUpKeepsItsTextsAndButtonsInsideItsPanelApart) {
  ClaimWelcomeGift();
  menu.engine->input().PressKey(KeyCode::Escape);
  menu.Seconds(2.5);  // the close control shows a moment after the pop-up
  ASSERT_TRUE(menu.Active(kExitPanel + "/Closebutton"));
  const std::vector<Drawn> drawn = Draw(kExitPanel);
  ASSERT_FALSE(drawn.empty());
  ASSERT_EQ(drawn.front().path, kExitPanel);
  const Rect panel = drawn.front().rect;
  // Its code puts it a little below the centre as it opens; it shows centred.
  EXPECT_NEAR(panel.x + panel.width / 2, GetParam().width / 2, 1) << Describe(kExitPanel, panel);
  EXPECT_NEAR(panel.y + panel.height / 2, GetParam().height / 2, 1) << Describe(kExitPanel, panel);
  std::vector<const Drawn*> apart;
  for (const Drawn& d : drawn) {
    if (&d == &drawn.front()) continue;
    if (IsLabel(d) || IsSeenButton(d)) {
      EXPECT_TRUE(Inside(d.rect, panel)) << Describe(d.path, d.rect) << " leaves the panel";
    }
    // A button's own label lies on it; the question must not.
    if (IsSeenButton(d) || (IsLabel(d) && !d.object->GetComponent<Button>() &&
                            !d.object->transform().parent()->gameObject()->GetComponent<Button>())) {
      apart.push_back(&d);
    }
  }
  EXPECT_GE(apart.size(), 5u) << "the question, Yes, No, the video offer, the strip and the close control";
  ExpectApart(apart);
}

// Each result page says what happened at a glance: its title, the coins with
// their icon and unit, the stars, the reason of a failure and the jump's
// distance, all inside the page and apart from each other and its buttons.
TEST_P(ScreenLayoutTest, TheResultPagesShowTheirTitleCoinsStarsAndReasonApart) {
  ClaimWelcomeGift();
  const struct {
    const char* scene;
    const char* page;
    std::vector<std::string> parts;  // below the page, each drawn inside it
  } pages[] = {
      {"Zantorel", "Canvas/LevelCompleted/LevelCompletedPage",
       {"Title", "Stars/Star0", "Stars/Star2", "Rewards", "Rewards/CoinIcon", "Rewards/Unit", "Next", "Menu"}},
      {"Zantorel", "Canvas/LevelFailed/LevelFailPage", {"Title", "Reason", "Stars/Star1", "Menu", "Retry"}},
      {"Zantorel", "Canvas/PreLevelFail", {"Title", "Reason", "Continue", "NoThanks"}},
      {"Zantorel_carJump", "Canvas/GameOver/LevelCompletedPage",
       {"Title", "Rewards", "Rewards/CoinIcon", "Rewards/Unit", "DistanceCaption", "Distance", "DistanceBar", "Retry"}},
  };
  for (const auto& c : pages) {
    SCOPED_TRACE(c.page);
    Level_selection_UI::SelectedLevelTemp = 1;
    menu.engine->LoadScene(c.scene);
    menu.Seconds(3);
    const std::string page = c.page;
    if (page.ends_with("LevelCompletedPage") && menu.engine->FindPath("Canvas/GameOver")) {
      menu.At("Canvas/GameOver").GetComponent<GameOverController>()->LevelCompleted();
    } else if (page.ends_with("LevelCompletedPage")) {
      menu.engine->input().PressKey(KeyCode::L);
    } else {
      menu.engine->input().PressKey(KeyCode::F);
      menu.Seconds(0.5);
      if (page.ends_with("LevelFailPage")) {
        ASSERT_EQ(menu.TapAt("Canvas/PreLevelFail/NoThanks"), TapResult::Pressed);
      }
    }
    menu.Seconds(3);  // the page's pieces slide and grow in
    ASSERT_TRUE(menu.Active(page));
    const std::vector<Drawn> drawn = Draw(page);
    ASSERT_FALSE(drawn.empty());
    const Rect panel = drawn.front().rect;
    for (const std::string& part : c.parts) {
      const auto it =
          std::find_if(drawn.begin(), drawn.end(), [&](const Drawn& d) { return d.path == page + "/" + part; });
      ASSERT_NE(it, drawn.end()) << part << " is not drawn";
      EXPECT_TRUE(Inside(it->rect, panel)) << Describe(it->path, it->rect) << " leaves the page";
      if (it->object->GetComponent<Text>()) {
        EXPECT_FALSE(menu.TextAt(it->path).empty()) << part << " says nothing";
      }
    }
    // Texts of the page itself (not a button's label, not the coins' own icon and unit) and its buttons.
    std::vector<const Drawn*> apart;
    for (const Drawn& d : drawn) {
      if (d.path.find("/WatchVideoToLC") != std::string::npos) continue;  // its own group, checked by its layout
      const GameObject* parent = d.object ? d.object->transform().parent()->gameObject() : nullptr;
      const bool ownLabel = parent && (parent->GetComponent<Button>() || parent->GetComponent<Text>());
      if (IsSeenButton(d) || (IsLabel(d) && !ownLabel && !d.object->GetComponent<Button>())) apart.push_back(&d);
    }
    EXPECT_GE(apart.size(), 3u);
    ExpectApart(apart);
  }
}

// The frame-rate line of `play --fps` sits where it covers no control or text:
// clear of a ramp level's Pause button and of the garage's corners.
TEST_P(ScreenLayoutTest, TheFrameRateLineKeepsClearOfTheControls) {
  ClaimWelcomeGift();
  for (const char* scene : {"MainMenu", "Zantorel", "Zantorel_carJump"}) {
    SCOPED_TRACE(scene);
    if (std::string(scene) != "MainMenu") {
      Level_selection_UI::SelectedLevelTemp = 1;
      menu.engine->LoadScene(scene);
      menu.Seconds(3);
    }
    const WindowShape shape = GetParam();
    ImGui::GetIO().DisplaySize = ImVec2(shape.width, shape.height);
    ImGui::NewFrame();
    view.Draw(*menu.engine, shape.width, shape.height);
    view.DrawFps(60, 1, 2, 3);
    ImGui::EndFrame();
    const Rect line = view.fpsRect();
    EXPECT_GT(line.width, 100);
    EXPECT_TRUE(Inside(line, {0, 0, shape.width, shape.height})) << Describe("fps", line);
    int controls = 0;
    for (auto& [path, rect] : view.DrawnRects()) {
      const GameObject* go = menu.engine->FindPath(path);
      if (!go || !(go->GetComponent<Button>() || go->GetComponent<Dropdown>() || go->GetComponent<Text>())) continue;
      if (rect.width * rect.height > shape.width * shape.height / 4) continue;
      ++controls;
      EXPECT_FALSE(Overlap(line, rect)) << "the line covers " << Describe(path, rect);
    }
    EXPECT_GT(controls, 5);
  }
}

// The garage's locked car lies under its lock: a click on it in the window
// reaches the car and buys it, as a finger's tap does.
TEST_P(ScreenLayoutTest, AClickOnTheLockedCarInTheWindowBuysIt) {
  ClaimWelcomeGift();
  PrefsStore::SetInt("InGameCoins", 5000);
  ASSERT_EQ(menu.TapAt(kGarage + "MiniCars/Car1"), TapResult::Pressed);
  menu.Seconds(1.5);
  ASSERT_TRUE(menu.Active(kGarage + "LockOverlay"));
  EXPECT_EQ(menu.TextAt(kGarage + "SelectButton/Text"), "Buy 2000");
  Draw(kGarage);
  Rect car;
  ASSERT_TRUE(view.RectOf(&menu.At(kGarage + "BuyButton"), car));
  const float x = car.x + car.width / 2, y = car.y + car.height / 2;
  ASSERT_TRUE(view.PointerDown(x, y));
  view.PointerUp(x, y);
  menu.Seconds(0.2);
  EXPECT_TRUE(PrefsStore::HasKey("1")) << "the car was not bought";
  EXPECT_EQ(PrefsStore::GetInt("InGameCoins", 0), 3000);
  EXPECT_EQ(menu.TextAt(kGarage + "SelectButton/Text"), "Select");
}

// The spin's wheel once it stopped: its panel on the window, each prize on
// the wheel, and the result and the collect button below it, apart.
TEST_P(ScreenLayoutTest, TheSpinWheelKeepsItsPrizesOnTheWheelAndItsButtonBelow) {
  ClaimWelcomeGift();
  ASSERT_EQ(menu.TapAt(kGarage + "SpinButton"), TapResult::Pressed);
  menu.Seconds(5);
  const std::string panel = "Canvas/SpinWheel/Page/Panel";
  ASSERT_TRUE(menu.Active(panel + "/CollectButton"));
  const std::vector<Drawn> drawn = Draw(panel);
  auto rectOf = [&](const std::string& path) {
    for (const Drawn& d : drawn) {
      if (d.path == path) return d.rect;
    }
    ADD_FAILURE() << path << " is not drawn";
    return Rect{};
  };
  const Rect page = rectOf(panel), wheel = rectOf(panel + "/Wheel");
  EXPECT_TRUE(Inside(page, {0, 0, GetParam().width, GetParam().height})) << Describe(panel, page);
  int prizes = 0;
  for (const Drawn& d : drawn) {
    if (!d.path.starts_with(panel + "/Wheel/Prize")) continue;
    ++prizes;
    EXPECT_TRUE(Inside(d.rect, wheel)) << Describe(d.path, d.rect) << " leaves the wheel";
  }
  EXPECT_EQ(prizes, 8);
  const Rect result = rectOf(panel + "/Result"), collect = rectOf(panel + "/CollectButton");
  for (const Rect& r : {result, collect}) {
    EXPECT_TRUE(Inside(r, page));
    EXPECT_FALSE(Overlap(r, wheel));
  }
  EXPECT_FALSE(Overlap(result, collect));
}

INSTANTIATE_TEST_SUITE_P(WindowShapes, ScreenLayoutTest, ::testing::ValuesIn(kShapes),
                         [](const ::testing::TestParamInfo<WindowShape>& shape) {
                           std::string name = shape.param.name;
                           for (char& c : name) {
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           }
                           return name;
                         });

}  // namespace
}  // namespace pc
