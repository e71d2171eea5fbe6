// A ramp level, headless and in process, through the game's session as
// `policecar run --start Zantorel --level N --autopilot` plays it (a fresh
// data folder, the installers: ads, services, remote config, and the content
// server the two traffic recordings are downloaded from):
// - the longest level of the content (the longest autopilot drive) played
//   to its outcome: simulated frames per wall second (target at least
//   10,000), and every frame's wall time over Bullet's step inside it, from
//   the first frame in the scene to the outcome (target at most 1.3);
// - one steady frame of that level (the car driving, hazards, bystanders and
//   both traffic cars moving; one physics step a frame), Bullet's step of the
//   same world stepped alone, and the steady frames over Bullet's step inside
//   them (target at most 1.3);
// - heap allocations per steady frame (a frame the game reports nothing in;
//   the malloc family on the game thread, all of the game), ours apart from
//   Bullet's own; ours must be 0.
// The program exits 1 when a target is missed.
//
//   build/release/ramp_level --benchmark_repetitions=3 --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>

#include <memory>

#include "SteadyFrames.h"
#include "Targets.h"
#include "platform/physics/Physics.h"
#include "support/WholeRun.h"

namespace {

using namespace pc;
using pc::testing::LongestLevel;
using pc::testing::WholeRun;

constexpr int kMaxFrames = 60 * 200;

void BM_LongestLevelByAutopilot(benchmark::State& state) {
  const int level = LongestLevel();
  TimedRun total;
  for (auto _ : state) {
    state.PauseTiming();
    auto run = std::make_unique<WholeRun>("Zantorel", level);
    if (!run->ReachScene(1200, true)) {
      state.SkipWithError("the level scene never loaded");
      break;
    }
    const TimedRun r = PlayTimed(state, *run, kMaxFrames, [] { return false; });
    if (!r.outcome) {
      state.SkipWithError("the level reached no outcome within 200 s");
      break;
    }
    total.Add(r);
    run.reset();
    state.ResumeTiming();
  }
  total.Report(state, nullptr, state.iterations());
  state.counters["level"] = level;
}
BENCHMARK(BM_LongestLevelByAutopilot)->Unit(benchmark::kMillisecond)->Iterations(3);

// Two seconds into the level, every mover running.
std::unique_ptr<WholeRun> DrivingLevel() {
  auto run = std::make_unique<WholeRun>("Zantorel", LongestLevel());
  run->ReachScene();
  for (int i = 0; i < 150; ++i) run->session().Step();
  return run;
}

// One frame of one fixed step.
void BM_SteadyFrame(benchmark::State& state) {
  auto run = DrivingLevel();
  Engine& e = run->engine();
  CountSteadyFrameAllocations(state, e, e.time().fixedDeltaTime);
}
BENCHMARK(BM_SteadyFrame)->Unit(benchmark::kMicrosecond)->Iterations(600);

// A bare Bullet world of the same bodies: the world stepped alone, nothing else moving.
void BM_BareBulletStep(benchmark::State& state) {
  auto run = DrivingLevel();
  const float dt = run->engine().time().fixedDeltaTime;
  PhysicsWorld& world = PhysicsWorld::Get();
  for (auto _ : state) world.StepBulletOnly(dt);
}
BENCHMARK(BM_BareBulletStep)->Unit(benchmark::kMicrosecond)->Iterations(600);

// The steady frames against Bullet's step inside them: frame_over_bullet is
// the frames' wall time divided by the steps'.
void BM_SteadyFrameOverItsBulletStep(benchmark::State& state) {
  auto run = DrivingLevel();
  Engine& e = run->engine();
  const double dt = e.time().fixedDeltaTime;
  BulletStepClock clock(PhysicsWorld::Get());
  double frames = 0;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    e.Step(dt);
    frames += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  }
  const double n = static_cast<double>(state.iterations());
  const double bullet = BulletStepClock::seconds();
  state.counters["frame_us"] = frames / n * 1e6;
  state.counters["bullet_us"] = bullet / n * 1e6;
  state.counters["frame_over_bullet"] = bullet > 0 ? frames / bullet : 0;
  if (bullet <= 0) state.SkipWithError("Bullet's step was never timed: its profile zones are off");
}
BENCHMARK(BM_SteadyFrameOverItsBulletStep)->Unit(benchmark::kMicrosecond)->Iterations(3000);

}  // namespace

int main(int argc, char** argv) {
  using pc::bench::AtLeast;
  return pc::bench::RunWithTargets(argc, argv,
                                   {AtLeast("BM_LongestLevelByAutopilot", "frames_per_s", 10000),
                                    {"BM_LongestLevelByAutopilot", "run_over_bullet", 1.3},
                                    {"BM_SteadyFrame", "allocs_ours", 0},
                                    {"BM_SteadyFrameOverItsBulletStep", "frame_over_bullet", 1.3}});
}
