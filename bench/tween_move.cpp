// 10,000 concurrent move tweens: one frame of ours, the same frame through
// tweeny, and the heap allocations of running and of starting tweens.
//   build/<dir>/tween_move  (prints the ratio ours / tweeny after the table;
//   exits 1 when a target is missed)
#include <benchmark/benchmark.h>

#include <tweeny/tweeny.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "Targets.h"
#include "platform/engine/Engine.h"
#include "platform/tween/TweenSystem.h"
#include "support/MallocCounter.h"

namespace {
// Every malloc-family call of the benchmark thread counts.
long long Allocations() { return static_cast<long long>(pc::testing::MallocCounter::watched()); }
}  // namespace

using namespace pc;

namespace {

constexpr int kTweens = 10000;
constexpr float kFrame = 1.0f / 60;

// The common start of the benchmarks here: an engine and kTweens objects, created before any
// timing or counting begins.
struct Scene {
  Engine engine;
  std::vector<GameObject*> objects;
  Scene() {
    objects.reserve(kTweens);
    for (int i = 0; i < kTweens; ++i) {
      GameObject* go = GameObject::Create("e" + std::to_string(i));
      // Rows of 100: object 1234 starts at (34, 12, 0).
      go->transform().setPosition({static_cast<float>(i % 100), static_cast<float>(i / 100), 0});
      objects.push_back(go);
    }
  }
  // Shifts each start by (50, -20, 5), so all three axes change. Object 1234 goes to (84, -8, 5).
  static Vector3 Target(int i) { return {static_cast<float>(i % 100) + 50, static_cast<float>(i / 100) - 20, 5}; }
};

void BM_Ours_10kMoves_OneFrame(benchmark::State& state) {
  Scene scene;
  TweenSystem& tweens = scene.engine.System<TweenSystem>();
  // Room for the whole batch is asked for before the first tween starts.
  tweens.Reserve(kTweens);
  for (int i = 0; i < kTweens; ++i) {
    // Ping-pong keeps the tweens running past their 2 s, however many frames the library chooses
    // to time.
    Tween::MoveTo(scene.objects[static_cast<size_t>(i)], Scene::Target(i))
        .time(2).ease(Ease::easeOutExpo).loop(LoopType::pingPong).Start();
  }
  // One frame runs before the count is taken, so work done only on the first frame is left out of
  // it.
  tweens.Advance(kFrame);
  long long before = Allocations();
  for (auto _ : state) tweens.Advance(kFrame);
  long long allocs = Allocations() - before;
  // A tween that ended would make the later frames cheaper and the result too good, so the full
  // number must still be there.
  if (tweens.count() != kTweens) state.SkipWithError("tweens ended");
  state.counters["allocs_per_frame"] = static_cast<double>(allocs) / static_cast<double>(state.iterations());
  // A rate inverted gives time per tween: 10,000 tweens in a frame of 500 microseconds come to 50
  // ns each.
  state.counters["ns_per_tween"] = benchmark::Counter(
      static_cast<double>(kTweens) * static_cast<double>(state.iterations()),
      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_Ours_10kMoves_OneFrame)->Unit(benchmark::kMicrosecond);

// The yardstick for the benchmark above: the same objects, end points, easing curve and 2 s legs,
// with the transform written for every object in the frame as well.
void BM_Tweeny_10kMoves_OneFrame(benchmark::State& state) {
  Scene scene;
  using Move = tweeny::tween<float, float, float>;
  std::vector<Move> moves;
  moves.reserve(kTweens);
  for (int i = 0; i < kTweens; ++i) {
    Vector3 from = scene.objects[static_cast<size_t>(i)]->transform().position();
    Vector3 to = Scene::Target(i);
    moves.push_back(tweeny::from(from.x, from.y, from.z)
                        .to(to.x, to.y, to.z)
                        .during(2000)
                        .via(tweeny::easing::exponentialOut, tweeny::easing::exponentialOut,
                             tweeny::easing::exponentialOut));
  }
  // A share of the whole leg, not a time: (1/60) / 2 is 1/120, so a leg takes 120 frames.
  const float step = kFrame / 2.0f;  // progress a frame: 2 s legs
  auto frame = [&] {
    for (size_t i = 0; i < moves.size(); ++i) {
      Move& m = moves[i];
      // Ping-pong, as ours: turn round at either end.
      if (m.progress() >= 1.0f) m.backward();
      else if (m.progress() <= 0.0f) m.forward();
      // The sign of the direction makes the step negative on the way back, so progress falls from
      // 1 towards 0 until the turn.
      const auto& v = m.step(step * static_cast<float>(m.direction()));
      scene.objects[i]->transform().setPosition({v[0], v[1], v[2]});
    }
  };
  // Also one frame ahead of the count, to treat both sides alike.
  frame();
  long long before = Allocations();
  for (auto _ : state) frame();
  long long allocs = Allocations() - before;
  state.counters["allocs_per_frame"] = static_cast<double>(allocs) / static_cast<double>(state.iterations());
  state.counters["ns_per_tween"] = benchmark::Counter(
      static_cast<double>(kTweens) * static_cast<double>(state.iterations()),
      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_Tweeny_10kMoves_OneFrame)->Unit(benchmark::kMicrosecond);

// Starting 10,000 tweens after the pool has been warmed up by an earlier batch.
void BM_Ours_Start10k_AfterWarmUp(benchmark::State& state) {
  // No Reserve here: the batch started and stopped before the loop is what fills the pool.
  Scene scene;
  TweenSystem& tweens = scene.engine.System<TweenSystem>();
  auto startAll = [&] {
    for (int i = 0; i < kTweens; ++i) {
      Tween::MoveTo(scene.objects[static_cast<size_t>(i)], Scene::Target(i)).time(2).Start();
    }
  };
  auto stopAll = [&] {
    // Stopping alone does not return the cells, so the Advance below must follow before the next
    // batch starts, or that batch could not reuse them.
    for (GameObject* go : scene.objects) Tween::Stop(go);
    tweens.Advance(0);  // hands the stopped cells back to the pool
  };
  startAll();
  stopAll();
  long long allocs = 0;
  for (auto _ : state) {
    // Pausing the timer does not pause the allocation counter, so the difference is taken around
    // startAll alone and stopAll stays out of the sum.
    long long before = Allocations();
    startAll();
    allocs += Allocations() - before;
    state.PauseTiming();
    stopAll();
    state.ResumeTiming();
  }
  // Divided by every start, not by batches: a single allocation in each batch still shows as
  // 0.0001, which misses the target of 0.
  state.counters["allocs_per_start"] =
      static_cast<double>(allocs) / (static_cast<double>(kTweens) * static_cast<double>(state.iterations()));
  state.counters["ns_per_start"] = benchmark::Counter(
      static_cast<double>(kTweens) * static_cast<double>(state.iterations()),
      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_Ours_Start10k_AfterWarmUp)->Unit(benchmark::kMicrosecond);

// Fills driven by a named update callback, as the button fill effect does.
struct Fill : Behaviour {
  float value = 0;
  Fill() {
    // The name must match the one given to onUpdate below, and the argument must be a float, which
    // is why the tween runs from 0.0f to 1.0f.
    OnMessage("changeVal", [this](const MessageArg& a) { value = std::get<float>(a); });
  }
};

void BM_Ours_10kNamedValueCallbacks_OneFrame(benchmark::State& state) {
  Scene scene;
  TweenSystem& tweens = scene.engine.System<TweenSystem>();
  tweens.Reserve(kTweens);
  for (GameObject* go : scene.objects) {
    // The receiver is added before its tween starts, so the handler is there for the first update.
    go->AddComponent<Fill>();
    Tween::Value(go, 0.0f, 1.0f).time(2).ease(Ease::linear).loop(LoopType::pingPong).onUpdate("changeVal").Start();
  }
  tweens.Advance(kFrame);
  long long before = Allocations();
  // Each frame delivers 10,000 messages by name, so an allocation in the delivery would show up
  // here as well as one in the tween itself.
  for (auto _ : state) tweens.Advance(kFrame);
  state.counters["allocs_per_frame"] =
      static_cast<double>(Allocations() - before) / static_cast<double>(state.iterations());
  state.counters["ns_per_tween"] = benchmark::Counter(
      static_cast<double>(kTweens) * static_cast<double>(state.iterations()),
      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_Ours_10kNamedValueCallbacks_OneFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  // The benchmarks run on this thread, so it must be watched before they start for Allocations()
  // to count their calls.
  pc::testing::MallocCounter::WatchThisThread();
  // A target with a fourth field is relative to the benchmark named there: ours may take at most
  // 1.0 times tweeny's frame. The plain limit of 1000 microseconds a frame allows 100 ns a tween.
  return pc::bench::RunWithTargets(argc, argv,
                                   {
                                       {"BM_Ours_10kMoves_OneFrame", "time", 1000},
                                       {"BM_Ours_10kMoves_OneFrame", "time", 1.0, "BM_Tweeny_10kMoves_OneFrame"},
                                       {"BM_Ours_10kMoves_OneFrame", "allocs_per_frame", 0},
                                       {"BM_Ours_Start10k_AfterWarmUp", "allocs_per_start", 0},
                                       {"BM_Ours_10kNamedValueCallbacks_OneFrame", "allocs_per_frame", 0},
                                   });
}
