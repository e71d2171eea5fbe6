// A steady frame of the whole game, headless as `policecar run` plays it, in
// each scene of the build list: its time, and the malloc-family calls the
// game thread makes in it, which must be none (the calls of other threads
// are shown beside). Exits 1 when a target is missed.
//
//   build/release/game_frame --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "Targets.h"
#include "support/SteadyFrames.h"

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

}  // namespace

int main(int argc, char** argv) {
  std::vector<pc::bench::Target> targets;
  const std::vector<SceneDef> scenes = GameBuildList();
  for (int i = 1; i < static_cast<int>(scenes.size()); ++i) {
    const std::string name = "BM_GameFrame/" + scenes[static_cast<size_t>(i)].name;
    benchmark::RegisterBenchmark(name.c_str(), BM_GameFrame, i)->Unit(benchmark::kMicrosecond);
    targets.push_back({name, "allocs_per_frame", 0});
    // A sixtieth of a second is the frame; the headless game may use a tenth of it.
    targets.push_back({name, "time", 1600});
  }
  return pc::bench::RunWithTargets(argc, argv, targets);
}
