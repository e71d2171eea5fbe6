// The car jump, headless and in process, through the game's session as
// `policecar run --start Zantorel_carJump --autopilot` plays it (a fresh data
// folder, the installers: ads, services, remote config, content server):
// - a whole autopilot jump, from the first frame in the scene to the result:
//   simulated frames per wall second (target at least 10,000), and every
//   frame's wall time over Bullet's step inside it, for the whole run and for
//   the frames in flight, no wheel on the ground (targets: at most 1.3);
// - one steady frame of the scene (the car on its wheels at the start, one
//   physics step a frame), our physics layer's step alone, and Bullet's own
//   step of the same world in the same run;
// - heap allocations (the malloc family, on the game thread): per steady
//   frame of the whole game (a frame the game reports nothing in) and per
//   physics step, ours apart from Bullet's own; ours must be 0 in both.
// The program exits 1 when a target is missed.
//
//   build/release/car_jump --benchmark_repetitions=3 --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>

#include <memory>

#include "SteadyFrames.h"
#include "Targets.h"
#include "platform/engine/Trace.h"
#include "platform/physics/Physics.h"
#include "platform/vehicle/VehicleController.h"
#include "support/WholeRun.h"

namespace {

using namespace pc;
using pc::testing::WholeRun;

constexpr int kMaxFrames = 60 * 120;
constexpr const char* kScene = "Zantorel_carJump";

// No wheel of the player's car on the ground.
bool InFlight() {
  const VehicleController* car = VehicleController::Player();
  if (!car) return false;
  for (int i = 0; i < VehicleController::kWheels; ++i) {
    if (car->WheelGrounded(i)) return false;
  }
  return true;
}

void BM_WholeAutopilotJump(benchmark::State& state) {
  TimedRun total;
  for (auto _ : state) {
    state.PauseTiming();
    auto run = std::make_unique<WholeRun>(kScene);
    if (!run->ReachScene(1200, true)) {
      state.SkipWithError("the car-jump scene never loaded");
      break;
    }
    const TimedRun r = PlayTimed(state, *run, kMaxFrames, InFlight);
    if (!r.outcome) {
      state.SkipWithError("the jump reached no result within 120 s");
      break;
    }
    total.Add(r);
    run.reset();
    state.ResumeTiming();
  }
  total.Report(state, "flight", state.iterations());
  if (total.markedFrames == 0) state.SkipWithError("the car never left the ground");
}
BENCHMARK(BM_WholeAutopilotJump)->Unit(benchmark::kMillisecond)->Iterations(5);

// The session at the start of the jump, the car settled on its wheels and the pools warm.
std::unique_ptr<WholeRun> SettledJump() {
  auto run = std::make_unique<WholeRun>(kScene);
  run->ReachScene();
  for (int i = 0; i < 200; ++i) run->session().Step();
  return run;
}

// One physics step a frame: the frame lasts the fixed step. Allocations of
// the whole frame are reported; those of the physics and vehicle layers'
// step (ours) must be none.
void BM_SteadyFrame(benchmark::State& state) {
  auto run = SettledJump();
  Engine& e = run->engine();
  CountSteadyFrameAllocations(state, e, e.time().fixedDeltaTime);
}
BENCHMARK(BM_SteadyFrame)->Unit(benchmark::kMicrosecond);

// Our physics step of the same world: Bullet's step plus what the layer adds
// (kinematic and trigger poses, drag, write-back, vehicles, sweeps, pairs).
void BM_PhysicsLayerStep(benchmark::State& state) {
  auto run = SettledJump();
  const float dt = run->engine().time().fixedDeltaTime;
  PhysicsWorld& world = PhysicsWorld::Get();
  const Trace& trace = run->engine().trace();
  testing::MallocCounter::WatchThisThread();
  uint64_t made = 0, bullet = 0, steps = 0;
  for (auto _ : state) {
    const uint64_t m0 = testing::MallocCounter::watched(), b0 = testing::MallocCounter::watchedBullet();
    const uint64_t events = trace.emitted();
    world.FixedStep(dt);
    // A step whose callbacks report something (the car rolled into a zone, an effect played) may create objects.
    if (trace.emitted() != events) continue;
    made += testing::MallocCounter::watched() - m0;
    bullet += testing::MallocCounter::watchedBullet() - b0;
    ++steps;
  }
  state.counters["allocs_ours"] = steps ? static_cast<double>(made - bullet) / static_cast<double>(steps) : 0;
  state.counters["allocs_bullet"] = steps ? static_cast<double>(bullet) / static_cast<double>(steps) : 0;
}
BENCHMARK(BM_PhysicsLayerStep)->Unit(benchmark::kMicrosecond);

// A bare Bullet world of the same bodies: the world stepped alone, nothing else moving.
void BM_BareBulletStep(benchmark::State& state) {
  auto run = SettledJump();
  const float dt = run->engine().time().fixedDeltaTime;
  PhysicsWorld& world = PhysicsWorld::Get();
  for (auto _ : state) world.StepBulletOnly(dt);
}
BENCHMARK(BM_BareBulletStep)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  using pc::bench::AtLeast;
  return pc::bench::RunWithTargets(argc, argv,
                                   {AtLeast("BM_WholeAutopilotJump", "frames_per_s", 10000),
                                    {"BM_WholeAutopilotJump", "run_over_bullet", 1.3},
                                    {"BM_WholeAutopilotJump", "flight_over_bullet", 1.3},
                                    {"BM_SteadyFrame", "allocs_ours", 0},
                                    {"BM_PhysicsLayerStep", "allocs_ours", 0}});
}
