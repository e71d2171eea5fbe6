// The car jump, headless and in process:
// - a whole autopilot jump on a fresh install, from the car-jump scene's load
//   to the result screen: wall time and simulated frames per wall second
//   (target at least 10,000);
// - one steady frame of the scene (the car on its wheels at the start, one
//   physics step a frame), our physics layer's step alone, and Bullet's own
//   step of the same world in the same run (target: frame at most 1.3 times
//   Bullet's step);
// - heap allocations (the malloc family, on the game thread): per steady
//   frame of the whole game (a frame the game reports nothing in) and per
//   physics step, ours apart from Bullet's own; ours must be 0 in both (the
//   program exits 1 when not).
//
//   build/release/car_jump --benchmark_repetitions=3 --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>

#include "SteadyFrames.h"
#include "Targets.h"
#include "app/Autopilot.h"
#include "levels/GameOverController.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Trace.h"
#include "platform/physics/Physics.h"
#include "scenes/BuildList.h"

namespace {

using namespace pc;
using Clock = std::chrono::steady_clock;

constexpr int kMaxFrames = 60 * 120;

std::unique_ptr<Engine> CarJumpScene() {
  EngineOptions o;
  o.contentDir = std::filesystem::path(PC_SOURCE_DIR) / "content";
  auto e = std::make_unique<Engine>(std::move(o));
  e->SetBuildList(GameBuildList());
  e->Boot();
  for (int i = 0; i < 120 && e->activeScene().name != "MainMenu"; ++i) e->Step();
  e->LoadScene("Zantorel_carJump");
  e->Step();
  e->Step();
  return e;
}

void BM_WholeAutopilotJump(benchmark::State& state) {
  int64_t frames = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto e = CarJumpScene();
    Autopilot pilot;
    pilot.on = true;
    e->AddSystem(&pilot);
    state.ResumeTiming();
    const int n = StepUntilEvent(*e, "outcome", kMaxFrames);
    state.PauseTiming();
    if (n < 0) {
      state.SkipWithError("the jump reached no result within 120 s");
    } else {
      frames += n;
    }
    e->RemoveSystem(&pilot);
    e.reset();
    state.ResumeTiming();
  }
  state.counters["frames"] = benchmark::Counter(static_cast<double>(frames) / static_cast<double>(state.iterations()));
  state.counters["frames_per_s"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_WholeAutopilotJump)->Unit(benchmark::kMillisecond)->Iterations(5);

// One physics step a frame: the frame lasts the fixed step. Allocations of
// the whole frame are reported; those of the physics and vehicle layers'
// step (ours) must be none.
void BM_SteadyFrame(benchmark::State& state) {
  auto e = CarJumpScene();
  const double dt = e->time().fixedDeltaTime;
  for (int i = 0; i < 200; ++i) e->Step(dt);  // settled on its wheels, pools warm
  CountSteadyFrameAllocations(state, *e, dt);
}
BENCHMARK(BM_SteadyFrame)->Unit(benchmark::kMicrosecond);

// Our physics step of the same world: Bullet's step plus what the layer adds
// (kinematic and trigger poses, drag, write-back, vehicles, sweeps, pairs).
void BM_PhysicsLayerStep(benchmark::State& state) {
  auto e = CarJumpScene();
  const float dt = e->time().fixedDeltaTime;
  for (int i = 0; i < 200; ++i) e->Step(dt);
  PhysicsWorld& world = PhysicsWorld::Get();
  testing::MallocCounter::WatchThisThread();
  uint64_t made = 0, bullet = 0, steps = 0;
  for (auto _ : state) {
    const uint64_t m0 = testing::MallocCounter::watched(), b0 = testing::MallocCounter::watchedBullet();
    world.FixedStep(dt);
    made += testing::MallocCounter::watched() - m0;
    bullet += testing::MallocCounter::watchedBullet() - b0;
    ++steps;
  }
  state.counters["allocs_ours"] = static_cast<double>(made - bullet) / static_cast<double>(steps);
  state.counters["allocs_bullet"] = static_cast<double>(bullet) / static_cast<double>(steps);
}
BENCHMARK(BM_PhysicsLayerStep)->Unit(benchmark::kMicrosecond);

void BM_BareBulletStep(benchmark::State& state) {
  auto e = CarJumpScene();
  const double dt = e->time().fixedDeltaTime;
  for (int i = 0; i < 200; ++i) e->Step(dt);
  PhysicsWorld& world = PhysicsWorld::Get();
  for (auto _ : state) world.StepBulletOnly(static_cast<float>(dt));
}
BENCHMARK(BM_BareBulletStep)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  return pc::bench::RunWithTargets(argc, argv,
                                   {{"BM_SteadyFrame", "allocs_ours", 0}, {"BM_PhysicsLayerStep", "allocs_ours", 0}});
}
