// The prefs store's end of a frame on the game thread, with the store in a
// data folder (SQLite, WAL, synchronous FULL):
// - a frame that writes K keys, its commit in the frame (a disk sync on the
//   game thread) against its hand-over to the writer thread;
// - frames at 60 a second that each write a key, with the writer thread: how
//   many frames handed over are not yet committed when the next frame begins,
//   which is what a kill -9 at that moment loses (the kill tests in
//   tests/prefs check that a kill loses no more than that, in order).
//
//   build/release/prefs_commit --benchmark_repetitions=3 --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "Targets.h"
#include "platform/engine/Engine.h"
#include "support/TempDir.h"

namespace {

using namespace pc;
using Clock = std::chrono::steady_clock;

std::unique_ptr<Engine> StoreEngine(const std::filesystem::path& folder, bool writerThread) {
  EngineOptions o;
  o.prefs = OpenSqlitePrefs(folder);
  o.prefsWriterThread = writerThread;
  return std::make_unique<Engine>(std::move(o));
}

// The time is the frame's own, writes and end of frame, on the game thread.
void BM_FrameWithWrites(benchmark::State& state) {
  const bool writer = state.range(0) != 0;
  const auto keys = static_cast<int>(state.range(1));
  testing::TempDir folder("pc-bench-prefs");
  auto engine = StoreEngine(folder.path(), writer);
  int value = 0;
  for (auto _ : state) {
    for (int k = 0; k < keys; ++k) PrefsStore::SetInt(k == 0 ? "InGameCoins" : "key" + std::to_string(k), ++value);
    engine->Step();
  }
  engine.reset();  // waits for the last commit
}
BENCHMARK(BM_FrameWithWrites)
    ->ArgNames({"writer", "keys"})
    ->Args({0, 1})
    ->Args({1, 1})
    ->Args({0, 64})
    ->Args({1, 64})
    ->Unit(benchmark::kMicrosecond);

// Frames paced at 60 a second for two seconds per iteration.
void BM_FramesLostOnKill(benchmark::State& state) {
  testing::TempDir folder("pc-bench-prefs");
  auto engine = StoreEngine(folder.path(), true);
  const auto frame = std::chrono::microseconds(16667);
  uint64_t handed = 0;
  double lostMax = 0, behindMax = 0, behindSum = 0;
  int64_t samples = 0;
  auto uncommitted = [&] { return static_cast<double>(handed - engine->prefs().committedFrames()); };
  for (auto _ : state) {
    auto next = Clock::now();
    for (int f = 0; f < 120; ++f) {
      PrefsStore::SetInt("InGameCoins", static_cast<int>(++handed));
      engine->Step();
      // Just handed over: the most a kill can lose, the frame in flight among them.
      lostMax = std::max(lostMax, uncommitted());
      next += frame;
      std::this_thread::sleep_until(next);
      // The next frame begins: how far the writer is behind.
      behindMax = std::max(behindMax, uncommitted());
      behindSum += uncommitted();
      ++samples;
    }
  }
  state.counters["lost_max"] = lostMax;
  state.counters["behind_max"] = behindMax;
  state.counters["behind_mean"] = samples ? behindSum / static_cast<double>(samples) : 0;
}
BENCHMARK(BM_FramesLostOnKill)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  return pc::bench::RunWithTargets(argc, argv,
                                   {// The hand-over costs the frame no disk sync.
                                    {"BM_FrameWithWrites/writer:1/keys:1", "time", 20},
                                    {"BM_FrameWithWrites/writer:1/keys:64", "time", 100},
                                    // A kill loses the frame in flight, and at most one more whose commit was still running.
                                    {"BM_FramesLostOnKill", "lost_max", 2}});
}
