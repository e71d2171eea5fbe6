// The group controller, the press and fill effects and the idle effects.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/tween/Tween.h"
#include "platform/ui/Widgets.h"
#include "uimotion/ButtonAnims.h"
#include "uimotion/ButtonClickEffect.h"
#include "uimotion/Indication_arrows.h"
#include "uimotion/ObjectShakeMovement.h"
#include "uimotion/OnMouseButtonClick_kx.h"
#include "uimotion/PingPong.h"
#include "uimotion/fadeanim.h"
#include "uimotion/longSooth.h"

using namespace pc;

namespace {

// Drives the UI motion components through simulated time and checks what a player would notice:
// scales, positions, colours, fills and running tweens. Each test builds its objects with Build or
// BuildScreen, advances the fixture's engine with Step or Seconds, then reads the result straight
// from the transforms and images. Nothing moves between steps, so the order of building, stepping
// and checking is what sets the timing. The log is cleared before each test because some tests
// search it for a message or count its errors.
struct EffectsTest : ::testing::Test {
  Engine engine;
  void SetUp() override { Log::Clear(); }
  // The setup runs inside the prefab's builder, after the Image and the component are added, so a
  // test can set fields and children before the component is enabled. The arrows test relies on
  // this: its children must exist when the enabling scales them.
  template <class T>
  T* Build(const char* name, const std::function<void(GameObject&, T&)>& setup = {}) {
    GameObject* go = Instantiate(Prefab{name, [&](GameObject& root) {
                                          root.AddComponent<Image>();
                                          T* c = root.AddComponent<T>();
                                          if (setup) setup(root, *c);
                                        }});
    return go->GetComponent<T>();
  }
  // Steps until s is reached, rounding up to whole steps: 0.12 s at 0.05 takes three. The 1e-9
  // absorbs rounding in the sum; ten additions of 0.1 give slightly less than 1.0, and without the
  // margin Seconds(1.0, 0.1) would take an eleventh step.
  void Seconds(double s, double dt = 0.05) {
    for (double t = 0; t < s - 1e-9; t += dt) engine.Step(dt);
  }
};

// ---- ButtonAnims ------------------------------------------------------------

struct Screen {
  ButtonAnims* anims = nullptr;
  GameObject* backdrop = nullptr;
  // Holds the two active elements only, in the order Play, Garage; the inactive Hidden is left
  // out.
  std::vector<MoveUIBase*> elements;
};

// Builds a group of three elements over a separate backdrop. With onStart true the group plays by
// itself; with false the test has to call it.
Screen BuildScreen(bool onStart) {
  Screen s;
  s.backdrop = GameObject::Create("Backdrop");
  Image* dim = s.backdrop->AddComponent<Image>();
  // The dim starts disabled, so finding it enabled later proves that the group switched it on.
  dim->setEnabled(false);
  GameObject* root = Instantiate(Prefab{"Screen", [&](GameObject& r) {
                                          auto* a = r.AddComponent<ButtonAnims>();
                                          a->blackScreen = true;
                                          a->_blackTexture = s.backdrop;
                                          a->mb_IsOnStart = onStart;
                                          for (const char* n : {"Play", "Garage", "Hidden"}) {
                                            GameObject* child = GameObject::Create(n, &r);
                                            child->AddComponent<Image>();
                                            child->AddComponent<MoveUIBase>()->ScaleFromZero = true;
                                            // The inactive child has the same components as the
                                            // others, so only its inactive state can keep it out
                                            // of the collection.
                                            if (std::string(n) == "Hidden") child->SetActive(false);
                                          }
                                        }});
  s.anims = root->GetComponent<ButtonAnims>();
  for (const char* n : {"Play", "Garage"}) {
    s.elements.push_back(root->transform().Find(n)->gameObject()->GetComponent<MoveUIBase>());
  }
  return s;
}

TEST_F(EffectsTest, TheGroupCollectsItsActiveElementsAndPlaysThemAfterAFifthOfASecond) {
  Screen s = BuildScreen(true);
  EXPECT_TRUE(s.anims->firstTime);
  engine.Step(0.05);
  // Two of the three children are collected: Hidden is inactive.
  EXPECT_EQ(s.anims->_buttons.size(), 2u);
  EXPECT_TRUE(Log::Contains("-------showanims---- 2"));
  Seconds(0.1);  // 0.15 s
  // At 0.15 s the elements are already collected, but neither a tween nor the dim may have
  // started.
  EXPECT_FALSE(Tween::IsTweening(s.elements[0]->gameObject()));
  EXPECT_FALSE(s.backdrop->GetComponent<Image>()->enabled());
  Seconds(0.15);  // 0.3 s: the call due at 0.2 s has run
  EXPECT_TRUE(s.backdrop->GetComponent<Image>()->enabled());
  // ScaleFromZero flattens x and y and leaves z at 1, so the expected start is (0, 0, 1) rather
  // than a zero vector.
  for (MoveUIBase* e : s.elements) EXPECT_EQ(e->transform().localScale(), (Vector3{0, 0, 1}));
}

TEST_F(EffectsTest, APendingDisableStillComesOneSecondAfterTheReverse) {
  Screen s = BuildScreen(false);
  engine.Step(0.05);
  // Called at 0.05 s, so the disable falls due at about 1.05 s. The checks below sit on either
  // side of it, at 1.0 s and 1.1 s.
  s.anims->ReverseAll();
  EXPECT_FALSE(s.backdrop->GetComponent<Image>()->enabled());
  Seconds(0.5);
  // Playing the group again half way through the wait must not cancel the disable that is already
  // pending.
  s.anims->CallAllAnims();
  Seconds(0.45);
  EXPECT_TRUE(s.anims->gameObject()->activeSelf());
  Seconds(0.1);
  EXPECT_FALSE(s.anims->gameObject()->activeSelf());
}

TEST_F(EffectsTest, AnElementDestroyedSinceTheCollectionIsSkipped) {
  Screen s = BuildScreen(false);
  engine.Step(0.05);
  // The first step collected this element, so the group still has an entry for it when ForwardAll
  // runs. The step after the destroy lets it take effect, and elements[0] must not be used from
  // here on.
  Destroy(s.elements[0]->gameObject());
  engine.Step(0.05);
  s.anims->ForwardAll();
  EXPECT_EQ(Log::Count(LogLevel::Error), 0);
  EXPECT_TRUE(Tween::IsTweening(s.elements[1]->gameObject()));
}

// A page that replays its entrance: every enabling after the first puts each
// element back on its start, however far its last entrance got before the
// page closed, and plays it to its rest place again.
TEST_F(EffectsTest, AReplayingGroupStartsItsElementsOverAtEveryEnabling) {
  MoveUIBase *slide = nullptr, *pop = nullptr, *fade = nullptr;
  GameObject* root = Instantiate(Prefab{"Page", [&](GameObject& r) {
                                          r.AddComponent<ButtonAnims>()->replayOnEnable = true;
                                          GameObject* a = GameObject::Create("Grid", &r);
                                          a->AddComponent<Image>();
                                          a->transform().setPosition({500, 40, 0});
                                          slide = a->AddComponent<MoveUIBase>();
                                          slide->xDir = true;
                                          // The start lies this far from the rest place along x:
                                          // 500 + 300 = 800, the value checked at each opening.
                                          slide->addValue = 300;
                                          slide->directPlay = true;
                                          GameObject* b = GameObject::Create("Panel", &r);
                                          b->AddComponent<Image>();
                                          pop = b->AddComponent<MoveUIBase>();
                                          pop->popup = true;
                                          // The pop-up's starting scale; it grows from 0.5 to 1.
                                          pop->_val = 0.5f;
                                          pop->directPlay = true;
                                          GameObject* c = GameObject::Create("Title", &r);
                                          c->AddComponent<Text>();
                                          fade = c->AddComponent<MoveUIBase>();
                                          fade->IsText = true;
                                          fade->alphaFade = true;
                                        }});
  auto x = [&] { return slide->transform().position().x; };
  auto scale = [&] { return pop->transform().localScale().x; };
  auto alpha = [&] { return fade->GetComponent<Text>()->color.a; };
  EXPECT_FLOAT_EQ(x(), 800);
  EXPECT_FLOAT_EQ(scale(), 0.5f);
  Seconds(0.5);  // half way, then the page closes
  // These two asserts make sure the entrance has really moved before the page closes. Otherwise
  // the checks for the starting values would pass even if nothing had been reset.
  ASSERT_LT(x(), 790);
  ASSERT_GT(scale(), 0.55f);
  // The first pass reopens after an entrance cut short, the second after one that ran to its end;
  // both must begin from the same start.
  for (int opening = 0; opening < 2; ++opening) {
    SCOPED_TRACE(opening);
    root->SetActive(false);
    root->SetActive(true);
    EXPECT_FLOAT_EQ(x(), 800);
    EXPECT_FLOAT_EQ(slide->transform().position().y, 40);
    EXPECT_FLOAT_EQ(scale(), 0.5f);
    EXPECT_EQ(alpha(), 0);
    // A look part way through shows that the element travels to its place instead of jumping
    // there.
    Seconds(0.3);
    EXPECT_GT(x(), 500);
    EXPECT_LT(x(), 800);
    Seconds(1);
    EXPECT_FLOAT_EQ(x(), 500);
    EXPECT_FLOAT_EQ(scale(), 1);
    EXPECT_FLOAT_EQ(alpha(), 1);
  }
}

// ---- press effects ------------------------------------------------------------

TEST_F(EffectsTest, APressPunchesOnlyWhenNoPunchIsRunning) {
  auto* b = Build<ButtonClickEffect>("Buy");
  GameObject* go = b->gameObject();
  Tap(*go);
  EXPECT_EQ(Tween::Count(go), 1);
  engine.Step(0.05);
  engine.Step(0.05);
  // Read two steps into the punch, where the scale must differ from 1 for the second tap to land
  // on a running punch.
  float swollen = go->transform().localScale().y;
  EXPECT_NE(swollen, 1);
  Tap(*go);  // ignored: the punch goes on where it was
  EXPECT_EQ(Tween::Count(go), 1);
  // This ends 0.35 s after the first tap, by when the punch must be over and the scale exactly one
  // again.
  Seconds(0.25);
  EXPECT_EQ(go->transform().localScale(), Vector3::one());
  EXPECT_FALSE(Tween::IsTweening(go));
  Tap(*go);
  EXPECT_TRUE(Tween::IsTweening(go));
}

TEST_F(EffectsTest, AnImageThatIgnoresPointerHitsIsNotPunchedNorSquashed) {
  auto* punch = Build<ButtonClickEffect>("A", [](GameObject& g, ButtonClickEffect&) {
    g.GetComponent<Image>()->raycastTarget = false;
  });
  auto* squash = Build<longSooth>("B", [](GameObject& g, longSooth&) {
    g.GetComponent<Image>()->raycastTarget = false;
    // A scale other than one tells the two handlers apart: the press must leave 2 alone, while the
    // release sets the scale to one even though the image ignores hits.
    g.transform().setLocalScale({2, 2, 2});
  });
  Tap(*punch->gameObject());
  EXPECT_FALSE(Tween::IsTweening(punch->gameObject()));
  squash->OnPointerDown({});
  EXPECT_EQ(squash->transform().localScale(), (Vector3{2, 2, 2}));
  squash->OnPointerUp({});
  EXPECT_EQ(squash->transform().localScale(), Vector3::one());
}

TEST_F(EffectsTest, ASquashHoldsWhilePressedUnlessTheButtonIsTweening) {
  auto* s = Build<longSooth>("Gas");
  s->OnPointerDown({});
  EXPECT_EQ(s->transform().localScale(), (Vector3{0.95f, 0.9f, 0.95f}));
  s->OnPointerUp({});
  // This tween only moves the object, yet it blocks the squash: any running tween on the button is
  // enough, not just one of its scale.
  Tween::MoveBy(s->gameObject()).x(1).Start();
  s->OnPointerDown({});
  EXPECT_EQ(s->transform().localScale(), Vector3::one());
}

TEST_F(EffectsTest, AFillStartsAtOnceWhateverItsDelay) {
  auto* b = Build<ButtonClickEffect>("Fill");
  auto* s = Build<longSooth>("Fill2");
  // A fill that starts at neither end shows that the routine itself writes the 0 seen after the
  // first step.
  b->_img->fillAmount = 0.3f;
  s->_img->fillAmount = 0.3f;
  // Fills from 0 to 1 over 2 s with a delay of 5 s. Were the delay honoured, the fill would still
  // be 0.3 at every check below.
  b->StartRoutine(b->FillEffect(0, 1, 2, 5, Ease::linear));
  s->StartRoutine(s->FillEffect(0, 1, 2, 5, Ease::linear));
  engine.Step(0.1);
  EXPECT_FLOAT_EQ(b->_img->fillAmount, 0);
  // The first step only set the starting value, so ten more steps of 0.1 s cover 1 s of 2 and give
  // 0.5.
  Seconds(1.0, 0.1);
  EXPECT_NEAR(b->_img->fillAmount, 0.5f, 1e-5);
  EXPECT_NEAR(s->_img->fillAmount, 0.5f, 1e-5);
  Seconds(1.0, 0.1);
  EXPECT_FLOAT_EQ(b->_img->fillAmount, 1);
  EXPECT_FLOAT_EQ(s->_img->fillAmount, 1);
}

// ---- idle effects -------------------------------------------------------------

TEST_F(EffectsTest, TheHintBlinksAndSlidesInAgainAndAgain) {
  auto* f = Build<fadeanim>("Hint", [](GameObject& g, fadeanim& h) {
    g.transform().setPosition({100, 50, 0});
    h.DestinationPos = {100, 80, 0};
  });
  Image* image = f->GetComponent<Image>();
  int arrivals = 0;
  // Makes each wait at 80 count once: the hint has to drop below 79.5 before reaching 80 counts as
  // another arrival.
  bool sliding = false;
  float lowest = 1, highest = 0;
  for (int i = 0; i < 100; ++i) {  // 5 s
    engine.Step(0.05);
    float y = f->transform().position().y;
    if (y < 79.5f) sliding = true;
    if (sliding && y == 80) {  // arrived, and jumped away for the next cycle
      ++arrivals;
      sliding = false;
    }
    lowest = std::min(lowest, image->color.a);
    highest = std::max(highest, image->color.a);
  }
  EXPECT_EQ(f->_Initpos, (Vector3{100, 50, 0}));
  EXPECT_GE(arrivals, 4);  // a cycle about every 0.8 s + timeForAnim
  EXPECT_LE(arrivals, 5);
  EXPECT_FLOAT_EQ(lowest, 0.7f);
  EXPECT_FLOAT_EQ(highest, 1);
  EXPECT_EQ(Log::Count(LogLevel::Error), 0);
}

TEST_F(EffectsTest, EachNewCycleOfTheHintWaitsAtItsDestination) {
  auto* f = Build<fadeanim>("Hint", [](GameObject& g, fadeanim& h) {
    g.transform().setPosition({100, 50, 0});
    h.DestinationPos = {100, 80, 0};
  });
  // Cycles of 0.8 s waiting plus 0.2 s sliding: in each, the hint waits away.
  for (int cycle = 0; cycle < 3; ++cycle) {
    int away = 0, home = 0;
    // Twenty steps of 0.05 s make one 1 s cycle, of which the 0.8 s wait takes 16. Asking for 15
    // allows one frame of drift, and at most two frames may show the hint at home.
    for (int i = 0; i < 20; ++i) {
      engine.Step(0.05);
      float y = f->transform().position().y;
      if (y == 80) ++away;
      if (y == 50) ++home;
    }
    EXPECT_GE(away, 15) << cycle;
    EXPECT_LE(home, 2) << cycle;
  }
}

// A hint on a pop-up that drops in as it opens (the welcome gift's Claim)
// rests where the pop-up comes to rest, not where the drop started.
TEST_F(EffectsTest, AHintOnAPopUpThatDropsInBlinksAtItsPlaceOnThePopUp) {
  GameObject* popUp = Instantiate(Prefab{"PopUp", [](GameObject& root) {
                                           GameObject* claim = GameObject::Create("Claim", &root);
                                           claim->transform().setLocalPosition({0, -160, 0});
                                           claim->AddComponent<Image>();
                                           // The destination lies 14 below the hint's own place at
                                           // -160 on the pop-up.
                                           claim->AddComponent<fadeanim>()->DestinationPos = {0, -174, 0};
                                         }});
  (void)Tween::MoveFrom(popUp).y(1000).local().time(0.5f).ease(Ease::spring).Start();
  Transform* claim = popUp->transform().Find("Claim");
  ASSERT_NE(claim, nullptr);
  // The drop takes 0.5 s from y 1000, where the hint would be at 1000 - 160 = 840. Sampling starts
  // after it, so the height of the drop itself stays out of the extremes.
  Seconds(1.1);  // the drop, and the first slide under way
  float lowest = 1e9f, highest = -1e9f;
  for (int i = 0; i < 60; ++i) {  // 3 s: three slides and more
    engine.Step(0.05);
    lowest = std::min(lowest, claim->position().y);
    highest = std::max(highest, claim->position().y);
  }
  // With the pop-up at rest on y 0, the hint's world heights equal its local ones, which lets the
  // checks below use -174 and -160 directly.
  EXPECT_FLOAT_EQ(popUp->transform().position().y, 0);
  EXPECT_EQ(claim->gameObject()->GetComponent<fadeanim>()->_Initpos, (Vector3{0, -160, 0}));
  // Each slide runs from 14 below up to its place on the pop-up, never past it.
  EXPECT_FLOAT_EQ(lowest, -174);
  EXPECT_GT(highest, -170);
  EXPECT_LE(highest, -160) << "the hint went back to where the drop started";
}

TEST_F(EffectsTest, ThePulseStaysBetweenTheScaleAndItsMultipleAcrossEnablings) {
  // A linear ease cannot overshoot, so the extremes seen are the ends of the pulse themselves.
  auto* p = Build<PingPong>("Start", [](GameObject&, PingPong& pp) { pp.effectType = Ease::linear; });
  GameObject* go = p->gameObject();
  Seconds(0.45);
  // The pulse waits before it starts, and at 0.45 s no tween may be running yet.
  EXPECT_FALSE(Tween::IsTweening(go));
  float lo = 10, hi = 0;
  auto watch = [&](double seconds) {
    for (double t = 0; t < seconds; t += 0.05) {
      engine.Step(0.05);
      lo = std::min(lo, go->transform().localScale().x);
      hi = std::max(hi, go->transform().localScale().x);
      EXPECT_FLOAT_EQ(go->transform().localScale().z, 1);
    }
  };
  watch(2.1);  // mid-leg, so a restart from the present scale would show
  go->SetActive(false);
  go->SetActive(true);
  watch(2);
  EXPECT_FLOAT_EQ(lo, 1);
  // If the second enabling took the present scale as its base, the top would rise: from 1.05 it
  // would reach 1.05 x 1.1 = 1.155.
  EXPECT_FLOAT_EQ(hi, 1.1f);
  // A count of two would mean that the earlier pulse had outlived the disabling and was running
  // beside the new one.
  EXPECT_EQ(Tween::Count(go), 1);
}

TEST_F(EffectsTest, ArrowsStartOneTenthOfASecondApartAndKeepBouncing) {
  std::vector<GameObject*> arrows;
  auto* ind = Build<Indication_arrows>("Arrows", [&](GameObject& g, Indication_arrows& a) {
    a.startAfter = 0.5f;
    for (int i = 0; i < 3; ++i) {
      arrows.push_back(GameObject::Create("arrow" + std::to_string(i), &g));
      a.arrows.emplace_back(arrows.back());
    }
  });
  ASSERT_NE(ind, nullptr);
  // The enabling's scale-from puts every arrow at x 0.5 at once; each leaves it
  // startAfter + (startAfter + i) x 0.1 s later.
  for (GameObject* a : arrows) EXPECT_FLOAT_EQ(a->transform().localScale().x, 0.5f);
  // A fine step is needed to tell apart starts that lie only 0.1 s from each other.
  const double dt = 0.01;
  double t = 0;
  std::vector<double> started(3, -1);
  std::vector<int> restarts(3, 0);
  std::vector<float> last(3, 0.5f);
  for (int i = 0; i < 300; ++i) {
    engine.Step(dt);
    t += dt;
    for (size_t k = 0; k < 3; ++k) {
      float x = arrows[k]->transform().localScale().x;
      if (started[k] < 0 && x != 0.5f) started[k] = t - dt;  // it left x 0.5 in this frame
      // A fall of more than 0.2 within a single 0.01 s frame is taken as the jump back to the
      // start of a new bounce.
      if (x < last[k] - 0.2f) ++restarts[k];
      last[k] = x;
    }
  }
  // With startAfter 0.5 the first arrow leaves at 0.5 + (0.5 + 0) x 0.1 = 0.55 s, and each later
  // one 0.1 s after the one before.
  const double delays[] = {0.55, 0.65, 0.75};
  for (size_t k = 0; k < 3; ++k) {
    EXPECT_NEAR(started[k], delays[k], 0.015) << k;
    EXPECT_GE(restarts[k], 4) << k;
    EXPECT_TRUE(Tween::IsTweening(arrows[k])) << k;
  }
}

TEST_F(EffectsTest, TheShakeComesEverySecondAndNeverDrifts) {
  auto* s = Build<ObjectShakeMovement>("Coin", [](GameObject& g, ObjectShakeMovement&) {
    g.transform().setPosition({10, 20, 30});
  });
  GameObject* go = s->gameObject();
  // Just short of the first shake at 1 s, so the object must still be exactly in its place.
  Seconds(0.95);
  EXPECT_EQ(go->transform().position(), (Vector3{10, 20, 30}));
  bool moved = false;
  for (int i = 0; i < 80; ++i) {
    engine.Step(0.05);
    Vector3 p = go->transform().position();
    // The bound is taken from the original place, not from the last frame, so offsets left over by
    // successive shakes would add up and break it.
    EXPECT_LE(std::fabs(p.x - 10), 1.5f);
    EXPECT_LE(std::fabs(p.y - 20), 1.5f);
    EXPECT_FLOAT_EQ(p.z, 30);
    moved |= p.x != 10;
  }
  EXPECT_TRUE(moved);
  // Stops further shakes; the 1.1 s that follow let a running one finish, after which the place
  // must match exactly.
  s->CancelInvoke();
  Seconds(1.1);
  EXPECT_EQ(go->transform().position(), (Vector3{10, 20, 30}));
}

TEST_F(EffectsTest, TheShakeRestartsTheSecondItsPredecessorEnds) {
  auto* s = Build<ObjectShakeMovement>("Coin", [](GameObject& g, ObjectShakeMovement&) {
    g.transform().setPosition({10, 20, 30});
  });
  GameObject* go = s->gameObject();
  // Sampled in the middle of each second from 1 s on: a shake runs in every one.
  std::vector<int> shakingSeconds;
  const double dt = 1.0 / 60;
  for (int frame = 1; frame <= 6 * 60; ++frame) {
    engine.Step(dt);
    // Frame 30 of every 60 is the middle of a second, and the integer division names that second:
    // frame 90 gives 1, frame 330 gives 5. The sample at frame 30 falls in second 0, before the
    // first shake.
    if (frame % 60 == 30 && Tween::IsTweening(go)) shakingSeconds.push_back(frame / 60);
  }
  // A shake refused because the one before was still ending would leave gaps, such as 1, 3, 5.
  EXPECT_EQ(shakingSeconds, (std::vector<int>{1, 2, 3, 4, 5}));
}

TEST_F(EffectsTest, APressOnTheObjectRunsItsClickList) {
  auto* c = Build<OnMouseButtonClick_kx>("Car3D");
  EXPECT_EQ(Tap(*c->gameObject()), TapResult::NoButton);  // nothing listens yet
  int clicks = 0;
  c->m_OnMouseClicked.AddListener([&] { ++clicks; });
  Tap(*c->gameObject());
  // Exactly one: the tap made before the listener was added is not delivered later.
  EXPECT_EQ(clicks, 1);
}

}  // namespace
