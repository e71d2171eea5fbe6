// Delayed calls and routines on scaled time.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/engine/Engine.h"
#include "platform/engine/Trace.h"

using namespace pc;

namespace {

struct Host : Behaviour {};

struct Timing : ::testing::TestWithParam<float> {
  Engine engine;
  Host* host = nullptr;
  void SetUp() override {
    host = GameObject::Create("Host")->AddComponent<Host>();
    Time::setTimeScale(GetParam());
  }
  // Frames of 1/60 s until `pred` holds; returns the real seconds it took.
  double RunUntil(const std::function<bool()>& pred, double limit = 10) {
    double t = 0;
    while (!pred() && t < limit) {
      engine.Step(1.0 / 60);
      t += 1.0 / 60;
    }
    return t;
  }
};

TEST_P(Timing, InvokeIsDueOnScaledTime) {
  bool fired = false;
  host->Invoke("delayQuit", 1.0f, [&] { fired = true; });
  EXPECT_TRUE(host->IsInvoking("delayQuit"));
  double took = RunUntil([&] { return fired; }, 3);
  if (GetParam() == 0) {
    EXPECT_FALSE(fired);
  } else {
    EXPECT_NEAR(took, 1.0 / GetParam(), 2.0 / 60);
    EXPECT_FALSE(host->IsInvoking("delayQuit"));
  }
}

TEST_P(Timing, WaitForSecondsCountsFromTheEndOfTheWaitingFrame) {
  bool done = false;
  auto routine = [&]() -> Routine {
    co_await WaitForSeconds(0.5f);
    done = true;
  };
  host->StartRoutine(routine());
  double took = RunUntil([&] { return done; }, 3);
  if (GetParam() == 0) {
    EXPECT_FALSE(done);
  } else {
    EXPECT_NEAR(took, 0.5 / GetParam() + 1.0 / 60, 2.0 / 60);
  }
}

INSTANTIATE_TEST_SUITE_P(Scales, Timing, ::testing::Values(1.0f, 0.6f, 0.0f));

struct Scheduling : ::testing::Test {
  Engine engine;
  Host* host = GameObject::Create("Host")->AddComponent<Host>();
};

TEST_F(Scheduling, RepeatingCallFiresAtMostOncePerFrame) {
  int n = 0;
  host->InvokeRepeating("tick", 0, 0.0001f, [&] { ++n; });
  for (int i = 0; i < 10; ++i) engine.Step(1.0 / 60);
  EXPECT_EQ(n, 10);
  host->CancelInvoke("tick");
  engine.Step(1.0 / 60);
  EXPECT_EQ(n, 10);
  EXPECT_FALSE(host->IsInvoking());
}

TEST_F(Scheduling, CallsOutliveDisablingButNotDestruction) {
  int n = 0;
  host->InvokeRepeating("tick", 0, 0.1f, [&] { ++n; });
  host->setEnabled(false);
  host->gameObject()->SetActive(false);
  for (int i = 0; i < 30; ++i) engine.Step(1.0 / 60);
  EXPECT_GE(n, 4);
  Destroy(host->gameObject());
  engine.Step(1.0 / 60);  // the object goes at the end of this frame
  int before = n;
  for (int i = 0; i < 30; ++i) engine.Step(1.0 / 60);
  EXPECT_EQ(n, before);
}

TEST_F(Scheduling, RoutinesStopOnDeactivationButNotOnDisable) {
  int steps = 0;
  auto counting = [&]() -> Routine {
    for (;;) {
      ++steps;
      co_await NextFrame();
    }
  };
  host->StartRoutine(counting());
  EXPECT_EQ(steps, 1);  // ran to its first wait before returning
  host->setEnabled(false);
  engine.Step(1.0 / 60);
  engine.Step(1.0 / 60);
  EXPECT_EQ(steps, 3);
  host->gameObject()->SetActive(false);
  engine.Step(1.0 / 60);
  EXPECT_EQ(steps, 3);
  EXPECT_EQ(engine.routineCount(), 0u);
}

// Each behaviour stops only what it owns, though slots are reused and its
// lists keep calls and routines that already ended.
TEST_F(Scheduling, StoppingOnesOwnLeavesAnothersInReusedSlots) {
  Host* other = GameObject::Create("Other")->AddComponent<Host>();
  int mine = 0, theirs = 0;
  // Many of the host's calls and routines run out, so their slots go to the other.
  for (int i = 0; i < 20; ++i) {
    host->Invoke("delayOnce", 0, [&] { ++mine; });
    host->StartRoutine([]() -> Routine { co_await NextFrame(); }());
    engine.Step(1.0 / 60);
  }
  engine.Step(1.0 / 60);
  EXPECT_EQ(mine, 20);
  int ticks = 0;
  // Named: a routine's captures live in its lambda, which must outlast it.
  auto ticking = [&]() -> Routine {
    for (;;) {
      ++ticks;
      co_await NextFrame();
    }
  };
  other->InvokeRepeating("tick", 0, 0.01f, [&] { ++theirs; });
  other->StartRoutine(ticking());
  host->Invoke("delayLate", 5, [&] { ++mine; });
  host->StartRoutine([]() -> Routine { co_await WaitForSeconds(5); }());

  host->CancelInvoke();
  host->StopAllRoutines();
  engine.Step(1.0 / 60);
  EXPECT_FALSE(host->IsInvoking());
  EXPECT_TRUE(other->IsInvoking("tick"));
  EXPECT_EQ(engine.routineCount(), 1u);

  Destroy(host->gameObject());
  for (int i = 0; i < 10; ++i) engine.Step(1.0 / 60);
  EXPECT_EQ(mine, 20);
  EXPECT_GE(theirs, 10);
  EXPECT_GE(ticks, 12);
  other->CancelInvoke("tick");
  EXPECT_FALSE(other->IsInvoking());
  Destroy(other->gameObject());
  engine.Step(1.0 / 60);
  engine.Step(1.0 / 60);  // its ended routine leaves the list at the next sweep
  EXPECT_EQ(engine.routineCount(), 0u);
  EXPECT_EQ(engine.scheduler().pending(), 0u);
}

struct Counter : Behaviour {
  int once = 0, ticks = 0;
  void Once() { ++once; }
  void Tick() { ++ticks; }
};

// A method named by pointer runs on its behaviour as a callable would: once or repeating, cancelled by its
// name (a long one too), and never after the behaviour is gone.
TEST_F(Scheduling, AMethodCallIsScheduledCancelledAndDroppedByName) {
  Counter* c = GameObject::Create("Counter")->AddComponent<Counter>();
  c->Invoke("aDelayedCallWithALongName", 0.05f, &Counter::Once);
  c->InvokeRepeating("tick", 0, 0.0001f, &Counter::Tick);
  EXPECT_TRUE(c->IsInvoking("aDelayedCallWithALongName"));
  for (int i = 0; i < 5; ++i) engine.Step(1.0 / 60);
  EXPECT_EQ(c->once, 1);
  EXPECT_EQ(c->ticks, 5);
  EXPECT_FALSE(c->IsInvoking("aDelayedCallWithALongName"));
  c->CancelInvoke("tick");
  engine.Step(1.0 / 60);
  EXPECT_EQ(c->ticks, 5);

  c->Invoke("later", 0.5f, &Counter::Once);
  c->InvokeRepeating("tick", 0, 0.1f, &Counter::Tick);
  Destroy(c->gameObject());
  for (int i = 0; i < 60; ++i) engine.Step(1.0 / 60);
  EXPECT_EQ(engine.scheduler().pending(), 0u);
}

TEST_F(Scheduling, RoutineWaitsForAnotherAndForACondition) {
  std::vector<std::string> order;
  bool gate = false;
  auto child = [&]() -> Routine {
    co_await WaitUntil([&] { return gate; });
    order.push_back("child");
  };
  auto parent = [&]() -> Routine {
    co_await host->StartRoutine(child());
    order.push_back("parent");
    co_await EndOfFrame();
    order.push_back("end");
  };
  host->StartRoutine(parent());
  engine.Step(1.0 / 60);
  EXPECT_TRUE(order.empty());
  gate = true;
  engine.Step(1.0 / 60);
  engine.Step(1.0 / 60);
  EXPECT_EQ(order, (std::vector<std::string>{"child", "parent", "end"}));
}

TEST_F(Scheduling, NegativeTimeScaleIsIgnoredAndDeltaIsCapped) {
  Time::setTimeScale(-1);
  EXPECT_EQ(Time::timeScale(), 1.0f);
  engine.Step(2.0);
  EXPECT_FLOAT_EQ(engine.time().deltaTime, 1.0f / 3.0f);
}

}  // namespace

namespace {

// 0.02 s frames are 0.0199999995 as floats: game time must not drift behind.
TEST(FrameRounding, HalfASecondAtFiftyFramesASecondIsTwentyFiveFrames) {
  Engine engine;
  auto* host = GameObject::Create("Host")->AddComponent<Host>();
  int frames = 0;
  bool fired = false;
  host->Invoke("half", 0.5f, [&] { fired = true; });
  while (!fired && frames < 100) {
    engine.Step(0.02);
    ++frames;
  }
  EXPECT_EQ(frames, 26);  // frame 26 starts at t = 0.5
}

}  // namespace

namespace {

struct FixedStepper : Behaviour {
  int steps = 0;
  void FixedUpdate() override { ++steps; }
};

struct CatchUpCase {
  const char* name;
  double frame;      // real seconds of the first two frames (the second capped at 1/3 s)
  int limit;         // maximumFixedSteps
  int steps;         // fixed steps it runs
  double dropped;    // scaled seconds dropped
  float fraction;    // into the next step afterwards
};

struct CatchUp : ::testing::TestWithParam<CatchUpCase> {};

// A long frame runs at most the limit of fixed steps; the whole steps beyond
// are dropped and reported, and what is left over is the fraction.
TEST_P(CatchUp, RunsAtMostTheLimitAndReportsWhatItDropped) {
  const CatchUpCase& c = GetParam();
  Engine engine;
  auto* stepper = GameObject::Create("Stepper")->AddComponent<FixedStepper>();
  engine.time().maximumFixedSteps = c.limit;
  engine.Step(0.001);  // Start runs; no fixed step yet
  ASSERT_EQ(stepper->steps, 0);
  const double fixedBefore = engine.time().fixedTime;
  engine.Step(c.frame - 0.001);
  EXPECT_EQ(stepper->steps, c.steps);
  EXPECT_NEAR(engine.time().droppedFixedTime, c.dropped, 1e-6);
  EXPECT_NEAR(engine.time().fixedStepFraction, c.fraction, 1e-4);
  EXPECT_NEAR(engine.time().fixedTime - fixedBefore, c.steps * 0.02, 1e-5);
  int reports = 0;
  for (const TraceEvent& e : engine.trace().events()) {
    if (e.kind != "catchup") continue;
    ++reports;
    const TraceValue* dropped = e.Field("dropped");
    ASSERT_NE(dropped, nullptr);
    EXPECT_NEAR(std::get<double>(*dropped), c.dropped, 1e-6);
  }
  EXPECT_EQ(reports, c.dropped > 0 ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(
    Frames, CatchUp,
    ::testing::Values(CatchUpCase{"within_the_limit", 0.05, 8, 2, 0, 0.5f},
                      CatchUpCase{"half_a_second_capped_to_a_third", 0.5, 8, 8, 0.16, 0.71667f},
                      CatchUpCase{"a_tenth_with_a_limit_of_three", 0.1, 3, 3, 0.04, 0.0f},
                      CatchUpCase{"exactly_the_limit", 0.16, 8, 8, 0, 0.0f}),
    [](const auto& i) { return std::string(i.param.name); });

// 60 Hz frames over 50 Hz steps: one frame in six runs no step, and the
// fraction walks up by a sixth each frame, so drawing can blend between steps.
TEST(FixedStepFraction, SixtyHertzFramesOverFiftyHertzSteps) {
  Engine engine;
  auto* stepper = GameObject::Create("Stepper")->AddComponent<FixedStepper>();
  engine.Step(1.0 / 60);
  int idle = 0;
  for (int frame = 1; frame <= 600; ++frame) {
    const int before = stepper->steps;
    engine.Step(1.0 / 60);
    idle += stepper->steps == before;
    const double expected = std::fmod(frame * 50.0 / 60.0 + 50.0 / 60.0, 1.0);
    ASSERT_NEAR(engine.time().fixedStepFraction, expected < 1 - 1e-6 ? expected : 0.0, 1e-3) << "frame " << frame;
  }
  EXPECT_EQ(idle, 100);
  EXPECT_EQ(engine.time().droppedFixedTime, 0.0);
}

}  // namespace
