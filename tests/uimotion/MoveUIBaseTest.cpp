// The tweened screen element: where it waits, where it slides, how it fades.
#include <gtest/gtest.h>

#include <functional>

#include "platform/engine/Engine.h"
#include "platform/tween/Tween.h"
#include "platform/ui/Widgets.h"
#include "uimotion/MoveUIBase.h"

using namespace pc;

namespace {

// Every test builds its element through Element, starts it by hand or by its own settings, and
// steps the engine past the tween's end before reading the result.
struct MoveUIBaseTest : ::testing::Test {
  Engine engine;

  // An element built the way a scene builds it: fields set before it wakes.
  MoveUIBase* Element(Vector3 at, const std::function<void(MoveUIBase&)>& setup, bool text = false) {
    // The position is set before the component is added, because the element works out its rest
    // and waiting places from it on waking. Setup runs last, on the new component.
    GameObject* go = Instantiate(Prefab{"Element", [&](GameObject& root) {
                                          root.transform().setPosition(at);
                                          if (text) root.AddComponent<Text>();
                                          root.AddComponent<Image>();
                                          setup(*root.AddComponent<MoveUIBase>());
                                        }});
    return go->GetComponent<MoveUIBase>();
  }
  // Most callers pass 1.2, which covers a tween of the default 1 s and a short delay.
  void Seconds(double s, double dt = 0.05) {
    for (double t = 0; t < s - 1e-9; t += dt) engine.Step(dt);
  }
};

Vector3 Pos(MoveUIBase* e) { return e->transform().position(); }

TEST_F(MoveUIBaseTest, SlidesInFromTheLeftAndReversesToOneUnitOffItsRestPlace) {
  MoveUIBase* e = Element({500, 40, 0}, [](MoveUIBase& m) {
    m.xDir = true;
    m.left = true;
    m.addValue = 300;
  });
  // The waiting place is the rest place less addValue, 500 - 300 = 200, and _val keeps the 500 to
  // slide back to. The reverse below does not return to 200 but stops at 499.
  EXPECT_EQ(Pos(e), (Vector3{200, 40, 0}));
  EXPECT_FLOAT_EQ(e->_val, 500);
  e->CallStart();
  Seconds(1.2);
  EXPECT_EQ(Pos(e), (Vector3{500, 40, 0}));
  e->Reverse();
  Seconds(1.2);
  EXPECT_EQ(Pos(e), (Vector3{499, 40, 0}));
}

TEST_F(MoveUIBaseTest, AFadingElementFadesInWithoutSlidingButCallWithReverseSlides) {
  MoveUIBase* e = Element({500, 0, 0}, [](MoveUIBase& m) {
    m.xDir = true;
    m.alphaFade = true;
  });
  Image* image = e->GetComponent<Image>();
  // The test clears the alpha itself; unlike a text, the image is not relied on to start
  // transparent.
  image->color.a = 0;
  e->CallStart();
  Seconds(1.2);
  EXPECT_FLOAT_EQ(image->color.a, 1);
  EXPECT_FLOAT_EQ(Pos(e).x, 501);  // still waiting on the right
  e->CallWithReverse();
  Seconds(1.2);
  EXPECT_FLOAT_EQ(Pos(e).x, 500);
  // This is 1.9 s after the call, just before the reverse due at 1 + 1 = 2 s. The last wait
  // reaches 3.1 s, when the element is back at 501.
  Seconds(0.7);  // Reverse comes time + 1 s after the call
  EXPECT_FLOAT_EQ(Pos(e).x, 500);
  Seconds(1.2);
  EXPECT_FLOAT_EQ(Pos(e).x, 501);
}

TEST_F(MoveUIBaseTest, GrowFromZeroExcludesThePop) {
  MoveUIBase* e = Element({}, [](MoveUIBase& m) {
    m.ScaleFromZero = true;
    m.popup = true;
    // A pop would put x and y at 3 at once. Reading 0 with a single tween shows that only the
    // growth was started.
    m._val = 3;
  });
  e->CallStart();
  EXPECT_EQ(e->transform().localScale(), (Vector3{0, 0, 1}));
  EXPECT_EQ(Tween::Count(e->gameObject()), 1);
  Seconds(1.2);
  EXPECT_EQ(e->transform().localScale(), Vector3::one());
}

TEST_F(MoveUIBaseTest, ATimeOfZeroMeansOneSecondAndTheFadeInTakesNineTenths) {
  MoveUIBase* e = Element({}, [](MoveUIBase& m) { m.alphaFade = true; });
  Image* image = e->GetComponent<Image>();
  EXPECT_FLOAT_EQ(e->time, 1);
  image->color.a = 0;
  e->CallStart();
  // Nine steps make 0.9 s, at which the fade must not be complete yet; the tenth finishes it.
  for (int i = 0; i < 9; ++i) engine.Step(0.1);
  EXPECT_LT(image->color.a, 1);
  engine.Step(0.1);
  EXPECT_FLOAT_EQ(image->color.a, 1);
}

TEST_F(MoveUIBaseTest, WithBothDirectionsBothSlidesGoToTheWorldY) {
  MoveUIBase* e = Element({500, 300, 0}, [](MoveUIBase& m) {
    m.xDir = true;
    m.yDir = true;
  });
  // There is one _val for both directions, and the y coordinate ends up in it. The x slide
  // therefore also heads for 300 and never returns to 500, while the waiting place is one unit off
  // on each axis.
  EXPECT_FLOAT_EQ(e->_val, 300);
  EXPECT_EQ(Pos(e), (Vector3{501, 299, 0}));
  e->CallStart();
  Seconds(1.2);
  EXPECT_EQ(Pos(e), (Vector3{300, 300, 0}));
}

TEST_F(MoveUIBaseTest, AFadingTextStartsTransparentAndFadesToItsAlpha) {
  MoveUIBase* e = Element({}, [](MoveUIBase& m) {
    m.IsText = true;
    m.alphaFade = true;
  }, true);
  Text* text = e->GetComponent<Text>();
  // Transparent straight after creation, before any play call. Only the alpha changes, and the
  // colour channels stay as they were.
  EXPECT_EQ(text->color, (Color{1, 1, 1, 0}));
  e->CallStart();
  Seconds(1.2);
  EXPECT_EQ(text->color, (Color{1, 1, 1, 1}));
  e->Reverse();
  Seconds(1.2);
  EXPECT_FLOAT_EQ(text->color.a, 0);
}

TEST_F(MoveUIBaseTest, ATextThatPlaysOnCreationFadesFromItsSceneAlpha) {
  MoveUIBase* e = Element({}, [](MoveUIBase& m) {
    m.IsText = true;
    m.alphaFade = true;
    m.directPlay = true;
    // A target other than 0 or 1 separates the end of the fade from both its start and the
    // transparent state.
    m.alphaVal = 0.5f;
  }, true);
  Text* text = e->GetComponent<Text>();
  EXPECT_FLOAT_EQ(text->color.a, 0);  // made transparent after the fade was asked for
  engine.Step(0.05);
  EXPECT_FLOAT_EQ(text->color.a, 1);  // the fade's own start, the scene's alpha
  Seconds(1.2);
  EXPECT_FLOAT_EQ(text->color.a, 0.5f);
}

TEST_F(MoveUIBaseTest, ScaleToValueAndItsReverseToZero) {
  MoveUIBase* e = Element({}, [](MoveUIBase& m) {
    m.ScaleToVal = true;
    m.scale = true;  // excluded
    m._val = 2;
  });
  e->CallStart();
  Seconds(1.2);
  EXPECT_EQ(e->transform().localScale(), (Vector3{2, 2, 1}));
  e->Reverse();
  // Two frames fall within the reverse's delay, so the scale has not moved. The next 1.2 s cover
  // the rest of the delay and the full shrink, which leaves z at 1.
  Seconds(0.1);
  EXPECT_EQ(e->transform().localScale(), (Vector3{2, 2, 1}));  // its 0.1 s delay
  Seconds(1.2);
  EXPECT_EQ(e->transform().localScale(), (Vector3{0, 0, 1}));
}

TEST_F(MoveUIBaseTest, PulsePopAndScaleToOneRunTogether) {
  MoveUIBase* e = Element({}, [](MoveUIBase& m) {
    m.popup = true;
    m.scale = true;
    m.scaleF = true;
    m.moveToPos = true;
    m._pos = {7, 8, 9};
    m._val = 0.25f;
  });
  // A z of 2 shows that the scale tweens touch only x and y, as it is still 2 at the end.
  e->transform().setLocalScale({2, 2, 2});
  e->CallStart();
  EXPECT_EQ(e->transform().localScale(), (Vector3{0.25f, 0.25f, 2}));  // the pop starts at once
  // The pulse, the pop, the scale to one and the move each add a tween, and none shuts out
  // another.
  EXPECT_EQ(Tween::Count(e->gameObject()), 4);
  Seconds(1.2);
  EXPECT_EQ(e->transform().localScale(), (Vector3{1, 1, 2}));  // the last started wins
  EXPECT_EQ(Pos(e), (Vector3{7, 8, 9}));
}

TEST_F(MoveUIBaseTest, AFadeOnAnElementWithoutItsWidgetIsReported) {
  // Has neither a Text nor an Image. Creation has to get through without throwing, since only
  // CallStart is expected to, and the failed call must leave no tween behind.
  GameObject* go = Instantiate(Prefab{"Bare", [](GameObject& root) {
                                        auto* m = root.AddComponent<MoveUIBase>();
                                        m->IsText = true;
                                        m->alphaFade = true;
                                      }});
  auto* e = go->GetComponent<MoveUIBase>();
  EXPECT_THROW(e->CallStart(), NullReferenceError);
  EXPECT_FALSE(Tween::IsTweening(go));
}

}  // namespace
