// Tap presses a button the way a finger does: only when the object is active
// in hierarchy and the button is enabled and interactable.
#include <gtest/gtest.h>

#include "engine/EngineProbe.h"
#include "platform/engine/Trace.h"
#include "platform/ui/Widgets.h"

using namespace pc;
using namespace pc::testing;

namespace {

// One state of the button and its parent, with the outcome of a single tap: clicks and heard are
// per tap, not for the whole test.
struct TapCase {
  const char* name;
  bool parentActive, selfActive, hasButton, buttonEnabled, interactable, probeEnabled;
  TapResult result;
  int clicks;
  std::string heard;
};

struct Taps : ::testing::TestWithParam<TapCase> {};

TEST_P(Taps, PressOnlyWhatAFingerCould) {
  const TapCase& c = GetParam();
  Calls calls;
  Engine engine;
  GameObject* canvas = GameObject::Create("Canvas");
  GameObject* go = GameObject::Create("PlayButton", canvas);
  // The probe sits on the button's own object and records the pointer events that reach it there.
  go->AddComponent<Probe>(calls, "probe")->setEnabled(c.probeEnabled);
  int clicks = 0;
  if (c.hasButton) {
    auto* b = go->AddComponent<Button>();
    b->onClick.AddListener([&] { ++clicks; });
    b->interactable = c.interactable;
    b->setEnabled(c.buttonEnabled);
  }
  canvas->SetActive(c.parentActive);
  go->SetActive(c.selfActive);
  // The frame lets the new objects start, and Take then throws away what the probe heard
  // meanwhile, so heard compares only the calls of a tap.
  engine.Step(0.001);
  Take(calls);
  const int tapsBefore = engine.trace().Count("tap");

  // Tapped twice to show that a tap leaves nothing behind that changes the next. The totals are
  // therefore doubled: "pressed" has 1 click per tap, so 2 clicks and 2 trace entries.
  for (int tap = 0; tap < 2; ++tap) {
    TapResult r = Tap(*go);
    EXPECT_EQ(r, c.result) << "tap " << tap << ": " << ToString(r);
    EXPECT_EQ(Joined(Take(calls)), c.heard) << "tap " << tap;
  }
  EXPECT_EQ(clicks, c.clicks * 2);
  EXPECT_EQ(engine.trace().Count("tap") - tapsBefore, 2 * c.clicks) << "a press goes to the trace";
}

// Without a button the object still gets its pointer events, while a button that is disabled or
// not interactable keeps them from it. In "noButton" the two button flags are unused.
INSTANTIATE_TEST_SUITE_P(
    States, Taps,
    ::testing::Values(
        TapCase{"pressed", true, true, true, true, true, true, TapResult::Pressed, 1, "probe.PointerDown probe.PointerUp"},
        TapCase{"objectInactive", true, false, true, true, true, true, TapResult::Inactive, 0, ""},
        TapCase{"parentInactive", false, true, true, true, true, true, TapResult::Inactive, 0, ""},
        TapCase{"notInteractable", true, true, true, true, false, true, TapResult::NotInteractable, 0, ""},
        TapCase{"buttonDisabled", true, true, true, false, true, true, TapResult::NotInteractable, 0, ""},
        TapCase{"noButton", true, true, false, true, true, true, TapResult::NoButton, 0,
                "probe.PointerDown probe.PointerUp"},
        TapCase{"disabledListenerHearsNothing", true, true, true, true, true, false, TapResult::Pressed, 1, ""}),
    [](const auto& i) { return std::string(i.param.name); });

// The first tap counts as Pressed although its own listener deactivates the object: both listeners
// run, giving 2 clicks. The second tap finds the object inactive and leaves the count at 2.
TEST(TapButton, AListenerThatSwitchesTheButtonOffEndsTheTapCleanly) {
  Engine engine;
  GameObject* go = GameObject::Create("ExitButton");
  auto* b = go->AddComponent<Button>();
  int clicks = 0;
  b->onClick.AddListener([&] {
    ++clicks;
    go->SetActive(false);
  });
  b->onClick.AddListener([&] { ++clicks; });  // the list was copied: it still runs
  EXPECT_EQ(Tap(*go), TapResult::Pressed);
  EXPECT_EQ(clicks, 2);
  EXPECT_EQ(Tap(*go), TapResult::Inactive);
  EXPECT_EQ(clicks, 2);
}

}  // namespace
