// The garage and the exit pop-up over it, drawn from the real menu at the
// reference screen and at other window shapes: nothing is drawn off the
// window while the menu comes in, every label lies inside the window, no two buttons a player sees overlap, the chosen car's frame keeps
// off the Back button, and the pop-up keeps its texts and buttons inside its
// panel, apart.

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "imgui.h"
#include "menus/MenuTestSupport.h"
#include "platform/engine/Input.h"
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

class MenuLayoutTest : public ::testing::TestWithParam<WindowShape> {
 protected:
  testing::MenuLaunch menu;
  ScreenView view;
  ImGuiContext* gui = ImGui::CreateContext();

  MenuLayoutTest() {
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
  ~MenuLayoutTest() override { ImGui::DestroyContext(gui); }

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
TEST_P(MenuLayoutTest, NothingIsDrawnOffTheWindowWhileTheMenuComesIn) {
  const WindowShape shape = GetParam();
  for (int step = 0; step < 40; ++step) {
    SCOPED_TRACE("frame " + std::to_string(step * 6) + " after the launch's first menu frames");
    Draw("");
    const ImDrawList* list = ImGui::GetBackgroundDrawList();
    ASSERT_GT(list->VtxBuffer.Size, 0);
    int off = 0;
    ImVec2 first{};
    for (const ImDrawVert& v : list->VtxBuffer) {
      // Half a stroke's width of slack at the window's edges.
      if (v.pos.x < -2 || v.pos.y < -2 || v.pos.x > shape.width + 2 || v.pos.y > shape.height + 2) {
        if (!off++) first = v.pos;
      }
    }
    EXPECT_EQ(off, 0) << "drawn off the window, first at " << first.x << ", " << first.y;
    if (off) break;
    for (int i = 0; i < 6; ++i) menu.engine->Step();
  }
}

TEST_P(MenuLayoutTest, TheGaragesLabelsStayInTheWindowAndItsButtonsApart) {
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
          d.object->GetComponent<Image>()) {
        // A statistic's bar, as long as the car's value: on the window, clear of its video button.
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

TEST_P(MenuLayoutTest, TheExitPopUpKeepsItsTextsAndButtonsInsideItsPanelApart) {
  ClaimWelcomeGift();
  menu.engine->input().PressKey(KeyCode::Escape);
  menu.Seconds(2.5);  // the close control shows a moment after the pop-up
  ASSERT_TRUE(menu.Active(kExitPanel + "/Closebutton"));
  const std::vector<Drawn> drawn = Draw(kExitPanel);
  ASSERT_FALSE(drawn.empty());
  ASSERT_EQ(drawn.front().path, kExitPanel);
  const Rect panel = drawn.front().rect;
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

INSTANTIATE_TEST_SUITE_P(WindowShapes, MenuLayoutTest, ::testing::ValuesIn(kShapes),
                         [](const ::testing::TestParamInfo<WindowShape>& shape) {
                           std::string name = shape.param.name;
                           for (char& c : name) {
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           }
                           return name;
                         });

}  // namespace
}  // namespace pc
