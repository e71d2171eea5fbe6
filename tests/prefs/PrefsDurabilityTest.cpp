// A writer killed at a random moment loses at most the frame in flight: the
// file passes its integrity check, every frame reported committed is there,
// and no frame is torn.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <random>
#include <thread>

#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "prefs/PrefsTestSupport.h"

using namespace pc;
using namespace pc::testing;

namespace {

constexpr int kSlots = 8;
const std::string kPadding(300, '.');  // spreads a frame over several pages

std::string SlotKey(int slot) { return "slot" + std::to_string(slot); }

// The child: one frame's writes per Step, the frame number sent to the parent
// once Step (and so the commit) has returned.
[[noreturn]] void RunWriter(const fs::path& dir, int reportFd) {
  try {
    EngineOptions o;
    o.prefs = OpenSqlitePrefs(dir);
    Engine engine(std::move(o));
    for (int32_t frame = 1; frame < 1000000; ++frame) {
      PrefsStore::SetInt("frame", frame);
      PrefsStore::SetString("name", "frame-" + std::to_string(frame) + kPadding);
      PrefsStore::SetFloat("half", static_cast<float>(frame) * 0.5f);
      PrefsStore::SetInt(SlotKey(frame % kSlots), frame);
      engine.Step();
      if (write(reportFd, &frame, sizeof frame) != sizeof frame) _exit(3);
    }
  } catch (...) {
    _exit(2);
  }
  _exit(0);
}

// Everything a committed frame F leaves behind.
PrefMap StateAfter(int32_t f) {
  PrefMap m;
  if (f <= 0) return m;
  m["frame"] = f;
  m["name"] = "frame-" + std::to_string(f) + kPadding;
  m["half"] = static_cast<float>(f) * 0.5f;
  for (int slot = 0; slot < kSlots; ++slot) {
    int32_t last = f - (((f - slot) % kSlots) + kSlots) % kSlots;
    if (last >= 1) m[SlotKey(slot)] = last;
  }
  return m;
}

TEST(PrefsDurability, AKilledWriterLosesAtMostTheFrameInFlight) {
  std::random_device seedSource;
  const unsigned seed = seedSource();
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 rng(seed);
  for (int round = 0; round < 6; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    TempDir dir;
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      close(fds[0]);
      RunWriter(dir.path(), fds[1]);
    }
    close(fds[1]);

    // Wait for a random number of frames, then a random part of a frame more.
    const int32_t waitFrames = std::uniform_int_distribution<int32_t>(1, 150)(rng);
    int32_t reported = 0;
    while (reported < waitFrames) {
      int32_t f;
      if (read(fds[0], &f, sizeof f) != sizeof f) break;
      reported = f;
    }
    std::this_thread::sleep_for(std::chrono::microseconds(std::uniform_int_distribution<int>(0, 3000)(rng)));
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the writer ended by itself with status " << status;
    for (int32_t f; read(fds[0], &f, sizeof f) == sizeof f;) reported = f;
    close(fds[0]);
    ASSERT_GE(reported, waitFrames);

    const fs::path file = dir.path() / "prefs.db";
    EXPECT_EQ(QueryOne(file, "PRAGMA integrity_check"), "ok");
    Log::Clear();
    PrefMap got = ToMap(OpenSqlitePrefs(dir.path())->LoadAll());
    EXPECT_FALSE(Log::Contains("moved aside"));
    ASSERT_TRUE(got.count("frame"));
    const int32_t last = std::get<int>(got["frame"]);
    EXPECT_GE(last, reported) << "a frame reported committed is missing";
    EXPECT_LE(last, reported + 1) << "more frames than the writer could have committed";
    EXPECT_EQ(Diff(got, StateAfter(last)), "") << "frame " << last << " is torn";
  }
}

}  // namespace
