// A steady frame of the whole game, headless as `policecar run` plays it, in
// each scene of the build list: its time, and the malloc-family calls the
// game thread makes in it, which must be none (the calls of other threads
// are shown beside). The ramp level's frame is the longest level driven by
// the autopilot (`policecar run --start Zantorel --level N --autopilot`),
// traffic, hazards and bystanders moving; its frames in which the game
// reports something (a save point passed) are counted apart. Exits 1 when a
// target is missed.
//
//   build/release/game_frame --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "Targets.h"
#include "support/SteadyFrames.h"
#include "support/WholeRun.h"

namespace {

using namespace pc;
using namespace pc::testing;

void BM_GameFrame(benchmark::State& state, int buildIndex) {
  SteadyFrames game(buildIndex);
  const std::string scene = GameBuildList()[static_cast<size_t>(buildIndex)].name;
  if (game.engine().activeScene().name != scene) {
    state.SkipWithError(("the scene did not stay loaded: now in " + game.engine().activeScene().name).c_str());
    return;
  }
  MallocCounter::WatchThisThread();
  const uint64_t before = MallocCounter::watched();
  const uint64_t allBefore = MallocCounter::all();
  for (auto _ : state) game.session().Step();
  const uint64_t made = MallocCounter::watched() - before;
  const auto frames = static_cast<double>(state.iterations());
  state.counters["allocs_per_frame"] = static_cast<double>(made) / frames;
  state.counters["other_threads_per_frame"] = static_cast<double>(MallocCounter::all() - allBefore - made) / frames;
  if (game.engine().activeScene().name != scene) state.SkipWithError("the scene changed while frames were counted");
}

// Two seconds into the drive, then 20 s of it (the longest level lasts about a minute).
void BM_DrivingFrame(benchmark::State& state) {
  WholeRun run("Zantorel", LongestLevel());
  if (!run.ReachScene()) {
    state.SkipWithError("the level scene never loaded");
    return;
  }
  for (int i = 0; i < 120; ++i) run.session().Step();
  MallocCounter::WatchThisThread();
  uint64_t ours = 0, quiet = 0, eventful = 0;
  const Trace& trace = run.engine().trace();
  for (auto _ : state) {
    const uint64_t m0 = MallocCounter::watched(), b0 = MallocCounter::watchedBullet();
    const uint64_t events = trace.emitted();
    run.session().Step();
    if (trace.emitted() != events) {
      ++eventful;
      continue;
    }
    ++quiet;
    ours += (MallocCounter::watched() - m0) - (MallocCounter::watchedBullet() - b0);
  }
  state.counters["allocs_ours"] = quiet ? static_cast<double>(ours) / static_cast<double>(quiet) : 0;
  state.counters["event_frames"] = static_cast<double>(eventful);
  if (run.session().quit() || run.engine().activeScene().name != "Zantorel") {
    state.SkipWithError("the level ended while frames were counted");
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<pc::bench::Target> targets;
  const std::vector<SceneDef> scenes = GameBuildList();
  for (int i = 1; i < static_cast<int>(scenes.size()); ++i) {
    // The level standing with the car parked is not how it is played: it is measured driven, below.
    if (scenes[static_cast<size_t>(i)].name == "Zantorel") continue;
    const std::string name = "BM_GameFrame/" + scenes[static_cast<size_t>(i)].name;
    benchmark::RegisterBenchmark(name.c_str(), BM_GameFrame, i)->Unit(benchmark::kMicrosecond);
    targets.push_back({name, "allocs_per_frame", 0});
    // A sixtieth of a second is the frame; the headless game may use a tenth of it.
    targets.push_back({name, "time", 1600});
  }
  benchmark::RegisterBenchmark("BM_GameFrame/Zantorel_driving", BM_DrivingFrame)
      ->Unit(benchmark::kMicrosecond)
      ->Iterations(1200);
  targets.push_back({"BM_GameFrame/Zantorel_driving", "allocs_ours", 0});
  targets.push_back({"BM_GameFrame/Zantorel_driving", "time", 1600});
  return pc::bench::RunWithTargets(argc, argv, targets);
}
