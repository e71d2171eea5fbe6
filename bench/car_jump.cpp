// The car jump, headless and in process:
// - a whole autopilot jump on a fresh install, from the car-jump scene's load
//   to the result screen: wall time and simulated frames per wall second
//   (target at least 10,000);
// - one steady frame of the scene (the car on its wheels at the start, one
//   physics step a frame), our physics layer's step alone, and Bullet's own
//   step of the same world in the same run (target: frame at most 1.3 times
//   Bullet's step);
// - heap allocations: per steady frame (operator new, all of the game) and
//   per physics step in our layers (must be 0), Bullet's own (its aligned
//   allocator) beside them.
//
//   build/release/car_jump --benchmark_repetitions=3 --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>

#include <LinearMath/btAlignedAllocator.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <new>

#include "app/Autopilot.h"
#include "levels/GameOverController.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Trace.h"
#include "platform/physics/Physics.h"
#include "scenes/BuildList.h"

namespace {

std::atomic<long> g_news{0};
std::atomic<long> g_bullet{0};

void* BulletAlloc(size_t size, int alignment) {
  g_bullet.fetch_add(1, std::memory_order_relaxed);
  void* p = nullptr;
  if (posix_memalign(&p, static_cast<size_t>(alignment < 16 ? 16 : alignment), size ? size : 1) != 0) return nullptr;
  return p;
}
void BulletFree(void* p) { std::free(p); }
const bool g_hooked = [] {
  btAlignedAllocSetCustomAligned(BulletAlloc, BulletFree);
  return true;
}();

}  // namespace

namespace {
void* Allocate(std::size_t n) {
  g_news.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
}  // namespace

// Every allocation through new is counted; Bullet's go through its own allocator above.
void* operator new(std::size_t n) { return Allocate(n); }
void* operator new[](std::size_t n) { return Allocate(n); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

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
    int n = 0;
    const int outcomes = e->trace().Count("outcome");
    while (e->trace().Count("outcome") == outcomes && n < kMaxFrames) {
      e->Step();
      ++n;
    }
    state.PauseTiming();
    frames += n;
    if (n >= kMaxFrames) state.SkipWithError("the jump reached no result within 120 s");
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
  long news = 0, bullet = 0, frames = 0;
  for (auto _ : state) {
    long n0 = g_news.load(), b0 = g_bullet.load();
    e->Step(dt);
    news += g_news.load() - n0;
    bullet += g_bullet.load() - b0;
    ++frames;
  }
  state.counters["allocs_frame"] = static_cast<double>(news) / static_cast<double>(frames);
  state.counters["allocs_bullet"] = static_cast<double>(bullet) / static_cast<double>(frames);
}
BENCHMARK(BM_SteadyFrame)->Unit(benchmark::kMicrosecond);

// Our physics step of the same world: Bullet's step plus what the layer adds
// (kinematic and trigger poses, drag, write-back, vehicles, sweeps, pairs).
void BM_PhysicsLayerStep(benchmark::State& state) {
  auto e = CarJumpScene();
  const float dt = e->time().fixedDeltaTime;
  for (int i = 0; i < 200; ++i) e->Step(dt);
  PhysicsWorld& world = PhysicsWorld::Get();
  long news = 0, bullet = 0, steps = 0;
  for (auto _ : state) {
    long n0 = g_news.load(), b0 = g_bullet.load();
    world.FixedStep(dt);
    news += g_news.load() - n0;
    bullet += g_bullet.load() - b0;
    ++steps;
  }
  state.counters["allocs_ours"] = static_cast<double>(news) / static_cast<double>(steps);
  state.counters["allocs_bullet"] = static_cast<double>(bullet) / static_cast<double>(steps);
  if (news != 0) state.SkipWithError("the physics step allocated on the heap in our code");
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

BENCHMARK_MAIN();
