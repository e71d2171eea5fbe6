// Delayed calls and routines on scaled time.
#include <gtest/gtest.h>

#include "platform/engine/Engine.h"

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
