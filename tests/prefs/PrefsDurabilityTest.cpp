// A writer killed at a random moment loses at most the frames not yet
// committed (with commits in the frame: the frame in flight): the file passes
// its integrity check, every frame reported committed is there, no frame is
// torn, and what is there is the frames written from the first on, in order.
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

// One frame of the child: the writes of frame F and a Step, which commits
// them in the frame or hands them to the writer thread.
using FrameWrites = void (*)(int32_t frame);

// The child: one frame's writes per Step, then {frame handed over, frames
// committed} sent to the parent. Commits in the frame count a frame as
// committed once Step has returned.
[[noreturn]] void RunWriter(const fs::path& dir, bool writerThread, FrameWrites writes,
                            std::chrono::microseconds pace, int reportFd) {
  try {
    EngineOptions o;
    o.prefs = OpenSqlitePrefs(dir);
    o.prefsWriterThread = writerThread;
    Engine engine(std::move(o));
    for (int32_t frame = 1; frame < 1000000; ++frame) {
      writes(frame);
      engine.Step();
      if (pace.count() > 0) std::this_thread::sleep_for(pace);
      const auto committed = writerThread ? static_cast<int32_t>(engine.prefs().committedFrames()) : frame;
      const int32_t report[2] = {frame, committed};
      if (write(reportFd, report, sizeof report) != sizeof report) _exit(3);
    }
  } catch (...) {
    _exit(2);
  }
  _exit(0);
}

struct Killed {
  int32_t handed = 0;     // the last frame handed over before the kill
  int32_t committed = 0;  // frames reported committed before the kill
  PrefMap stored;         // what the store holds afterwards
};

// Forks a writer, kills it after a random number of frames and a random part
// of a frame more, and reads back what the store kept.
Killed KillAWriter(std::mt19937& rng, bool writerThread, FrameWrites writes, std::chrono::microseconds pace,
                   int32_t fewestFrames = 1, int32_t mostFrames = 150) {
  Killed out;
  TempDir dir;
  int fds[2];
  if (pipe(fds) != 0) {
    ADD_FAILURE() << "no pipe";
    return out;
  }
  const pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    RunWriter(dir.path(), writerThread, writes, pace, fds[1]);
  }
  close(fds[1]);
  auto readReport = [&] {
    int32_t r[2];
    if (read(fds[0], r, sizeof r) != sizeof r) return false;
    out.handed = r[0];
    out.committed = r[1];
    return true;
  };
  const int32_t waitFrames = std::uniform_int_distribution<int32_t>(fewestFrames, mostFrames)(rng);
  while (out.handed < waitFrames && readReport()) {
  }
  std::this_thread::sleep_for(std::chrono::microseconds(std::uniform_int_distribution<int>(0, 3000)(rng)));
  kill(pid, SIGKILL);
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFSIGNALED(status)) << "the writer ended by itself with status " << status;
  while (readReport()) {
  }
  close(fds[0]);
  EXPECT_GE(out.handed, waitFrames) << "the writer stopped early";

  const fs::path file = dir.path() / "prefs.db";
  EXPECT_EQ(QueryOne(file, "PRAGMA integrity_check"), "ok");
  Log::Clear();
  out.stored = ToMap(OpenSqlitePrefs(dir.path())->LoadAll());
  EXPECT_FALSE(Log::Contains("moved aside"));
  return out;
}

// The frame the store holds; 0 when the kill came before the first commit.
int32_t LastFrame(const PrefMap& stored) {
  auto it = stored.find("frame");
  return it == stored.end() ? 0 : std::get<int>(it->second);
}

unsigned Seed() {
  std::random_device seedSource;
  return seedSource();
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

void WriteSlots(int32_t frame) {
  PrefsStore::SetInt("frame", frame);
  PrefsStore::SetString("name", "frame-" + std::to_string(frame) + kPadding);
  PrefsStore::SetFloat("half", static_cast<float>(frame) * 0.5f);
  PrefsStore::SetInt(SlotKey(frame % kSlots), frame);
}

class PrefsDurability : public ::testing::TestWithParam<bool> {};

TEST_P(PrefsDurability, AKilledWriterLosesOnlyTheFramesNotYetCommitted) {
  const unsigned seed = Seed();
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 rng(seed);
  for (int round = 0; round < 6; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    // With the writer thread, frames a millisecond apart: it keeps up, as in the game.
    Killed k = KillAWriter(rng, GetParam(), WriteSlots, std::chrono::microseconds(GetParam() ? 1000 : 0));
    const int32_t last = LastFrame(k.stored);
    EXPECT_GE(last, k.committed) << "a frame reported committed is missing";
    EXPECT_LE(last, k.handed + 1) << "more frames than the writer had been given";
    EXPECT_EQ(Diff(k.stored, StateAfter(last)), "") << "frame " << last << " is torn";
  }
}

INSTANTIATE_TEST_SUITE_P(Commits, PrefsDurability, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& p) { return p.param ? "OnWriterThread" : "InFrame"; });

// Each frame leaves keys of its own, and every fourth frame deletes one an
// earlier frame wrote, so a frame lost behind a later one, a transaction
// split or a delete applied out of turn shows as a key too many or too few.
void WriteOwnKeys(int32_t frame) {
  PrefsStore::SetInt("frame", frame);
  PrefsStore::SetInt("f" + std::to_string(frame), frame);
  PrefsStore::SetString("g" + std::to_string(frame), std::to_string(frame) + kPadding);
  if (frame % 4 == 0) PrefsStore::DeleteKey("f" + std::to_string(frame - 2));
}

PrefMap OwnKeysAfter(int32_t last) {
  PrefMap m;
  if (last >= 1) m["frame"] = last;
  for (int32_t f = 1; f <= last; ++f) {
    const bool deleted = (f + 2) % 4 == 0 && f + 2 <= last;
    if (!deleted) m["f" + std::to_string(f)] = f;
    m["g" + std::to_string(f)] = std::to_string(f) + kPadding;
  }
  return m;
}

TEST(PrefsWriterOrder, AKillLeavesTheFramesFromTheFirstOnInOrderWhileTheWriterRunsBehind) {
  const unsigned seed = Seed();
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 rng(seed);
  for (int round = 0; round < 6; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    // Unpaced frames outrun the disk, so commits take several frames at a time.
    // The last rounds write past the 1,000 pages at which the log is folded back into the file.
    const bool pastAFold = round >= 4;
    Killed k = KillAWriter(rng, true, WriteOwnKeys, std::chrono::microseconds(round % 2 && !pastAFold ? 0 : 200),
                           pastAFold ? 600 : 1, pastAFold ? 1200 : 150);
    const int32_t last = LastFrame(k.stored);
    EXPECT_GE(last, k.committed) << "a frame reported committed is missing";
    EXPECT_LE(last, k.handed + 1) << "more frames than the writer had been given";
    EXPECT_EQ(Diff(k.stored, OwnKeysAfter(last)), "") << "the store is not frames 1.." << last << " in order";
  }
}

}  // namespace
