// 10,000 concurrent move tweens: one frame of ours, the same frame through
// tweeny, and the heap allocations of running and of starting tweens.
//   build/<dir>/tween_move  (prints the ratio ours / tweeny after the table)
#include <benchmark/benchmark.h>

#include <tweeny/tweeny.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <new>
#include <string>
#include <vector>

#include "platform/engine/Engine.h"
#include "platform/tween/TweenSystem.h"

namespace {
long long g_allocations = 0;
}

void* operator new(std::size_t n) {
  ++g_allocations;
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t n) {
  ++g_allocations;
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void* operator new(std::size_t n, std::align_val_t a) {
  ++g_allocations;
  if (void* p = std::aligned_alloc(static_cast<size_t>(a), (n + static_cast<size_t>(a) - 1) & ~(static_cast<size_t>(a) - 1))) return p;
  throw std::bad_alloc();
}
// GCC pairs the free() below with the new-expressions it inlines; it is the
// matching release of the malloc() above.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }

using namespace pc;

namespace {

constexpr int kTweens = 10000;
constexpr float kFrame = 1.0f / 60;

struct Scene {
  Engine engine;
  std::vector<GameObject*> objects;
  Scene() {
    objects.reserve(kTweens);
    for (int i = 0; i < kTweens; ++i) {
      GameObject* go = GameObject::Create("e" + std::to_string(i));
      go->transform().setPosition({static_cast<float>(i % 100), static_cast<float>(i / 100), 0});
      objects.push_back(go);
    }
  }
  static Vector3 Target(int i) { return {static_cast<float>(i % 100) + 50, static_cast<float>(i / 100) - 20, 5}; }
};

void BM_Ours_10kMoves_OneFrame(benchmark::State& state) {
  Scene scene;
  TweenSystem& tweens = scene.engine.System<TweenSystem>();
  tweens.Reserve(kTweens);
  for (int i = 0; i < kTweens; ++i) {
    Tween::MoveTo(scene.objects[static_cast<size_t>(i)], Scene::Target(i))
        .time(2).ease(Ease::easeOutExpo).loop(LoopType::pingPong).Start();
  }
  tweens.Advance(kFrame);
  long long before = g_allocations;
  for (auto _ : state) tweens.Advance(kFrame);
  long long allocs = g_allocations - before;
  if (tweens.count() != kTweens) state.SkipWithError("tweens ended");
  state.counters["allocs_per_frame"] = static_cast<double>(allocs) / static_cast<double>(state.iterations());
  state.counters["ns_per_tween"] = benchmark::Counter(
      static_cast<double>(kTweens) * static_cast<double>(state.iterations()),
      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_Ours_10kMoves_OneFrame)->Unit(benchmark::kMicrosecond);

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
  const float step = kFrame / 2.0f;  // progress a frame: 2 s legs
  auto frame = [&] {
    for (size_t i = 0; i < moves.size(); ++i) {
      Move& m = moves[i];
      // Ping-pong, as ours: turn round at either end.
      if (m.progress() >= 1.0f) m.backward();
      else if (m.progress() <= 0.0f) m.forward();
      const auto& v = m.step(step * static_cast<float>(m.direction()));
      scene.objects[i]->transform().setPosition({v[0], v[1], v[2]});
    }
  };
  frame();
  long long before = g_allocations;
  for (auto _ : state) frame();
  long long allocs = g_allocations - before;
  state.counters["allocs_per_frame"] = static_cast<double>(allocs) / static_cast<double>(state.iterations());
  state.counters["ns_per_tween"] = benchmark::Counter(
      static_cast<double>(kTweens) * static_cast<double>(state.iterations()),
      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_Tweeny_10kMoves_OneFrame)->Unit(benchmark::kMicrosecond);

// Starting 10,000 tweens after the pool has been warmed up by an earlier batch.
void BM_Ours_Start10k_AfterWarmUp(benchmark::State& state) {
  Scene scene;
  TweenSystem& tweens = scene.engine.System<TweenSystem>();
  auto startAll = [&] {
    for (int i = 0; i < kTweens; ++i) {
      Tween::MoveTo(scene.objects[static_cast<size_t>(i)], Scene::Target(i)).time(2).Start();
    }
  };
  auto stopAll = [&] {
    for (GameObject* go : scene.objects) Tween::Stop(go);
    tweens.Advance(0);  // hands the stopped cells back to the pool
  };
  startAll();
  stopAll();
  long long allocs = 0;
  for (auto _ : state) {
    long long before = g_allocations;
    startAll();
    allocs += g_allocations - before;
    state.PauseTiming();
    stopAll();
    state.ResumeTiming();
  }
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
    OnMessage("changeVal", [this](const MessageArg& a) { value = std::get<float>(a); });
  }
};

void BM_Ours_10kNamedValueCallbacks_OneFrame(benchmark::State& state) {
  Scene scene;
  TweenSystem& tweens = scene.engine.System<TweenSystem>();
  tweens.Reserve(kTweens);
  for (GameObject* go : scene.objects) {
    go->AddComponent<Fill>();
    Tween::Value(go, 0.0f, 1.0f).time(2).ease(Ease::linear).loop(LoopType::pingPong).onUpdate("changeVal").Start();
  }
  tweens.Advance(kFrame);
  long long before = g_allocations;
  for (auto _ : state) tweens.Advance(kFrame);
  state.counters["allocs_per_frame"] =
      static_cast<double>(g_allocations - before) / static_cast<double>(state.iterations());
  state.counters["ns_per_tween"] = benchmark::Counter(
      static_cast<double>(kTweens) * static_cast<double>(state.iterations()),
      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_Ours_10kNamedValueCallbacks_OneFrame)->Unit(benchmark::kMicrosecond);

// Keeps each run's time per iteration so the two libraries can be compared.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    // A single run, or the median of repetitions.
    for (const Run& r : runs) {
      if (r.error_occurred) continue;
      bool median = r.run_type == Run::RT_Aggregate && r.aggregate_name == "median";
      if (r.run_type == Run::RT_Iteration || median) times[r.run_name.function_name] = r.GetAdjustedRealTime();
    }
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> times;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  auto ours = reporter.times.find("BM_Ours_10kMoves_OneFrame");
  auto theirs = reporter.times.find("BM_Tweeny_10kMoves_OneFrame");
  if (ours != reporter.times.end() && theirs != reporter.times.end() && theirs->second > 0) {
    std::printf("ratio ours / tweeny (10k moves, one frame): %.3f\n", ours->second / theirs->second);
  }
  benchmark::Shutdown();
  return 0;
}
