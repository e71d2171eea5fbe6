// Cost of logging analytics events on the game thread, with Flush() once per
// frame of N events, the commit in the frame (writer:0) or on the queue's
// writer thread (writer:1, as the game runs it). The reported time per
// iteration is one event including its share of the frame's Flush; the
// counters give the median and 99th percentile of the LogEvent call alone,
// and the mean cost of one Flush on the game thread.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "Targets.h"
#include "platform/cloud/Analytics.h"
#include "support/TempDir.h"

namespace {

using Clock = std::chrono::steady_clock;

double Percentile(std::vector<double>& samples, double fraction) {
  if (samples.empty()) return 0;
  const auto k = static_cast<std::size_t>(fraction * static_cast<double>(samples.size() - 1));
  std::nth_element(samples.begin(), samples.begin() + static_cast<std::ptrdiff_t>(k), samples.end());
  return samples[k];
}

void BM_AnalyticsLogEvent(benchmark::State& state) {
  const auto eventsPerFrame = static_cast<int>(state.range(0));
  pc::testing::TempDir folder("pc-bench-analytics");
  pc::AnalyticsSettings settings;
  settings.dataFolder = folder.path();
  settings.writerThread = state.range(1) != 0;
  pc::SqliteAnalytics analytics(settings);

  std::vector<double> logNs;
  logNs.reserve(1 << 20);
  double flushNs = 0;
  int64_t flushes = 0;
  int inFrame = 0;
  int level = 1;
  for (auto _ : state) {
    const auto start = Clock::now();
    analytics.LogEvent(pc::AnalyticsService::kEventLevelEnd,
                       {{pc::AnalyticsService::kParameterLevel, level}, {"car", 3}, {"failcoz", "time"}, {"vcount", 2}});
    const auto logged = Clock::now();
    if (logNs.size() < logNs.capacity()) logNs.push_back(std::chrono::duration<double, std::nano>(logged - start).count());
    if (++inFrame == eventsPerFrame) {
      analytics.Flush();
      flushNs += std::chrono::duration<double, std::nano>(Clock::now() - logged).count();
      ++flushes;
      inFrame = 0;
    }
    level = level % 40 + 1;
  }
  analytics.Flush();
  state.counters["log_median_ns"] = Percentile(logNs, 0.5);
  state.counters["log_p99_ns"] = Percentile(logNs, 0.99);
  state.counters["flush_mean_us"] = flushes ? flushNs / static_cast<double>(flushes) / 1000.0 : 0;
  state.counters["breaches"] = static_cast<double>(analytics.stats().breaches);
}

BENCHMARK(BM_AnalyticsLogEvent)
    ->ArgNames({"events_per_frame", "writer"})
    ->ArgsProduct({{1, 4, 16, 64}, {0, 1}})
    ->MinTime(1.0);

}  // namespace

int main(int argc, char** argv) {
  std::vector<pc::bench::Target> targets;
  for (int n : {1, 4, 16, 64}) {
    const std::string run = "BM_AnalyticsLogEvent/events_per_frame:" + std::to_string(n);
    targets.push_back({run + "/writer:0", "log_median_ns", 2000});
    targets.push_back({run + "/writer:1", "log_median_ns", 2000});
    // Handing a frame over costs the game thread no disk write.
    targets.push_back({run + "/writer:1", "flush_mean_us", 20});
  }
  return pc::bench::RunWithTargets(argc, argv, targets);
}
