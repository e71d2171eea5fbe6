// Start-up, in process and headless: the engine on a SQLite prefs store in a
// data folder, the game's build list, boot, and frames of the headless length
// until "MainMenu" is the active scene. First launch on an empty folder;
// second launch on the folder a first launch left.
//
//   build/release/engine_startup --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>

#include "platform/engine/Engine.h"
#include "scenes/BuildList.h"

namespace {

using namespace pc;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kMaxFrames = 600;  // 10 s of game at 60 frames a second

fs::path MakeFolder() {
  std::string pattern = (fs::temp_directory_path() / "pc-startup-XXXXXX").string();
  if (!mkdtemp(pattern.data())) return {};
  return pattern;
}

// One launch up to "MainMenu"; returns the frames it took, or -1 when the
// menu never came.
int Launch(const fs::path& dataDir, double* seconds) {
  const auto t0 = Clock::now();
  EngineOptions o;
  o.prefs = OpenSqlitePrefs(dataDir);
  o.dataDir = dataDir;
  o.contentDir = fs::path(PC_SOURCE_DIR) / "content";
  auto engine = std::make_unique<Engine>(std::move(o));
  engine->SetBuildList(GameBuildList());
  engine->Boot();
  int frames = 0;
  while (engine->activeScene().name != "MainMenu" && frames < kMaxFrames) {
    engine->Step();
    ++frames;
  }
  *seconds = std::chrono::duration<double>(Clock::now() - t0).count();
  const bool reached = engine->activeScene().name == "MainMenu";
  engine.reset();
  return reached ? frames : -1;
}

void Report(benchmark::State& state, int frames) {
  state.counters["frames"] = frames;
  if (frames < 0) state.SkipWithError("\"MainMenu\" never became the active scene within 600 frames");
}

void BM_FirstLaunchToMainMenu(benchmark::State& state) {
  int frames = 0;
  for (auto _ : state) {
    const fs::path dir = MakeFolder();
    double seconds = 0;
    frames = Launch(dir, &seconds);
    state.SetIterationTime(seconds);
    std::error_code ec;
    fs::remove_all(dir, ec);
    if (frames < 0) break;
  }
  Report(state, frames);
}
BENCHMARK(BM_FirstLaunchToMainMenu)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_SecondLaunchToMainMenu(benchmark::State& state) {
  const fs::path dir = MakeFolder();
  double ignored = 0;
  int frames = Launch(dir, &ignored);
  for (auto _ : state) {
    if (frames < 0) break;
    double seconds = 0;
    frames = Launch(dir, &seconds);
    state.SetIterationTime(seconds);
  }
  std::error_code ec;
  fs::remove_all(dir, ec);
  Report(state, frames);
}
BENCHMARK(BM_SecondLaunchToMainMenu)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
