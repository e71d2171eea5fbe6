// The cost of a frame: 1,000 live behaviours with an empty Update, the same
// with 10,000 delayed calls pending and none due, and the malloc-family calls
// of a steady frame, which must be none. Exits 1 when a target is missed.
//
//   build/release/engine_frame --benchmark_repetitions=10 --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>

#include "Targets.h"
#include "platform/engine/Engine.h"
#include "support/MallocCounter.h"

namespace {

using namespace pc;

class Idle final : public Behaviour {
 public:
  void Update() override {}
};

constexpr int kBehaviours = 1000;

// state.range(0): delayed calls pending, due long after the run ends.
void BM_Frame(benchmark::State& state) {
  const int pending = static_cast<int>(state.range(0));
  Engine engine;
  std::vector<Idle*> behaviours;
  for (int i = 0; i < kBehaviours; ++i) {
    behaviours.push_back(GameObject::Create("Idle" + std::to_string(i))->AddComponent<Idle>());
  }
  for (int i = 0; i < pending; ++i) {
    behaviours[static_cast<size_t>(i % kBehaviours)]->Invoke("Later", 1.0e6f + static_cast<float>(i), [] {});
  }
  for (int i = 0; i < 10; ++i) engine.Step();  // Start and first-frame growth out of the way

  pc::testing::MallocCounter::WatchThisThread();
  const uint64_t before = pc::testing::MallocCounter::watched();
  for (auto _ : state) engine.Step();
  const uint64_t allocations = pc::testing::MallocCounter::watched() - before;

  state.counters["behaviours"] = kBehaviours;
  state.counters["pending"] = static_cast<double>(engine.scheduler().pending());
  state.counters["allocs_per_frame"] =
      benchmark::Counter(static_cast<double>(allocations) / static_cast<double>(state.iterations()));
  if (allocations != 0) {
    state.SkipWithError(("a steady frame allocated on the heap: " + std::to_string(allocations) + " allocations in " +
                         std::to_string(state.iterations()) + " frames")
                            .c_str());
  } else if (engine.scheduler().pending() != static_cast<size_t>(pending)) {
    state.SkipWithError("a delayed call that was not due ran or went missing");
  }
}
BENCHMARK(BM_Frame)->ArgName("pending")->Arg(0)->Arg(10000)->Unit(benchmark::kMicrosecond);

// The delayed-call step of a frame alone, where the pending calls would cost.
void BM_DelayedCallStep(benchmark::State& state) {
  const int pending = static_cast<int>(state.range(0));
  Engine engine;
  auto* host = GameObject::Create("Host")->AddComponent<Idle>();
  for (int i = 0; i < pending; ++i) host->Invoke("Later", 1.0e6f + static_cast<float>(i), [] {});
  engine.Step();
  const double now = engine.time().time;
  for (auto _ : state) engine.scheduler().RunDue(now);
  state.counters["pending"] = static_cast<double>(engine.scheduler().pending());
  if (engine.scheduler().pending() != static_cast<size_t>(pending)) state.SkipWithError("a call that was not due ran");
}
BENCHMARK(BM_DelayedCallStep)->ArgName("pending")->Arg(0)->Arg(10000)->Unit(benchmark::kNanosecond);

}  // namespace

int main(int argc, char** argv) {
  return pc::bench::RunWithTargets(argc, argv,
                                   {
                                       {"BM_Frame/pending:0", "time", 20},
                                       {"BM_Frame/pending:10000", "time", 20},
                                       {"BM_Frame/pending:0", "allocs_per_frame", 0},
                                       {"BM_Frame/pending:10000", "allocs_per_frame", 0},
                                       // What is pending and not due costs the step next to nothing.
                                       {"BM_DelayedCallStep/pending:10000", "time", 2.0, "BM_DelayedCallStep/pending:0"},
                                       {"BM_DelayedCallStep/pending:10000", "time", 50},
                                   });
}
