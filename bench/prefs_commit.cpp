// The prefs store's end of a frame on the game thread, with the store in a
// data folder (SQLite, WAL, synchronous FULL):
// - a frame that writes K keys, its commit in the frame (a disk sync on the
//   game thread) against its hand-over to the writer thread;
// - frames at 60 a second that each write a key, with the writer thread: how
//   many frames handed over are not yet committed just after a hand-over and
//   when the next frame begins, which is what a kill -9 at that moment loses
//   (the kill tests in tests/prefs check that a kill loses no more than that,
//   in order), beside the writer's commit times in the same run. No design
//   that keeps the game thread off the disk loses fewer than the frames
//   handed over while a commit runs: the one in flight holds the frames of
//   the commit before it, and the next ones queue behind it, so the bound
//   is 2 x (floor(longest commit / frame time) + 1), 2 while a commit takes
//   less than a frame, and the target is that bound.
//
//   build/release/prefs_commit --benchmark_repetitions=3 --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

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

// The store's commits, timed where the writer thread runs them.
class TimedCommits final : public PrefsBackend {
 public:
  explicit TimedCommits(std::unique_ptr<PrefsBackend> inner) : m_inner(std::move(inner)) { m_ms.reserve(4096); }
  std::vector<PrefEntry> LoadAll() override { return m_inner->LoadAll(); }
  bool Commit(const std::vector<PrefChange>& changes) override {
    const auto start = Clock::now();
    const bool ok = m_inner->Commit(changes);
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    std::lock_guard lock(m_mutex);
    m_ms.push_back(ms);
    return ok;
  }
  std::string Describe() const override { return m_inner->Describe(); }
  std::string LastError() const override { return m_inner->LastError(); }
  // The commit times so far, in milliseconds, shortest first.
  std::vector<double> Sorted() {
    std::lock_guard lock(m_mutex);
    std::vector<double> out = m_ms;
    std::sort(out.begin(), out.end());
    return out;
  }

 private:
  std::unique_ptr<PrefsBackend> m_inner;
  std::mutex m_mutex;
  std::vector<double> m_ms;
};

// Frames paced at 60 a second for two seconds per iteration.
void BM_FramesLostOnKill(benchmark::State& state) {
  testing::TempDir folder("pc-bench-prefs");
  auto timed = std::make_unique<TimedCommits>(OpenSqlitePrefs(folder.path()));
  TimedCommits& commits = *timed;
  EngineOptions o;
  o.prefs = std::move(timed);
  o.prefsWriterThread = true;
  auto engine = std::make_unique<Engine>(std::move(o));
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
  engine.reset();  // the last commit is timed too
  const std::vector<double> ms = commits.Sorted();
  if (ms.empty()) return state.SkipWithError("nothing was committed");
  const double longest = ms.back();
  const double bound = 2 * (std::floor(longest / (static_cast<double>(frame.count()) / 1000.0)) + 1);
  state.counters["lost_max"] = lostMax;
  state.counters["behind_max"] = behindMax;
  state.counters["behind_mean"] = samples ? behindSum / static_cast<double>(samples) : 0;
  state.counters["commit_ms_p50"] = ms[ms.size() / 2];
  state.counters["commit_ms_p99"] = ms[ms.size() * 99 / 100];
  state.counters["commit_ms_max"] = longest;
  state.counters["lost_bound"] = bound;
  state.counters["lost_over_bound"] = lostMax / bound;
}
BENCHMARK(BM_FramesLostOnKill)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  return pc::bench::RunWithTargets(argc, argv,
                                   {// The hand-over costs the frame no disk sync.
                                    {"BM_FrameWithWrites/writer:1/keys:1", "time", 20},
                                    {"BM_FrameWithWrites/writer:1/keys:64", "time", 100},
                                    // A kill loses no more than the frames handed over during two commits (see the top).
                                    {"BM_FramesLostOnKill", "lost_over_bound", 1}});
}
