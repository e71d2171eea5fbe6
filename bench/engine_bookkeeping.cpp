// The engine's bookkeeping at 200, 2,000 and 20,000 objects: destroying a
// tenth of them in one frame (plain, and each owning a routine and a delayed
// call), resuming a routine on each in one frame,
// reading the world position of each (below parents that stand still, and
// after the root moved), and finding the last one by name. Each reports the
// cost per object, which must stay flat as the count grows; exits 1 when a
// target is missed.
//
//   build/release/engine_bookkeeping --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <vector>

#include "Targets.h"
#include "platform/engine/Engine.h"

namespace {

using namespace pc;
using Clock = std::chrono::steady_clock;

class Idle final : public Behaviour {};

// Seconds per object (the table prints it with its prefix: 12n is 12 ns).
void PerObject(benchmark::State& state, double objects) {
  state.counters["per_object"] =
      benchmark::Counter(objects * static_cast<double>(state.iterations()),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// N objects from `make`; a timed frame destroys every tenth, the next builds them again.
template <typename Make>
void DestroyTenthEachFrame(benchmark::State& state, Engine& engine, int n, Make make) {
  std::vector<GameObject*> objects;
  for (int i = 0; i < n; ++i) objects.push_back(make(i));
  engine.Step();
  for (auto _ : state) {
    for (int i = 0; i < n; i += 10) Destroy(objects[static_cast<size_t>(i)]);
    const auto start = Clock::now();
    engine.Step();
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    for (int i = 0; i < n; i += 10) objects[static_cast<size_t>(i)] = make(i);
    engine.Step();
  }
  PerObject(state, n / 10.0);
}

// N roots with a behaviour and a child each; a frame destroys every tenth, the next builds them again.
void BM_DestroyTenth(benchmark::State& state) {
  const auto n = static_cast<int>(state.range(0));
  Engine engine;
  DestroyTenthEachFrame(state, engine, n, [](int i) {
    GameObject* go = GameObject::Create("Object" + std::to_string(i));
    go->AddComponent<Idle>();
    GameObject::Create("Child", go);
    return go;
  });
  if (engine.objectCount() != static_cast<size_t>(2 * n)) state.SkipWithError("objects went missing or stayed");
}
BENCHMARK(BM_DestroyTenth)->ArgName("objects")->Arg(200)->Arg(2000)->Arg(20000)->UseManualTime()->Unit(benchmark::kMicrosecond);

// Waits on a routine and a delayed call of its own, both far off.
class Waiting final : public Behaviour {
 public:
  void Start() override {
    StartRoutine(Wait());
    Invoke("delayWake", 1e6f, [] {});
  }
  Routine Wait() { co_await WaitForSeconds(1e6f); }
};

// The same, with every behaviour owning a routine and a delayed call: what it
// owns leaves with it, and no one else's is looked at.
void BM_DestroyTenthOwningWaits(benchmark::State& state) {
  const auto n = static_cast<int>(state.range(0));
  Engine engine;
  DestroyTenthEachFrame(state, engine, n, [](int i) {
    GameObject* go = GameObject::Create("Object" + std::to_string(i));
    go->AddComponent<Waiting>();
    return go;
  });
  if (engine.routineCount() != static_cast<size_t>(n) || engine.scheduler().pending() != static_cast<size_t>(n)) {
    state.SkipWithError("routines or delayed calls went missing or stayed");
  }
}
BENCHMARK(BM_DestroyTenthOwningWaits)
    ->ArgName("objects")
    ->Arg(200)
    ->Arg(2000)
    ->Arg(20000)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

class Looping final : public Behaviour {
 public:
  int resumed = 0;
  void Start() override { StartRoutine(Loop()); }
  Routine Loop() {
    for (;;) {
      ++resumed;
      co_await NextFrame();
    }
  }
};

// N objects whose routines wait a frame, over and over: one frame resumes all of them.
void BM_ResumeRoutines(benchmark::State& state) {
  const auto n = static_cast<int>(state.range(0));
  Engine engine;
  std::vector<Looping*> loops;
  for (int i = 0; i < n; ++i) loops.push_back(GameObject::Create("Loop")->AddComponent<Looping>());
  engine.Step();
  const int before = loops.back()->resumed;
  for (auto _ : state) engine.Step();
  PerObject(state, n);
  if (loops.back()->resumed - before != static_cast<int>(state.iterations())) {
    state.SkipWithError("a routine was not resumed once a frame");
  }
}
BENCHMARK(BM_ResumeRoutines)->ArgName("objects")->Arg(200)->Arg(2000)->Arg(20000)->Unit(benchmark::kMicrosecond);

// N leaves below a chain of eight turned, scaled levels.
struct Forest {
  std::vector<Transform*> leaves;
  Transform* root = nullptr;
  explicit Forest(int n) {
    GameObject* at = GameObject::Create("Root");
    root = &at->transform();
    for (int d = 0; d < 8; ++d) {
      at = GameObject::Create("Level", at);
      at->transform().setLocalPosition({1, 0.5f, 0});
      at->transform().setLocalEulerAngles({0, 15, 5});
      at->transform().setLocalScale({1.1f, 1.1f, 1.1f});
    }
    for (int i = 0; i < n; ++i) {
      GameObject* leaf = GameObject::Create("Leaf", at);
      leaf->transform().setLocalPosition({static_cast<float>(i % 100), 0, static_cast<float>(i / 100)});
      leaves.push_back(&leaf->transform());
    }
  }
};

void BM_WorldPositionStill(benchmark::State& state) {
  Engine engine;
  Forest forest(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    for (Transform* t : forest.leaves) benchmark::DoNotOptimize(t->position());
  }
  PerObject(state, static_cast<double>(forest.leaves.size()));
}
BENCHMARK(BM_WorldPositionStill)->ArgName("objects")->Arg(200)->Arg(2000)->Arg(20000)->Unit(benchmark::kMicrosecond);

void BM_WorldPositionRootMoved(benchmark::State& state) {
  Engine engine;
  Forest forest(static_cast<int>(state.range(0)));
  float x = 0;
  for (auto _ : state) {
    forest.root->setLocalPosition({x += 0.01f, 0, 0});
    for (Transform* t : forest.leaves) benchmark::DoNotOptimize(t->position());
  }
  PerObject(state, static_cast<double>(forest.leaves.size()));
}
BENCHMARK(BM_WorldPositionRootMoved)->ArgName("objects")->Arg(200)->Arg(2000)->Arg(20000)->Unit(benchmark::kMicrosecond);

// Find by name visits every object before the last one.
void BM_FindLast(benchmark::State& state) {
  const auto n = static_cast<int>(state.range(0));
  Engine engine;
  GameObject* parent = nullptr;
  for (int i = 0; i < n; ++i) {
    GameObject* go = GameObject::Create("Object" + std::to_string(i), i % 10 == 0 ? nullptr : parent);
    if (i % 10 == 0) parent = go;
  }
  const std::string last = "Object" + std::to_string(n - 1);
  engine.Step();
  GameObject* found = nullptr;
  for (auto _ : state) benchmark::DoNotOptimize(found = GameObject::Find(last));
  PerObject(state, n);
  if (!found || found->name() != last) state.SkipWithError("Find missed the object");
}
BENCHMARK(BM_FindLast)->ArgName("objects")->Arg(200)->Arg(2000)->Arg(20000)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  std::vector<pc::bench::Target> targets;
  // Flat: ten times the objects may cost at most four times as much per object
  // (memory caches run out at 20,000; a walk that grows with the count costs ten times);
  // and a ceiling per object at 20,000.
  struct Flat {
    const char* name;
    double ceilingSeconds;
  };
  for (Flat f : {Flat{"BM_DestroyTenth", 2e-6}, Flat{"BM_DestroyTenthOwningWaits", 3e-6},
                 Flat{"BM_ResumeRoutines", 100e-9}, Flat{"BM_WorldPositionStill", 15e-9},
                 Flat{"BM_WorldPositionRootMoved", 100e-9}, Flat{"BM_FindLast", 50e-9}}) {
    const std::string at200 = std::string(f.name) + "/objects:200";
    const std::string at2000 = std::string(f.name) + "/objects:2000";
    const std::string at20000 = std::string(f.name) + "/objects:20000";
    targets.push_back({at2000, "per_object", 4.0, at200});
    targets.push_back({at20000, "per_object", 4.0, at2000});
    targets.push_back({at20000, "per_object", f.ceilingSeconds});
  }
  return pc::bench::RunWithTargets(argc, argv, targets);
}
