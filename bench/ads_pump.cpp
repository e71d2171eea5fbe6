// Cost of the ad stand-ins on the main loop: the Pump every frame makes while
// nothing is due (its time and its heap allocations, the malloc family), and
// one whole rewarded show from request to reload.
//
//   build/release/ads_pump --benchmark_repetitions=3 --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>

#include "Targets.h"
#include "platform/ads/AdsSimulation.h"
#include "support/MallocCounter.h"

namespace {

class BenchHost : public pc::AdsHost {
 public:
  double now = 0;
  double RealTime() const override { return now; }
  void SetFocus(bool) override {}
  void SetPaused(bool) override {}
};

void InitAll(pc::AdsSimulation& sim) {
  sim.mediation().Init("1a2b3c4d", pc::MediationAdUnit::RewardedVideo);
  sim.mediation().Init("1a2b3c4d", pc::MediationAdUnit::Interstitial);
  sim.second().Initialize("3456789");
  sim.mediation().LoadInterstitial();
}

// Heap allocations per iteration of the loop that follows, on this thread.
class AllocsPerIteration {
 public:
  AllocsPerIteration() {
    pc::testing::MallocCounter::WatchThisThread();
    m_before = pc::testing::MallocCounter::watched();
  }
  void Report(benchmark::State& state) const {
    const auto calls = pc::testing::MallocCounter::watched() - m_before;
    state.counters["allocs/pump"] = static_cast<double>(calls) / static_cast<double>(state.iterations());
  }

 private:
  uint64_t m_before = 0;
};

// Every placement loaded, nothing due: what a frame pays when no ad runs.
void BM_IdlePump(benchmark::State& state) {
  BenchHost host;
  pc::AdsSimulation sim(host, pc::AdsProfile::Default());
  InitAll(sim);
  host.now = 10;
  sim.Pump(host.now);
  AllocsPerIteration allocs;
  for (auto _ : state) {
    host.now += 1.0 / 60.0;
    sim.Pump(host.now);
  }
  allocs.Report(state);
}
BENCHMARK(BM_IdlePump);

// Nothing ever fills, so every placement that loads itself keeps a retry pending.
void BM_PumpWithRetriesPending(benchmark::State& state) {
  pc::AdsProfile profile = pc::AdsProfile::Default();
  for (pc::AdNetwork n : {pc::AdNetwork::Mediation, pc::AdNetwork::Second}) {
    for (pc::AdPlacement p : {pc::AdPlacement::Interstitial, pc::AdPlacement::Rewarded}) {
      profile.at(n).at(p).fill = pc::FillRule::Empty();
    }
  }
  BenchHost host;
  pc::AdsSimulation sim(host, profile);
  InitAll(sim);
  AllocsPerIteration allocs;
  for (auto _ : state) {
    host.now += 1.0 / 60.0;
    sim.Pump(host.now);
  }
  allocs.Report(state);
}
BENCHMARK(BM_PumpWithRetriesPending);

// Show, every event, focus out and back, and the next video loaded.
void BM_RewardedShowCycle(benchmark::State& state) {
  BenchHost host;
  pc::AdsSimulation sim(host, pc::AdsProfile::Default());
  InitAll(sim);
  int closed = 0;
  sim.mediation().Events().RewardedVideoAdClosed += [&closed] { ++closed; };
  host.now = 10;
  sim.Pump(host.now);
  for (auto _ : state) {
    sim.mediation().ShowRewardedVideo();
    sim.Pump(host.now);
    host.now += 15.0;
    sim.Pump(host.now);
    host.now += 3.0;
    sim.Pump(host.now);
    sim.ClearRecords();
  }
  if (closed != static_cast<int>(state.iterations())) state.SkipWithError("a show did not close");
}
BENCHMARK(BM_RewardedShowCycle);

}  // namespace

int main(int argc, char** argv) {
  return pc::bench::RunWithTargets(argc, argv,
                                   {// A frame with no ad running pays next to nothing, and allocates nothing.
                                    {"BM_IdlePump", "time", 1000},
                                    {"BM_IdlePump", "allocs/pump", 0},
                                    {"BM_PumpWithRetriesPending", "time", 1000}});
}
