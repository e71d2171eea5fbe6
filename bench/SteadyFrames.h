#pragma once
// The allocation counters of a driving scene's steady frames, the clock of
// Bullet's step inside frames, and the loop that plays a whole run to its
// outcome, shared by the car-jump and ramp-level benchmarks.

#include <benchmark/benchmark.h>

#include <LinearMath/btQuickprof.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/engine/Engine.h"
#include "platform/engine/Trace.h"
#include "platform/physics/Physics.h"
#include "support/MallocCounter.h"
#include "support/WholeRun.h"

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

// Bullet's step inside the frames while it lives: from the last step
// listener, which runs just before the world steps, to the end of Bullet's
// outermost profile zone, its single step (what follows it in the step,
// clearing forces, is not counted). The world it times is exactly the
// frame's, and a busy machine slows both sides of the ratio alike.
class BulletStepClock final : public PhysicsStepListener {
 public:
  explicit BulletStepClock(PhysicsWorld& world) : m_world(world) {
    world.AddListener(this);
    m_enter = btGetCurrentEnterProfileZoneFunc();
    m_leave = btGetCurrentLeaveProfileZoneFunc();
    btSetCustomEnterProfileZoneFunc(&Enter);
    btSetCustomLeaveProfileZoneFunc(&Leave);
    s_depth = 0;
    s_inStep = false;
    s_seconds = 0;
  }
  ~BulletStepClock() override {
    btSetCustomEnterProfileZoneFunc(m_enter);
    btSetCustomLeaveProfileZoneFunc(m_leave);
    m_world.RemoveListener(this);
  }
  BulletStepClock(const BulletStepClock&) = delete;
  BulletStepClock& operator=(const BulletStepClock&) = delete;

  // Bullet's seconds since the clock was made.
  static double seconds() { return s_seconds; }

  void BeforeStep(float) override {
    s_inStep = true;
    s_start = std::chrono::steady_clock::now();
  }

 private:
  static void Enter(const char*) { ++s_depth; }
  static void Leave() {
    if (--s_depth == 0 && s_inStep) {
      s_seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - s_start).count();
      s_inStep = false;
    }
  }

  PhysicsWorld& m_world;
  btEnterProfileZoneFunc* m_enter;
  btLeaveProfileZoneFunc* m_leave;
  static inline int s_depth = 0;
  static inline bool s_inStep = false;
  static inline std::chrono::steady_clock::time_point s_start;
  static inline double s_seconds = 0;
};

// A whole run's frames, each timed and with Bullet's step inside it; the
// frames `marked` said yes to before they ran are also summed apart.
struct TimedRun {
  int64_t frames = 0;
  double seconds = 0;
  double bullet = 0;
  int64_t markedFrames = 0;
  double markedSeconds = 0;
  double markedBullet = 0;
  bool outcome = false;

  void Add(const TimedRun& r) {
    frames += r.frames;
    seconds += r.seconds;
    bullet += r.bullet;
    markedFrames += r.markedFrames;
    markedSeconds += r.markedSeconds;
    markedBullet += r.markedBullet;
  }

  // The counters of `runs` runs summed here; `marked` names the marked frames' counters (none when null).
  void Report(benchmark::State& state, const char* marked, int64_t runs = 1) const {
    auto ratio = [](double frame, double step) { return step > 0 ? frame / step : 0.0; };
    state.counters["frames"] = static_cast<double>(frames) / static_cast<double>(std::max<int64_t>(1, runs));
    state.counters["frames_per_s"] = seconds > 0 ? static_cast<double>(frames) / seconds : 0;
    state.counters["run_over_bullet"] = ratio(seconds, bullet);
    state.counters["frame_us"] = frames ? seconds / static_cast<double>(frames) * 1e6 : 0;
    state.counters["bullet_us"] = frames ? bullet / static_cast<double>(frames) * 1e6 : 0;
    if (marked) {
      state.counters[std::string(marked) + "_frames"] = static_cast<double>(markedFrames);
      state.counters[std::string(marked) + "_over_bullet"] = ratio(markedSeconds, markedBullet);
    }
  }
};

// Plays `run` from where it stands to its outcome, at most `maxFrames`, with the benchmark's timing paused
// around everything but the frames. Nothing is timed when Bullet's profile zones are compiled out.
template <class Marked>
TimedRun PlayTimed(benchmark::State& state, testing::WholeRun& run, int maxFrames, Marked&& marked) {
  TimedRun out;
  Engine& engine = run.engine();
  BulletStepClock clock(PhysicsWorld::Get());
  const Trace& trace = engine.trace();
  const int outcomes = trace.Count("outcome");
  uint64_t seen = trace.emitted();
  state.ResumeTiming();
  for (int n = 0; n < maxFrames && !run.session().quit(); ++n) {
    const bool mark = marked();
    const double bulletBefore = BulletStepClock::seconds();
    const auto t0 = std::chrono::steady_clock::now();
    run.session().Step();
    const double frame = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    const double step = BulletStepClock::seconds() - bulletBefore;
    ++out.frames;
    out.seconds += frame;
    out.bullet += step;
    if (mark) {
      ++out.markedFrames;
      out.markedSeconds += frame;
      out.markedBullet += step;
    }
    if (trace.emitted() == seen) continue;
    seen = trace.emitted();
    if (trace.Count("outcome") != outcomes) {
      out.outcome = true;
      break;
    }
  }
  state.PauseTiming();
  return out;
}

}  // namespace pc
