// The headless game as whole processes of the `policecar` next to this
// program, the way a developer or a test farm runs it:
// - the scenario runner over ten levels (each chosen as the level page does,
//   driven by the level's autopilot for 90 s of game time): game seconds per
//   wall second (target at least 200) and the process's peak memory (target
//   at most 128 MB);
// - the longest level played by the autopilot to its outcome
//   (`policecar run --start Zantorel --level N --autopilot`): its wall time
//   and peak memory (target at most 64 MB).
// Peak memory is the kernel's count of the process's largest resident set
// (wait4's ru_maxrss). Exits 1 when a target is missed.
//
//   build/release/scenario_run --benchmark_repetitions=3 --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Targets.h"
#include "scenes/LevelTable.h"
#include "support/TempDir.h"
#include "support/WholeRun.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using pc::testing::GameContent;

constexpr int kLevels = 10;
constexpr int kSecondsALevel = 90;

fs::path Game() { return fs::read_symlink("/proc/self/exe").parent_path() / "policecar"; }

struct Finished {
  bool ok = false;
  double wallSeconds = 0;
  double peakMegabytes = 0;
};

// Runs the command with its output thrown away; its exit status 0 is `ok`.
Finished Run(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  Finished out;
  pid_t pid = 0;
  const auto start = std::chrono::steady_clock::now();
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return out;
  int status = 0;
  rusage usage{};
  if (wait4(pid, &status, 0, &usage) != pid) return out;
  out.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  out.peakMegabytes = static_cast<double>(usage.ru_maxrss) / 1024.0;
  out.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return out;
}

void Report(benchmark::State& state, const std::vector<Finished>& runs, double gameSeconds) {
  double wall = 0, peak = 0;
  for (const Finished& f : runs) {
    wall += f.wallSeconds;
    peak = std::max(peak, f.peakMegabytes);
  }
  if (gameSeconds > 0) {
    state.counters["game_s_per_wall_s"] = wall > 0 ? gameSeconds * static_cast<double>(runs.size()) / wall : 0;
  }
  state.counters["peak_MB"] = peak;
}

void BM_TenLevelScenario(benchmark::State& state) {
  pc::testing::TempDir folder("pc-bench-scenario");
  const int levels = std::min(kLevels, pc::LevelTable::CountFiles(GameContent()));
  const fs::path script = folder.path() / "ten_levels.scn";
  {
    std::ofstream out(script);
    out << "wait 3\n";
    for (int n = 1; n <= levels; ++n) out << "level " << n << "\nwaypoints on\nwait " << kSecondsALevel << "\n";
  }
  const double gameSeconds = 3.0 + levels * kSecondsALevel;
  std::vector<Finished> runs;
  for (auto _ : state) {
    const Finished f = Run({Game().string(), "scenario", script.string(), "--content", GameContent().string()});
    if (!f.ok) {
      state.SkipWithError("the scenario did not pass");
      break;
    }
    state.SetIterationTime(f.wallSeconds);
    runs.push_back(f);
  }
  Report(state, runs, gameSeconds);
  state.counters["levels"] = levels;
}
BENCHMARK(BM_TenLevelScenario)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

void BM_LongestLevelProcess(benchmark::State& state) {
  const int level = pc::testing::LongestLevel();
  std::vector<Finished> runs;
  for (auto _ : state) {
    pc::testing::TempDir data("pc-bench-level");
    const Finished f = Run({Game().string(), "run", "--data-dir", data.path().string(), "--content",
                            GameContent().string(), "--start", "Zantorel", "--level", std::to_string(level),
                            "--autopilot", "--seconds", "300", "--quiet"});
    if (!f.ok) {
      state.SkipWithError("the level's run failed");
      break;
    }
    state.SetIterationTime(f.wallSeconds);
    runs.push_back(f);
  }
  // The run quits 2 s after its outcome, so its game time is not known here: the wall time is the figure.
  Report(state, runs, 0);
  state.counters["level"] = level;
}
BENCHMARK(BM_LongestLevelProcess)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  using pc::bench::AtLeast;
  return pc::bench::RunWithTargets(argc, argv,
                                   {AtLeast("BM_TenLevelScenario", "game_s_per_wall_s", 200),
                                    {"BM_TenLevelScenario", "peak_MB", 128},
                                    {"BM_LongestLevelProcess", "peak_MB", 64}});
}
