// Start-up to "MainMenu", headless, on the first launch (an empty data
// folder) and the second (the folder a first launch left):
// - in process: the engine on a SQLite prefs store, the game's build list,
//   boot, and headless frames until "MainMenu" is the active scene;
// - the whole process: `policecar --data-dir DIR dump`, which stops once
//   "MainMenu" has loaded (its tree print goes to /dev/null).
// Data folders go in the temporary folder: TMPDIR=/dev/shm leaves the disk's
// sync time out.
//
//   build/release/engine_startup --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>

#include "Targets.h"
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

// The command beside this benchmark in the build folder.
fs::path Command() {
  std::error_code ec;
  fs::path self = fs::read_symlink("/proc/self/exe", ec);
  return ec ? fs::path() : self.parent_path() / "policecar";
}

// One run of the command; returns its exit status, or -1 when it could not start.
int RunCommand(const fs::path& command, const fs::path& dataDir, double* seconds) {
  std::string exe = command.string(), dataOpt = "--data-dir", data = dataDir.string(), verb = "dump";
  char* argv[] = {exe.data(), dataOpt.data(), data.data(), verb.data(), nullptr};
  posix_spawn_file_actions_t io;
  posix_spawn_file_actions_init(&io);
  posix_spawn_file_actions_addopen(&io, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&io, 2, "/dev/null", O_WRONLY, 0);
  const auto t0 = Clock::now();
  pid_t pid = 0;
  int rc = posix_spawn(&pid, exe.c_str(), &io, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&io);
  if (rc != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  *seconds = std::chrono::duration<double>(Clock::now() - t0).count();
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// state.range(0): 0 first launch, 1 second launch.
void BM_ProcessToMainMenu(benchmark::State& state) {
  const fs::path command = Command();
  if (command.empty() || !fs::exists(command)) {
    state.SkipWithError("policecar is not built beside this benchmark");
    return;
  }
  const bool second = state.range(0) == 1;
  const fs::path root = MakeFolder();
  int status = 0;
  double seconds = 0;
  if (second) status = RunCommand(command, root / "data", &seconds);
  int run = 0;
  for (auto _ : state) {
    if (status != 0) break;
    const fs::path dir = second ? root / "data" : root / std::to_string(run++);
    status = RunCommand(command, dir, &seconds);
    state.SetIterationTime(seconds);
  }
  std::error_code ec;
  fs::remove_all(root, ec);
  if (status != 0) state.SkipWithError(("policecar dump ended with status " + std::to_string(status)).c_str());
}
BENCHMARK(BM_ProcessToMainMenu)->ArgName("secondLaunch")->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return pc::bench::RunWithTargets(argc, argv,
                                   {
                                       {"BM_ProcessToMainMenu/secondLaunch:0", "time", 50},
                                       {"BM_ProcessToMainMenu/secondLaunch:1", "time", 50},
                                   });
}
