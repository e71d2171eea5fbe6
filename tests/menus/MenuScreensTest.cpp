// The banner, the menu and level-complete entrances, and the in-game toast,
// on a small test scene of their own; the garage's page entrances in the
// shipped menu.
#include <gtest/gtest.h>

#include <functional>

#include "MenuTestSupport.h"
#include "engagement/RatePage.h"
#include "engagement/SharePage.h"
#include "foundation/SoundManager.h"
#include "menus/Buy.h"
#include "menus/LevelCompleteUI.h"
#include "menus/Level_selection_UI.h"
#include "menus/MainMenuAnims.h"
#include "menus/MenuUI.h"
#include "menus/SettingsUI.h"
#include "menus/Toast.h"
#include "menus/UI_manager.h"
#include "menus/carSelectionUI.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/engine/Trace.h"
#include "platform/tween/Tween.h"
#include "uimotion/MoveUIBase.h"

using namespace pc;

namespace {

// Each test gets its own Engine and starts with an emptied log, so assertions about logged text or
// error counts see only what that test caused.
struct MenuScreensTest : ::testing::Test {
  Engine engine;
  void SetUp() override { Log::Clear(); }
  template <class T>
  T* Build(const char* name, const std::function<void(GameObject&, T&)>& setup) {
    // The setup runs inside the prefab's build function, after T is added but before the object is
    // enabled. Lists and delays filled in there are thus already in place when the component's
    // entrance starts.
    GameObject* go = Instantiate(Prefab{name, [&](GameObject& root) { setup(root, *root.AddComponent<T>()); }});
    return go->GetComponent<T>();
  }
  // Runs to the given time since the test began, in frames of 0.05 s.
  double now = 0;
  // The argument is an absolute time, not a duration: Until(3) followed by Until(7.1) runs 4.1 s
  // more, and a time already passed runs nothing. Code that steps the engine directly must advance
  // now as well, or later calls overshoot.
  void Until(double t) {
    // Repeated adding of 0.05 leaves a rounding error in now; without the small margin, a sum just
    // short of t would cost one frame too many.
    while (now < t - 1e-9) {
      engine.Step(0.05);
      now += 0.05;
    }
  }
};

// ---- banner ---------------------------------------------------------------------

struct PieceCase {
  int axis;  // 0 x, 1 y
  float from, flyInDelay, to;
  Vector2 rest;
};

// The row index is also the index in Buy::Objects, so the order matters: pieces 0 and 1 fly along
// y, pieces 2 and 3 along x. The values from and to are coordinates on that one axis, while rest
// is the whole anchored position.
const PieceCase kPieces[4] = {
    {1, 1200, 1.0f, 850, {0, -128}},
    {1, -250, 1.0f, -1200, {0, 128}},
    {0, -1000, 1.2f, 2500, {0, -73}},
    {0, 2500, 1.2f, -1000, {-144, 50}},
};

TEST_F(MenuScreensTest, TheBannerFliesInAndOutPieceByPiece) {
  std::vector<GameObject*> pieces;
  Buy* banner = Build<Buy>("Banner", [&](GameObject& root, Buy& b) {
    for (int i = 0; i < 4; ++i) {
      GameObject* p = GameObject::Create("piece" + std::to_string(i), &root);
      p->AddComponent<RectTransform>()->setAnchoredPosition(kPieces[i].rest);
      pieces.push_back(p);
      b.Objects.emplace_back(p);
    }
  });
  banner->TweenBuy();
  // Reads the coordinate on the piece's own flight axis. It is a world position, yet it can be
  // compared with the anchored rest value because the root of this small scene stays at the
  // origin.
  auto along = [&](int i) { return pieces[static_cast<size_t>(i)]->transform().position()[kPieces[i].axis]; };
  auto rest = [&](int i) { return kPieces[i].axis == 0 ? kPieces[i].rest.x : kPieces[i].rest.y; };
  for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(along(i), kPieces[i].from) << i;
  EXPECT_TRUE(banner->playing());
  // One frame short of the earliest delay of 1.0 s, so no piece may have left its start yet.
  Until(0.95);
  for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(along(i), kPieces[i].from) << i;
  // Late enough for the pieces released at 1.2 s to have landed too, not just those released at
  // 1.0 s.
  Until(1.8);
  for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(along(i), rest(i)) << i;
  // The pieces still stand at rest here, but the banner counts as playing because the flight out
  // is yet to come.
  Until(3.05);
  for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(along(i), rest(i)) << i;
  EXPECT_TRUE(banner->playing());
  Until(3.7);
  for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(along(i), kPieces[i].to) << i;
  EXPECT_FALSE(banner->playing());
}

TEST_F(MenuScreensTest, DisablingTheBannerPutsItsPiecesBackAndEndsTheirFlights) {
  std::vector<GameObject*> pieces;
  Buy* banner = Build<Buy>("Banner", [&](GameObject& root, Buy& b) {
    for (int i = 0; i < 4; ++i) {
      pieces.push_back(GameObject::Create("piece" + std::to_string(i), &root));
      // These pieces are given no anchored position, unlike in the test above. The rest values
      // found after the disabling must therefore have been written by Buy itself, not merely left
      // as the setup had them.
      pieces.back()->AddComponent<RectTransform>();
      b.Objects.emplace_back(pieces.back());
    }
  });
  banner->TweenBuy();
  // Past both delays, 1.0 and 1.2 s, so the disabling comes after every piece has been released.
  Until(1.3);
  banner->gameObject()->SetActive(false);
  EXPECT_FALSE(banner->playing());
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(pieces[static_cast<size_t>(i)]->GetComponent<RectTransform>()->anchoredPosition(), kPieces[i].rest);
    // A tween that outlived the disabling would go on moving its piece away from the rest position
    // just restored.
    EXPECT_FALSE(Tween::IsTweening(pieces[static_cast<size_t>(i)]));
  }
  banner->gameObject()->SetActive(true);
  banner->TweenBuy();  // plays from the start again
  EXPECT_FLOAT_EQ(pieces[0]->transform().position().y, 1200);
}

// ---- menu page -------------------------------------------------------------------

struct MenuPage {
  MenuUI* menu = nullptr;
  std::vector<GameObject*> buttons;
  GameObject* start = nullptr;
};

// The lambda fills m by reference while Instantiate runs, so the button pointers are ready on
// return. StartAfter is set there too, because the entrance reads its delay from the enabling
// onwards.
MenuPage BuildMenu(float startAfter) {
  MenuPage m;
  GameObject* root = Instantiate(Prefab{"MenuPage", [&](GameObject& r) {
                                          auto* ui = r.AddComponent<MenuUI>();
                                          ui->StartAfter = startAfter;
                                          for (int i = 0; i < 3; ++i) {
                                            m.buttons.push_back(GameObject::Create("b" + std::to_string(i), &r));
                                            ui->buttons.emplace_back(m.buttons.back());
                                          }
                                          m.start = GameObject::Create("Start", &r);
                                          ui->Startbutton = m.start;
                                        }});
  m.menu = root->GetComponent<MenuUI>();
  return m;
}

TEST_F(MenuScreensTest, TheMenuButtonsWaitAtNothingFromTheEnablingThenSpringInOneAfterAnother) {
  MenuPage m = BuildMenu(1);
  auto zero = [&] {
    // Only x and y are brought to nothing; z stays 1, so a comparison with an all-zero vector
    // would fail.
    for (GameObject* b : m.buttons) EXPECT_EQ(b->transform().localScale(), (Vector3{0, 0, 1}));
  };
  zero();
  Until(0.5);
  zero();
  // Hidden and shown again before the entrance began, its scales put back to 1
  // as the garage does: the entrance starts over, from nothing.
  m.menu->gameObject()->SetActive(false);
  for (GameObject* b : m.buttons) b->transform().setLocalScale(Vector3::one());
  m.menu->gameObject()->SetActive(true);
  zero();
  // StartAfter 1 s, then (1 + i) x 0.1 s: button 0 moves from 1.6 s, button 2 only from 1.8 s.
  Until(1.55);
  zero();
  // The second showing came at 0.5 s, so button 0 starts at 0.5 + 1 + 0.1 = 1.6 s and button 2 at
  // 0.5 + 1 + 0.3 = 1.8 s; 1.75 s lies between. Had the first entrance survived the hiding, button
  // 0 would have moved from 1.1 s and failed the check at 1.55 s.
  Until(1.75);
  EXPECT_GT(m.buttons[0]->transform().localScale().x, 0);
  EXPECT_EQ(m.buttons[2]->transform().localScale().x, 0);
  Until(3);
  for (GameObject* b : m.buttons) EXPECT_EQ(b->transform().localScale(), Vector3::one());
}

TEST_F(MenuScreensTest, TheStartButtonKeepsPulsingBetweenItsScaleAndOnePointTwo) {
  MenuPage m = BuildMenu(0);
  // Both start outside the expected range of 1 to 1.2, so the first sampled frame replaces them.
  float lo = 10, hi = 0;
  // Steps like Until but samples the scale after every frame, since the extremes of the pulse can
  // fall on any of them. It advances now itself to keep later Until calls right.
  auto watch = [&](double until) {
    while (now < until - 1e-9) {
      engine.Step(0.05);
      now += 0.05;
      lo = std::min(lo, m.start->transform().localScale().x);
      hi = std::max(hi, m.start->transform().localScale().x);
    }
  };
  watch(3.15);  // mid-leg, so a restart from the present scale would show
  m.menu->gameObject()->SetActive(false);
  Until(3.5);
  m.menu->gameObject()->SetActive(true);
  EXPECT_FLOAT_EQ(lo, 1);
  EXPECT_FLOAT_EQ(hi, 1.2f);
  // The extremes are forgotten so that the second watch judges only the pulse after the page came
  // back. A pulse restarted from a mid-leg scale would show here as a wrong lower or upper end.
  lo = 10;
  hi = 0;
  watch(6);
  EXPECT_FLOAT_EQ(lo, 1);
  EXPECT_FLOAT_EQ(hi, 1.2f);
  // Showing the page again must replace the old pulse; a second tween on the same button would
  // fight over its scale.
  EXPECT_EQ(Tween::Count(m.start), 1);
}

struct Pages {
  AudioSource* click = nullptr;
  GameObject* ratePage = nullptr;
  GameObject* sharePage = nullptr;
};

// Without sounds no SoundManager is created and click stays null, so only tests that pass true may
// read it.
Pages BuildPages(bool withSounds) {
  Pages p;
  if (withSounds) {
    Instantiate(Prefab{"Sounds", [](GameObject& r) {
      sound click;
      click.name = "CLICK";
      click.clip = "click.wav";
      r.AddComponent<SoundManager>()->sounds.push_back(click);
    }});
    // The setup gives the sound a name and a clip but no source; SoundManager has provided one by
    // the time Instantiate returns.
    p.click = SoundManager::_instance->sounds[0].source.get();
  }
  Instantiate(Prefab{"Rate", [&](GameObject& r) {
    p.ratePage = GameObject::Create("Page", &r);
    r.AddComponent<RatePage>()->Page = p.ratePage;
  }});
  Instantiate(Prefab{"Share", [&](GameObject& r) {
    p.sharePage = GameObject::Create("Page", &r);
    r.AddComponent<SharePage>()->Page = p.sharePage;
  }});
  return p;
}

TEST_F(MenuScreensTest, RateAndShareClickThenOpenTheirPages) {
  Pages p = BuildPages(true);
  MenuPage m = BuildMenu(0);
  // Nothing in the setup hides the page, so RatePage must have done it. Without this check, the
  // later test for an open page could pass on one that was never closed.
  ASSERT_FALSE(p.ratePage->activeSelf());
  m.menu->RateButtonClicked();
  EXPECT_EQ(p.click->playCount(), 1);
  EXPECT_TRUE(p.ratePage->activeSelf());
  m.menu->ShareButtonClicked();
  EXPECT_EQ(p.click->playCount(), 2);
  EXPECT_TRUE(p.sharePage->activeSelf());
}

TEST_F(MenuScreensTest, WithoutASoundTableThePagesStillOpen) {
  Pages p = BuildPages(false);
  MenuPage m = BuildMenu(0);
  // The click has no sound table to play from here; the page must open all the same and nothing
  // may be logged as an error.
  m.menu->RateButtonClicked();
  EXPECT_TRUE(p.ratePage->activeSelf());
  EXPECT_EQ(Log::Count(LogLevel::Error), 0);
}

TEST_F(MenuScreensTest, AchievementsAndLeaderboardOnlyClickAndLog) {
  Pages p = BuildPages(true);
  MenuPage m = BuildMenu(0);
  m.menu->Show_Acheivement();
  m.menu->Show_LeaderBoard();
  EXPECT_EQ(p.click->playCount(), 2);
  // The spelling is that of the logged text, so the two must change together.
  EXPECT_TRUE(Log::Contains("Acheivements"));
  EXPECT_TRUE(Log::Contains("LeaderBoard"));
  EXPECT_FALSE(p.ratePage->activeSelf());
  EXPECT_FALSE(p.sharePage->activeSelf());
}

// Every page of the shipped menu: the elements its entrance grows stand at
// nothing from the frame the page opens, however long the entrance waits,
// and at their full size once it is over.
TEST(MenuEntrances, EachPagesGrowingElementsStartFromNothingWhenThePageOpens) {
  pc::testing::MenuLaunch m;
  m.Seconds(4);  // the car page's entrance at the launch
  UI_manager& ui = *UI_manager::_instance;
  auto refs = [](const std::vector<Ref<GameObject>>& list) {
    std::vector<GameObject*> out;
    for (const Ref<GameObject>& r : list) out.push_back(r.get());
    return out;
  };
  struct Page {
    const char* name;
    std::function<void()> open;
    // A function rather than a stored list, so that the elements are looked up only after open()
    // has shown the page.
    std::function<std::vector<GameObject*>()> growing;
  };
  const Page pages[] = {
      {"menu", [&] { ui.openMenu(); }, [&] { return refs(ui._menuUi->buttons); }},
      {"levels", [&] { ui.openLevelSelection(); },
       [&] {
         // Here max is the page's current instance, not a limit. Its header and back button grow
         // in as well but are kept outside the buttons list, so they are added by hand.
         Level_selection_UI& l = *Level_selection_UI::max;
         auto all = refs(l.buttons);
         all.push_back(l.Header.get());
         all.push_back(l.backButton.get());
         return all;
       }},
      {"settings", [&] { ui.openSettings(); },
       [&] { return refs(ui.SettingsPanel->GetComponent<SettingsUI>()->Scalebuttons); }},
      {"cars", [&] { ui.openCarSelection(); }, [&] { return refs(carSelectionUI::max->buttons); }},
  };
  for (int round = 0; round < 2; ++round) {  // the second time each page comes back
    for (const Page& p : pages) {
      p.open();
      const auto growing = p.growing();
      // An empty list would let both loops below pass without checking anything.
      ASSERT_FALSE(growing.empty()) << p.name;
      for (GameObject* g : growing) EXPECT_EQ(g->transform().localScale().x, 0) << p.name << ": " << g->path();
      m.Seconds(4);
      for (GameObject* g : growing)
        EXPECT_EQ(g->transform().localScale(), Vector3::one()) << p.name << ": " << g->path();
    }
  }
}

// Every page of the shipped menu, and the car page's pop-up: the elements it
// slides, fades or pops in stand on their start the moment it opens, every
// time it opens, and at their rest once the entrance is over.
TEST(MenuEntrances, EachPagesSlidingAndFadingElementsStartOverEveryTimeThePageOpens) {
  pc::testing::MenuLaunch m;
  m.Seconds(4);
  UI_manager& ui = *UI_manager::_instance;
  struct Page {
    const char* name;
    std::function<void()> open;
    Ref<GameObject> page;
  };
  // The pop-up belongs to the car page, so its row has to follow the one that opens that page;
  // otherwise it would be switched on under a hidden parent.
  const Page pages[] = {
      {"levels", [&] { ui.openLevelSelection(); }, ui.LevelSelection},
      {"settings", [&] { ui.openSettings(); }, ui.SettingsPanel},
      {"cars", [&] { ui.openCarSelection(); }, ui.CarSelection},
      {"purchased", [&] {
         // Switched off first because it may still be up from the round before, and switching on
         // an object that is already on does not enable it anew.
         ui.purchasedPopup->SetActive(false);
         ui.purchasedPopup->SetActive(true);
       }, ui.purchasedPopup},
  };
  // The faded colour sits on a Text or an Image depending on IsText; asking for the other
  // component would find nothing to read.
  auto alpha = [](const MoveUIBase& e) {
    return e.IsText ? e.GetComponent<Text>()->color.a : e.GetComponent<Image>()->color.a;
  };
  for (int round = 0; round < 2; ++round) {
    for (const Page& p : pages) {
      SCOPED_TRACE(std::string(p.name) + " opening " + std::to_string(round + 1));
      p.open();
      const auto elements = p.page->GetComponentsInChildren<MoveUIBase>();
      ASSERT_FALSE(elements.empty());
      for (MoveUIBase* e : elements) {
        const Vector3 at = e->transform().position();
        // For a slide _val is the resting coordinate, and the start lies addValue away on either
        // side, hence the absolute difference. With _val 100 and addValue 300, both -200 and 400
        // are valid starts. The flags are tested one by one because an element may combine
        // several.
        if (e->xDir) {
          EXPECT_NEAR(std::abs(at.x - e->_val), e->addValue, 0.5) << e->gameObject()->path();
        }
        if (e->yDir) {
          EXPECT_NEAR(std::abs(at.y - e->_val), e->addValue, 0.5) << e->gameObject()->path();
        }
        if (e->alphaFade) {
          EXPECT_EQ(alpha(*e), 0) << e->gameObject()->path();
        }
        // For a pop-up _val means something else: the scale it starts from. Its rest is always 1,
        // as the check after the entrance shows.
        if (e->popup) {
          EXPECT_FLOAT_EQ(e->transform().localScale().x, e->_val) << e->gameObject()->path();
        }
      }
      m.Seconds(4);
      for (MoveUIBase* e : elements) {
        const Vector3 at = e->transform().position();
        if (e->xDir) {
          EXPECT_NEAR(at.x, e->_val, 0.01) << e->gameObject()->path();
        }
        if (e->yDir) {
          EXPECT_NEAR(at.y, e->_val, 0.01) << e->gameObject()->path();
        }
        if (e->alphaFade) {
          EXPECT_FLOAT_EQ(alpha(*e), e->alphaVal) << e->gameObject()->path();
        }
        if (e->popup) {
          EXPECT_FLOAT_EQ(e->transform().localScale().x, 1) << e->gameObject()->path();
        }
      }
    }
  }
}

// ---- level-complete page --------------------------------------------------------

TEST_F(MenuScreensTest, TheLevelCompletePageSlidesAndSpringsIn) {
  std::vector<GameObject*> moving, scaling;
  LevelCompleteUI* lc = Build<LevelCompleteUI>("LC", [&](GameObject& r, LevelCompleteUI& ui) {
    for (int i = 0; i < 4; ++i) {
      moving.push_back(GameObject::Create("m" + std::to_string(i), &r));
      // All four share the resting x of 100 and differ only in y, so one value serves for the
      // final check while the starts differ.
      moving.back()->transform().setPosition({100, static_cast<float>(i), 0});
      ui.MoveButtons.emplace_back(moving.back());
    }
    for (int i = 0; i < 2; ++i) {
      scaling.push_back(GameObject::Create("s" + std::to_string(i), &r));
      ui.Scalebuttons.emplace_back(scaling.back());
    }
  });
  ASSERT_NE(lc, nullptr);
  const float from[] = {2000, -250, 2000, -2500};
  for (GameObject* s : scaling) EXPECT_EQ(s->transform().localScale(), (Vector3{0, 0, 1})) << "at the enabling";
  // The scales are already checked at the enabling, but the slide starts only after one frame, by
  // which time the page must have put its elements there.
  Until(0.05);
  for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(moving[static_cast<size_t>(i)]->transform().position().x, from[i]) << i;
  for (GameObject* s : scaling) EXPECT_EQ(s->transform().localScale(), (Vector3{0, 0, 1}));
  Until(0.65);  // the first pair has begun, the second waits to 0.7 s
  EXPECT_NE(moving[0]->transform().position().x, 2000);
  EXPECT_FLOAT_EQ(moving[2]->transform().position().x, 2000);
  Until(2);
  for (GameObject* g : moving) EXPECT_FLOAT_EQ(g->transform().position().x, 100);
  for (GameObject* s : scaling) EXPECT_EQ(s->transform().localScale(), Vector3::one());
}

// ---- in-game toast --------------------------------------------------------------

Toast* BuildToast() {
  // The label is never handed to the Toast, which has to find the Text below it by itself; the
  // label is created after the component, so that search must come after this setup has run.
  GameObject* panel = Instantiate(Prefab{"ToastPanel", [](GameObject& r) {
    r.AddComponent<Toast>();
    GameObject::Create("Label", &r)->AddComponent<Text>();
  }});
  return panel->GetComponent<Toast>();
}

TEST_F(MenuScreensTest, AToastHidesAtOnceAndShowsAMessageForFourSeconds) {
  Toast* toast = BuildToast();
  GameObject* panel = toast->gameObject();
  EXPECT_FALSE(panel->activeSelf());
  ASSERT_TRUE(toast->toastTxt);
  toast->showToastNow("Level Unlocked");
  EXPECT_TRUE(panel->activeSelf());
  EXPECT_EQ(toast->toastTxt->text, "Level Unlocked");
  EXPECT_EQ(engine.trace().Count("ingame_toast"), 1);
  // 3.95 and 4.1 s bracket the four seconds, leaving room for the frame on which the hiding falls.
  Until(3.95);
  EXPECT_TRUE(panel->activeSelf());
  Until(4.1);
  EXPECT_FALSE(panel->activeSelf());
  EXPECT_EQ(toast->count, 0);
}

TEST_F(MenuScreensTest, ASecondMessageReplacesTheTextAndRestartsTheFourSeconds) {
  Toast* toast = BuildToast();
  toast->showToastNow("first");
  Until(3);
  toast->showToastNow("second");
  EXPECT_EQ(toast->toastTxt->text, "second");
  // The second message came at 3 s, so it ends at 3 + 4 = 7 s. Still being up at 6.9 s also proves
  // that the first message's end, due at 4 s, was dropped.
  Until(6.9);
  EXPECT_TRUE(toast->gameObject()->activeSelf());
  Until(7.1);
  EXPECT_FALSE(toast->gameObject()->activeSelf());
}

TEST_F(MenuScreensTest, ATimeScaleOfZeroKeepsTheToastUp) {
  Toast* toast = BuildToast();
  toast->showToastNow("Paused");
  Time::setTimeScale(0);
  // The engine goes on stepping for 10 s, but scaled time stands still, so the toast's wait makes
  // no progress.
  Until(10);
  EXPECT_TRUE(toast->gameObject()->activeSelf());
  Time::setTimeScale(1);
  // None of the four seconds had run while time stood still, so the toast ends at 10 + 4 = 14 s,
  // not at once.
  Until(14.1);
  EXPECT_FALSE(toast->gameObject()->activeSelf());
}

TEST_F(MenuScreensTest, TheDecorationHolderPublishesItselfWhenEnabled) {
  MainMenuAnims* a = Build<MainMenuAnims>("Deco", [](GameObject&, MainMenuAnims&) {});
  EXPECT_EQ(MainMenuAnims::_instance, a);
  MainMenuAnims* b = Build<MainMenuAnims>("Deco2", [](GameObject&, MainMenuAnims&) {});
  EXPECT_EQ(MainMenuAnims::_instance, b);
  b->gameObject()->SetActive(false);
  // Toggles only the component, on an object that stays active: enabling the component alone must
  // be enough to publish it again, even though another holder had taken the place since.
  a->setEnabled(false);
  a->setEnabled(true);
  EXPECT_EQ(MainMenuAnims::_instance, a);
}

}  // namespace
