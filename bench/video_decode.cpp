// What the house video costs, on the file the game ships
// (content/video/house_video.mp4, 320x180 H.264 at 24 pictures a second):
// - preparing: the file in memory to its first RGBA picture, and the player's
//   whole prepare (download from the local content server, open, first
//   picture) counted in game frames stepped until it is prepared;
// - each picture after the first: decode and conversion to RGBA;
// - a 60 Hz game frame while the video plays (2 pictures in 5 frames), with
//   the heap allocations it makes on the game thread (none: FFmpeg's happen on
//   the decoder thread, counted apart). The frames are stepped faster than
//   real time, so a frame's real time includes waiting for the decoder.
//
//   build/release/video_decode --benchmark_repetitions=3 --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "Targets.h"
#include "support/MallocCounter.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/VideoDecoder.h"
#include "platform/engine/VideoPlayer.h"
#include "platform/net/ContentServer.h"
#include "platform/net/WebRequests.h"

namespace {

using namespace pc;
namespace fs = std::filesystem;

const fs::path kContent = fs::path(PC_SOURCE_DIR) / "content";

const std::string& HouseVideo() {
  static const std::string bytes = [] {
    std::ifstream in(kContent / "video" / "house_video.mp4", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }();
  return bytes;
}

void BM_OpenToFirstPicture(benchmark::State& state) {
  if (HouseVideo().empty()) return state.SkipWithError("content/video/house_video.mp4 is missing");
  VideoFrame picture;
  for (auto _ : state) {
    VideoDecoder decoder;
    if (!decoder.Open(HouseVideo()) || !decoder.Next(picture)) return state.SkipWithError(decoder.error().c_str());
    benchmark::DoNotOptimize(picture.rgba.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * HouseVideo().size()));
}
BENCHMARK(BM_OpenToFirstPicture)->Unit(benchmark::kMicrosecond);

// The shipped video on a player of a running engine, over the local content
// server; the headless frames wait at their end for the download, as headless runs do.
struct HouseVideoOverHttp {
  ContentServer server;
  Engine engine;
  VideoPlayer* player = GameObject::Create("HouseVideo")->AddComponent<VideoPlayer>();

  HouseVideoOverHttp() { WebRequests::SetSettle(std::chrono::milliseconds(2000)); }
  ~HouseVideoOverHttp() { WebRequests::SetSettle(std::chrono::milliseconds(0)); }
  bool Start() {
    if (!server.Start(kContent)) return false;
    player->url = server.BaseUrl() + "video/house_video.mp4";
    return true;
  }
  // Steps frames until `done` holds or the player fails, at most 600; the frames stepped.
  template <class Done>
  int StepUntil(Done done) {
    int n = 0;
    for (; !done() && player->state() != VideoPlayer::State::Error && n < 600; ++n) engine.Step(1.0 / 60);
    return n;
  }
};

void BM_PlayerPrepareOverHttp(benchmark::State& state) {
  HouseVideoOverHttp video;
  if (!video.Start()) return state.SkipWithError(video.server.error().c_str());
  VideoPlayer* player = video.player;
  int64_t frames = 0;
  for (auto _ : state) {
    player->Prepare();
    const int n = video.StepUntil([&] { return player->isPrepared(); });
    if (!player->isPrepared()) return state.SkipWithError(player->lastError().c_str());
    frames += n;
    player->Stop();
  }
  state.counters["frames"] = benchmark::Counter(static_cast<double>(frames) / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_PlayerPrepareOverHttp)->Unit(benchmark::kMicrosecond);

void BM_NextPicture(benchmark::State& state) {
  VideoDecoder decoder;
  VideoFrame picture;
  if (!decoder.Open(HouseVideo()) || !decoder.Next(picture)) return state.SkipWithError(decoder.error().c_str());
  for (auto _ : state) {
    if (!decoder.Next(picture)) {
      state.PauseTiming();
      const bool again = decoder.error().empty() && decoder.Rewind() && decoder.Next(picture);
      state.ResumeTiming();
      if (!again) return state.SkipWithError(("cannot loop: " + decoder.error()).c_str());
    }
    benchmark::DoNotOptimize(picture.rgba.data());
  }
  state.counters["pictures/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_NextPicture)->Unit(benchmark::kMicrosecond);

void BM_PlayingFrame(benchmark::State& state) {
  HouseVideoOverHttp video;
  if (!video.Start()) return state.SkipWithError(video.server.error().c_str());
  VideoPlayer* player = video.player;
  Engine& engine = video.engine;
  player->Play();
  video.StepUntil([&] { return player->isPlaying(); });
  WebRequests::SetSettle(std::chrono::milliseconds(0));
  if (!player->isPlaying()) return state.SkipWithError(("not playing: " + player->lastError()).c_str());
  const int64_t first = player->frame();
  pc::testing::MallocCounter::WatchThisThread();
  const uint64_t before = pc::testing::MallocCounter::watched();
  const uint64_t allBefore = pc::testing::MallocCounter::all();
  for (auto _ : state) engine.Step(1.0 / 60);
  const auto game = pc::testing::MallocCounter::watched() - before;
  const auto iterations = static_cast<double>(state.iterations());
  state.counters["allocs/frame"] = static_cast<double>(game) / iterations;
  state.counters["other/frame"] = static_cast<double>(pc::testing::MallocCounter::all() - allBefore - game) / iterations;
  if (!player->isPlaying()) return state.SkipWithError(("stopped playing: " + player->lastError()).c_str());
  state.counters["pictures/frame"] =
      benchmark::Counter(static_cast<double>(player->frame() - first) / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_PlayingFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  return pc::bench::RunWithTargets(argc, argv,
                                   {
                                       {"BM_OpenToFirstPicture", "time", 5000},
                                       {"BM_PlayerPrepareOverHttp", "time", 20000},
                                       {"BM_PlayerPrepareOverHttp", "frames", 2},
                                       {"BM_NextPicture", "time", 1000},
                                       {"BM_PlayingFrame", "time", 500},
                                       {"BM_PlayingFrame", "allocs/frame", 0},
                                   });
}
