// A ramp level, headless and in process:
// - the longest shipped level played by the autopilot with car 0, from the
//   level scene's load to the outcome: wall time and simulated frames per
//   wall second (target at least 10,000);
// - one steady frame of that level (the car driving, hazards, bystanders and
//   both traffic cars moving; one physics step a frame) against Bullet's own
//   step of the same world in the same run (target: at most 1.3 times);
//   The same ratio inside the steady frames themselves, timing Bullet's step
//   by its own profile zone: the world it steps is exactly the frame's, and a
//   busy machine slows both sides of it alike;
// - heap allocations per steady frame (a frame the game reports nothing in;
//   the malloc family on the game thread, all of the game), ours apart from
//   Bullet's own; ours must be 0 (the program exits 1 when not).
//
//   build/release/ramp_level --benchmark_repetitions=3 --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>

#include <LinearMath/btQuickprof.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>

#include "SteadyFrames.h"
#include "Targets.h"
#include "app/LevelAutopilot.h"
#include "levels/AiCars_Manager_kx.h"
#include "menus/Level_selection_UI.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Trace.h"
#include "platform/physics/Physics.h"
#include "scenes/BuildList.h"
#include "scenes/LevelTable.h"

namespace {

using namespace pc;

constexpr int kMaxFrames = 60 * 200;

std::filesystem::path Content() { return std::filesystem::path(PC_SOURCE_DIR) / "content"; }

// The longest level: the one with the farthest finish.
int LongestLevel() {
  const LevelTable table = LevelTable::Load(Content());
  int best = 1;
  float farthest = 0;
  for (int n = 1; n <= table.count(); ++n) {
    if (const LevelData* d = table.level(n); d && d->finish.position.z > farthest) {
      farthest = d->finish.position.z;
      best = n;
    }
  }
  return best;
}

std::string ReadFile(const std::filesystem::path& file) {
  std::string text;
  if (FILE* f = std::fopen(file.c_str(), "rb")) {
    char buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, n);
    std::fclose(f);
  }
  return text;
}

std::unique_ptr<Engine> LevelScene(int level) {
  EngineOptions o;
  o.contentDir = Content();
  auto e = std::make_unique<Engine>(std::move(o));
  e->SetBuildList(GameBuildList());
  e->Boot();
  for (int i = 0; i < 120 && e->activeScene().name != "MainMenu"; ++i) e->Step();
  // The two recordings as a download would have left them.
  AiCars_Manager_kx::currentLV_Car1_XMLDATA = ReadFile(Content() / "replays" / ("aicardata" + std::to_string(level) + "c1.xml"));
  AiCars_Manager_kx::currentLV_Car2_XMLDATA = ReadFile(Content() / "replays" / ("aicardata" + std::to_string(level) + "c2.xml"));
  Level_selection_UI::SelectedLevelTemp = level;
  e->LoadScene("Zantorel");
  e->Step();
  e->Step();
  e->System<LevelAutopilot>();
  return e;
}

void BM_LongestLevelByAutopilot(benchmark::State& state) {
  const int level = LongestLevel();
  int64_t frames = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto e = LevelScene(level);
    state.ResumeTiming();
    const int n = StepUntilEvent(*e, "outcome", kMaxFrames);
    state.PauseTiming();
    if (n < 0) {
      state.SkipWithError("the level reached no outcome within 200 s");
    } else {
      frames += n;
    }
    e.reset();
    state.ResumeTiming();
  }
  state.counters["level"] = level;
  state.counters["frames"] = benchmark::Counter(static_cast<double>(frames) / static_cast<double>(state.iterations()));
  state.counters["frames_per_s"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_LongestLevelByAutopilot)->Unit(benchmark::kMillisecond)->Iterations(3);

// Two seconds into the level, every mover running: one frame of one fixed step.
void BM_SteadyFrame(benchmark::State& state) {
  auto e = LevelScene(LongestLevel());
  const double dt = e->time().fixedDeltaTime;
  for (int i = 0; i < 150; ++i) e->Step(dt);
  CountSteadyFrameAllocations(state, *e, dt);
}
BENCHMARK(BM_SteadyFrame)->Unit(benchmark::kMicrosecond)->Iterations(600);

void BM_BareBulletStep(benchmark::State& state) {
  auto e = LevelScene(LongestLevel());
  const double dt = e->time().fixedDeltaTime;
  for (int i = 0; i < 150; ++i) e->Step(dt);
  PhysicsWorld& world = PhysicsWorld::Get();
  for (auto _ : state) world.StepBulletOnly(static_cast<float>(dt));
}
BENCHMARK(BM_BareBulletStep)->Unit(benchmark::kMicrosecond)->Iterations(600);

// Bullet's step inside a frame: from the last step listener, which runs just
// before the world steps, to the end of Bullet's outermost profile zone, its
// single step (what follows it in the step, clearing forces, is not counted).
struct BulletStepClock final : PhysicsStepListener {
  static inline int depth = 0;
  static inline bool inStep = false;
  static inline std::chrono::steady_clock::time_point start;
  static inline double seconds = 0;

  void BeforeStep(float) override {
    inStep = true;
    start = std::chrono::steady_clock::now();
  }
  static void Enter(const char*) { ++depth; }
  static void Leave() {
    if (--depth == 0 && inStep) {
      seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      inStep = false;
    }
  }
};

// The steady frame against Bullet's step inside it: frame_over_bullet is the
// frame's wall time divided by the step's.
void BM_SteadyFrameOverItsBulletStep(benchmark::State& state) {
  auto e = LevelScene(LongestLevel());
  const double dt = e->time().fixedDeltaTime;
  for (int i = 0; i < 150; ++i) e->Step(dt);
  BulletStepClock clock;
  PhysicsWorld::Get().AddListener(&clock);
  btEnterProfileZoneFunc* enter = btGetCurrentEnterProfileZoneFunc();
  btLeaveProfileZoneFunc* leave = btGetCurrentLeaveProfileZoneFunc();
  btSetCustomEnterProfileZoneFunc(&BulletStepClock::Enter);
  btSetCustomLeaveProfileZoneFunc(&BulletStepClock::Leave);
  BulletStepClock::seconds = 0;
  double frames = 0;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    e->Step(dt);
    frames += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  }
  btSetCustomEnterProfileZoneFunc(enter);
  btSetCustomLeaveProfileZoneFunc(leave);
  PhysicsWorld::Get().RemoveListener(&clock);
  const double n = static_cast<double>(state.iterations());
  state.counters["frame_us"] = frames / n * 1e6;
  state.counters["bullet_us"] = BulletStepClock::seconds / n * 1e6;
  state.counters["frame_over_bullet"] = BulletStepClock::seconds > 0 ? frames / BulletStepClock::seconds : 0;
  if (BulletStepClock::seconds <= 0) state.SkipWithError("Bullet's step was never timed: its profile zones are off");
}
BENCHMARK(BM_SteadyFrameOverItsBulletStep)->Unit(benchmark::kMicrosecond)->Iterations(3000);

}  // namespace

int main(int argc, char** argv) {
  return pc::bench::RunWithTargets(argc, argv, {{"BM_SteadyFrame", "allocs_ours", 0},
                                                {"BM_SteadyFrameOverItsBulletStep", "frame_over_bullet", 1.3}});
}
