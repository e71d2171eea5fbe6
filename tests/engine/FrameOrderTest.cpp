// The order inside a frame: start phase, fixed steps by scaled time, Update,
// delayed calls and routines, LateUpdate, end-of-frame routines, destruction;
// focus changes at the start of the next frame; routine waits under a frozen
// and a slowed clock.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/EngineProbe.h"
#include "platform/engine/Application.h"

using namespace pc;
using namespace pc::testing;

namespace {

// Frames as letters: S Start, F FixedUpdate, U Update, L LateUpdate.
struct FrameOrderCase {
  const char* name;
  float timeScale;
  double frame;  // real seconds
  std::vector<std::string> frames;
};

class Letters : public Behaviour {
 public:
  explicit Letters(std::string& out) : m_out(out) {}
  void Start() override { m_out += 'S'; }
  void FixedUpdate() override {
    m_out += 'F';
    fixedTimes.push_back(Time::timeAsDouble());
    fixedDeltas.push_back(Time::deltaTime());
  }
  void Update() override {
    m_out += 'U';
    updateTimes.push_back(Time::timeAsDouble());
  }
  void LateUpdate() override { m_out += 'L'; }
  std::vector<double> fixedTimes, updateTimes;
  std::vector<float> fixedDeltas;

 private:
  std::string& m_out;
};

struct FrameOrder : ::testing::TestWithParam<FrameOrderCase> {};

TEST_P(FrameOrder, StartThenFixedStepsByScaledTimeThenUpdateThenLateUpdate) {
  const FrameOrderCase& c = GetParam();
  Engine engine;
  ASSERT_FLOAT_EQ(Time::fixedDeltaTime(), 0.02f);
  Time::setTimeScale(c.timeScale);
  std::string out;
  auto* l = GameObject::Create("L")->AddComponent<Letters>(out);
  std::vector<std::string> got;
  for (size_t i = 0; i < c.frames.size(); ++i) {
    engine.Step(c.frame);
    got.push_back(std::exchange(out, {}));
  }
  EXPECT_EQ(got, c.frames);

  // Inside a fixed step the clock is the fixed one; Update sees the time at
  // the start of its frame.
  for (size_t i = 0; i < l->fixedTimes.size(); ++i) {
    EXPECT_NEAR(l->fixedTimes[i], 0.02 * static_cast<double>(i), 1e-6) << "fixed step " << i;
    EXPECT_FLOAT_EQ(l->fixedDeltas[i], 0.02f);
  }
  const double scaledFrame = std::min(c.frame, 1.0 / 3.0) * c.timeScale;
  for (size_t i = 0; i < l->updateTimes.size(); ++i) {
    EXPECT_NEAR(l->updateTimes[i], scaledFrame * static_cast<double>(i), 1e-5) << "frame " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Scales, FrameOrder,
    ::testing::Values(
        FrameOrderCase{"scale1", 1.0f, 0.04, {"SFFUL", "FFUL", "FFUL", "FFUL"}},
        FrameOrderCase{"scale1_uneven", 1.0f, 0.05, {"SFFUL", "FFFUL", "FFUL", "FFFUL"}},
        FrameOrderCase{"scale1_shortFrames", 1.0f, 0.01, {"SUL", "FUL", "UL", "FUL"}},
        FrameOrderCase{"scale0_6", 0.6f, 0.04, {"SFUL", "FUL", "FUL", "FUL", "FFUL", "FUL", "FUL"}},
        FrameOrderCase{"scale0", 0.0f, 0.04, {"SUL", "UL", "UL", "UL"}},
        // Capped at 1/3 s, then at most eight fixed steps: the rest is dropped.
        FrameOrderCase{"longFrameCapped", 1.0f, 0.5,
                       {"S" + std::string(8, 'F') + "UL", std::string(8, 'F') + "UL", std::string(8, 'F') + "UL"}}),
    [](const auto& i) { return std::string(i.param.name); });

// The per-frame hooks a behaviour answers, known from its type: one answered
// out of reach or by a base class is called as any other; one that calls the
// engine's own empty hook is called once and then no more.
class AnswersUpdate : public Behaviour {
 public:
  explicit AnswersUpdate(std::string& out) : m_out(out) {}
  void Update() override { m_out += 'U'; }

 protected:
  std::string& m_out;
};
class InheritsUpdate : public AnswersUpdate {
 public:
  using AnswersUpdate::AnswersUpdate;
};
class HidesLateUpdate : public AnswersUpdate {
 public:
  using AnswersUpdate::AnswersUpdate;

 private:
  void LateUpdate() override { m_out += 'L'; }
};
class EndsInTheEmptyHook : public AnswersUpdate {
 public:
  using AnswersUpdate::AnswersUpdate;
  void FixedUpdate() override {
    m_out += 'F';
    Behaviour::FixedUpdate();
  }
};

TEST(FrameHooks, EachBehaviourHearsTheHooksItsTypeAnswers) {
  Engine engine;
  std::string inherits, hides, ends;
  GameObject* go = GameObject::Create("Hooks");
  go->AddComponent<InheritsUpdate>(inherits);
  go->AddComponent<HidesLateUpdate>(hides);
  go->AddComponent<EndsInTheEmptyHook>(ends);
  for (int i = 0; i < 3; ++i) engine.Step(0.02);
  EXPECT_EQ(inherits, "UUU");
  EXPECT_EQ(hides, "ULULUL");
  EXPECT_EQ(ends, "FUUU") << "its fixed step went quiet after the first";
}

// Where routines, delayed calls and destruction fall around the hooks.
TEST(FrameOrderAroundRoutines, EndOfFrameComesAfterLateUpdateAndBeforeDestruction) {
  Calls calls;
  Engine engine;
  auto* p = GameObject::Create("P")->AddComponent<Probe>(calls, "p");
  auto* q = GameObject::Create("Q")->AddComponent<Probe>(calls, "q");
  engine.Step(0.001);
  Take(calls);

  auto routine = [&](std::string tag) -> Routine {
    calls.push_back(tag + ".begin");
    co_await EndOfFrame();
    calls.push_back(tag + ".endOfFrame");
    co_await NextFrame();
    calls.push_back(tag + ".nextFrame");
    co_await EndOfFrame();
    calls.push_back(tag + ".endOfFrame2");
  };
  p->onUpdate = [&] {
    p->onUpdate = nullptr;
    p->StartRoutine(routine("fromUpdate"));
    p->Invoke("Due", 0, [&] { calls.push_back("p.invoke"); });
  };
  q->onLateUpdate = [&] {
    q->onLateUpdate = nullptr;
    q->StartRoutine(routine("fromLate"));
    Destroy(q->gameObject());
  };
  engine.Step(0.001);
  EXPECT_EQ(Joined(Take(calls)),
            "p.Update fromUpdate.begin q.Update p.invoke p.LateUpdate q.LateUpdate fromLate.begin "
            "fromUpdate.endOfFrame fromLate.endOfFrame q.OnDisable q.OnDestroy");
  engine.Step(0.001);
  EXPECT_EQ(Joined(Take(calls)), "p.Update fromUpdate.nextFrame p.LateUpdate fromUpdate.endOfFrame2")
      << "the routine of the destroyed object went with it";
  EXPECT_EQ(engine.routineCount(), 0u);
}

// Focus changes queued between frames or inside one reach every live
// behaviour at the start of the next frame, before its Update.
struct FocusCase {
  const char* name;
  std::vector<bool> changes;
  std::string heard;
  bool focusedAfter;
};

struct Focus : ::testing::TestWithParam<FocusCase> {};

TEST_P(Focus, ReachesLiveBehavioursAtTheNextFrame) {
  const FocusCase& c = GetParam();
  Calls calls;
  Engine engine;
  auto* p = GameObject::Create("P")->AddComponent<Probe>(calls, "p");
  GameObject::Create("Off")->AddComponent<Probe>(calls, "off")->gameObject()->SetActive(false);
  GameObject::Create("Disabled")->AddComponent<Probe>(calls, "disabled")->setEnabled(false);
  engine.Step(0.001);
  Take(calls);

  for (int from = 0; from < 2; ++from) {
    SCOPED_TRACE(from == 0 ? "queued between frames" : "queued inside Update");
    if (from == 0) {
      for (bool f : c.changes) Application::SetFocus(f);
    } else {
      Application::SetFocus(true);
      engine.Step(0.001);
      Take(calls);
      p->onUpdate = [&] {
        p->onUpdate = nullptr;
        for (bool f : c.changes) Application::SetFocus(f);
      };
      engine.Step(0.001);
      EXPECT_EQ(Joined(Take(calls)), "p.Update p.LateUpdate") << "not inside the frame that asked";
    }
    EXPECT_TRUE(Application::isFocused());
    engine.Step(0.001);
    EXPECT_EQ(Joined(Take(calls)), c.heard + (c.heard.empty() ? "" : " ") + "p.Update p.LateUpdate");
    EXPECT_EQ(Application::isFocused(), c.focusedAfter);
    EXPECT_EQ(Application::isPaused(), !c.focusedAfter);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Changes, Focus,
    ::testing::Values(FocusCase{"lost", {false}, "p.Focus(false) p.Pause(true)", false},
                      FocusCase{"lostTwice", {false, false}, "p.Focus(false) p.Pause(true)", false},
                      FocusCase{"lostThenBack", {false, true}, "p.Focus(false) p.Pause(true) p.Focus(true) p.Pause(false)",
                                true},
                      FocusCase{"gainedWhileFocused", {true}, "", true}),
    [](const auto& i) { return std::string(i.param.name); });

// Waits under a frozen and a slowed clock, on frames of 1/64 s (exact in
// binary, so the expected frames are exact too).
enum class Wait { Seconds, Realtime, NextFrame, EndOfFrame, Invoke };

struct ScaledWaitCase {
  const char* name;
  float scale;
  int thawAfter;  // frames at `scale` before the scale goes back to 1; 0: never
  Wait wait;
  int resumesAt;  // the frame (from 1) in which it resumes; 0: never
};

struct ScaledWaits : ::testing::TestWithParam<ScaledWaitCase> {};

TEST_P(ScaledWaits, ResumeInTheExpectedFrame) {
  const ScaledWaitCase& c = GetParam();
  Engine engine;
  Time::setTimeScale(c.scale);
  auto* host = GameObject::Create("Host")->AddComponent<Behaviour>();
  int frame = 0;
  int resumed = 0;
  auto waiter = [&](Wait w) -> Routine {
    switch (w) {
      case Wait::Seconds: co_await WaitForSeconds(0.5f); break;
      case Wait::Realtime: co_await WaitForSecondsRealtime(0.5f); break;
      case Wait::NextFrame: co_await NextFrame(); break;
      case Wait::EndOfFrame: co_await EndOfFrame(); break;
      case Wait::Invoke: break;
    }
    resumed = frame;
  };
  if (c.wait == Wait::Invoke) {
    host->Invoke("delayQuit", 0.5f, [&] { resumed = frame; });
  } else {
    host->StartRoutine(waiter(c.wait));
  }
  for (frame = 1; frame <= 200 && resumed == 0; ++frame) {
    if (c.thawAfter && frame == c.thawAfter + 1) Time::setTimeScale(1);
    engine.Step(1.0 / 64);
  }
  EXPECT_EQ(resumed, c.resumesAt);
}

INSTANTIATE_TEST_SUITE_P(
    Scales, ScaledWaits,
    ::testing::Values(
        // 0.5 s of game time is 32 frames at scale 1: due at the start of frame 33.
        ScaledWaitCase{"seconds_scale1", 1.0f, 0, Wait::Seconds, 33},
        // At 0.6 a frame is 0.009375 s of game time: 54 frames to reach 0.5.
        ScaledWaitCase{"seconds_scale0_6", 0.6f, 0, Wait::Seconds, 55},
        ScaledWaitCase{"seconds_frozen", 0.0f, 0, Wait::Seconds, 0},
        // Frozen for 20 frames, then the full 0.5 s is still to wait.
        ScaledWaitCase{"seconds_thawed", 0.0f, 20, Wait::Seconds, 53},
        ScaledWaitCase{"realtime_scale0_6", 0.6f, 0, Wait::Realtime, 33},
        ScaledWaitCase{"realtime_frozen", 0.0f, 0, Wait::Realtime, 33},
        ScaledWaitCase{"nextFrame_frozen", 0.0f, 0, Wait::NextFrame, 1},
        ScaledWaitCase{"endOfFrame_frozen", 0.0f, 0, Wait::EndOfFrame, 1},
        ScaledWaitCase{"invoke_scale0_6", 0.6f, 0, Wait::Invoke, 55},
        ScaledWaitCase{"invoke_frozen", 0.0f, 0, Wait::Invoke, 0},
        ScaledWaitCase{"invoke_thawed", 0.0f, 20, Wait::Invoke, 53}),
    [](const auto& i) { return std::string(i.param.name); });

}  // namespace

namespace {

// Headless frames: 1 / the rate the game asks for, capped by the device.
TEST(HeadlessFrames, LastOneOverTheTargetRateCappedByTheDevice) {
  struct Case {
    int target, deviceMax;
    double frame;
  };
  const Case cases[] = {{60, 0, 1.0 / 60}, {60, 30, 1.0 / 30}, {120, 60, 1.0 / 60},
                        {30, 60, 1.0 / 30}, {-1, 0, 1.0 / 30}, {-1, 20, 1.0 / 20}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "target " << c.target << ", device max " << c.deviceMax);
    EngineOptions o;
    o.device.maxFrameRate = c.deviceMax;
    Engine engine(std::move(o));
    Application::setTargetFrameRate(c.target);
    EXPECT_DOUBLE_EQ(engine.HeadlessFrameTime(), c.frame);
    engine.Step();
    EXPECT_FLOAT_EQ(Time::unscaledDeltaTime(), static_cast<float>(c.frame));
  }
}

}  // namespace
