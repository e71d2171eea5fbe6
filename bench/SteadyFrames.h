#pragma once
// The allocation counters of a driving scene's steady frames and the loop that
// plays a whole run to its outcome, shared by the car-jump and ramp-level
// benchmarks.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string_view>

#include "platform/engine/Engine.h"
#include "platform/engine/Trace.h"
#include "support/MallocCounter.h"

namespace pc {

// Steps `engine` once per benchmark iteration. A frame in which the game
// reports something (a save point passed, an effect played: a trace line) may
// create objects; the others must not allocate, but for Bullet's own blocks
// when two compound shapes first touch.
inline void CountSteadyFrameAllocations(benchmark::State& state, Engine& engine, double dt) {
  testing::MallocCounter::WatchThisThread();
  uint64_t made = 0, bullet = 0, quiet = 0, eventful = 0, madeInEvents = 0;
  for (auto _ : state) {
    const uint64_t m0 = testing::MallocCounter::watched(), b0 = testing::MallocCounter::watchedBullet();
    const uint64_t events = engine.trace().emitted();
    engine.Step(dt);
    const uint64_t m = testing::MallocCounter::watched() - m0;
    if (engine.trace().emitted() != events) {
      ++eventful;
      madeInEvents += m;
      continue;
    }
    ++quiet;
    made += m;
    bullet += testing::MallocCounter::watchedBullet() - b0;
  }
  auto per = [](uint64_t n, uint64_t frames) { return frames ? static_cast<double>(n) / static_cast<double>(frames) : 0.0; };
  state.counters["allocs_frame"] = per(made, quiet);
  state.counters["allocs_ours"] = per(made - bullet, quiet);
  state.counters["allocs_bullet"] = per(bullet, quiet);
  state.counters["event_frames"] = static_cast<double>(eventful);
  state.counters["allocs_event_frame"] = per(madeInEvents, eventful);
}

// Steps `engine` a frame at a time until the trace gets one more `kind` event,
// at most `maxFrames` frames; returns the frames stepped, or -1 when none came.
// The kept trace is walked only after a frame that emitted something, so the
// loop costs no more as the run's trace grows.
inline int StepUntilEvent(Engine& engine, std::string_view kind, int maxFrames) {
  const Trace& trace = engine.trace();
  const int before = trace.Count(kind);
  uint64_t seen = trace.emitted();
  for (int n = 1; n <= maxFrames; ++n) {
    engine.Step();
    if (trace.emitted() == seen) continue;
    seen = trace.emitted();
    if (trace.Count(kind) != before) return n;
  }
  return -1;
}

}  // namespace pc
