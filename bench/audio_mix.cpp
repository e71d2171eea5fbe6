// The sound's share of a frame: mixing one device buffer (1024 samples, 23 ms
// of sound) with the voices a driving scene has going at once, and the
// per-frame pass that starts, stops, levels and pitches the voices from the
// audio sources of the car-jump scene, its car's engine among them.
//   build/<dir>/audio_mix  (exits 1 when a target is missed)
#include <benchmark/benchmark.h>

#include <filesystem>
#include <utility>
#include <vector>

#include "Targets.h"
#include "platform/engine/Audio.h"
#include "platform/engine/Engine.h"
#include "platform/view/AudioOutput.h"
#include "scenes/BuildList.h"

using namespace pc;

namespace {

constexpr int kBuffer = 1024;

void BM_MixOneBuffer(benchmark::State& state) {
  Engine engine;
  AudioOutput out;
  const char* clips[] = {"MenuMusic", "engine", "skid", "crash", "landing", "GlassBreak", "CLICK", "warningbeep"};
  const int voices = static_cast<int>(state.range(0));
  for (int i = 0; i < voices; ++i) {
    auto* s = GameObject::Create("source")->AddComponent<AudioSource>();
    s->clip = clips[i % static_cast<int>(std::size(clips))];
    s->loop = true;  // every voice sounds for the whole run
    s->pitch = 0.8f + 0.1f * static_cast<float>(i % 8);
    s->Play();
  }
  out.Update(engine, {});
  if (static_cast<int>(out.Voices().size()) != voices) state.SkipWithError("not every voice sounds");
  std::vector<float> buffer(kBuffer);
  for (auto _ : state) {
    out.Mix(buffer.data(), kBuffer);
    benchmark::DoNotOptimize(buffer.data());
  }
}
BENCHMARK(BM_MixOneBuffer)->ArgName("voices")->Arg(4)->Arg(12)->Unit(benchmark::kMicrosecond);

void BM_UpdateCarJumpScene(benchmark::State& state) {
  EngineOptions o;
  o.contentDir = std::filesystem::path(PC_SOURCE_DIR) / "content";
  Engine engine(std::move(o));
  engine.SetBuildList(GameBuildList());
  engine.LoadScene("Zantorel_carJump");
  for (int i = 0; i < 10; ++i) engine.Step(1.0 / 60);
  AudioOutput out;
  out.Update(engine, {});
  for (auto _ : state) out.Update(engine, {});
}
BENCHMARK(BM_UpdateCarJumpScene)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  // A frame is 16.7 ms; the sound keeps to a hundredth of it, and a buffer mixes in a hundredth of its length.
  return pc::bench::RunWithTargets(argc, argv,
                                   {
                                       {"BM_MixOneBuffer/voices:12", "time", 232},
                                       {"BM_UpdateCarJumpScene", "time", 167},
                                   });
}
