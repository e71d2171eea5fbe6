// The store with its commits on the writer thread, as the game runs it: the
// frame hands its writes over and goes on, frames reach the storage in order,
// closing waits for the last commit, and a storage that refuses is reported
// once (from the game thread), retried with back-off and saved on recovery.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "prefs/PrefsTestSupport.h"
#include "support/WaitFor.h"

using namespace pc;
using namespace pc::testing;

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// The real SQLite store below a gate: a commit can be held until the test
// opens it, or refused, and every commit's changes are recorded in order.
// A test waits for the writer's tries on the gate, never on the clock.
class Gate final : public PrefsBackend {
 public:
  explicit Gate(std::unique_ptr<PrefsBackend> inner) : m_inner(std::move(inner)) {}
  std::vector<PrefEntry> LoadAll() override { return m_inner->LoadAll(); }
  bool Commit(const std::vector<PrefChange>& changes) override {
    std::unique_lock lock(m_mutex);
    ++attempts;
    m_attemptTimes.push_back(Clock::now());
    m_attempted.notify_all();
    m_wake.wait(lock, [&] { return !held; });
    if (refuse) return false;
    std::vector<std::string> keys;
    for (const PrefChange& c : changes) keys.push_back(c.key);
    commits.push_back(keys);
    return m_inner->Commit(changes);
  }
  std::string Describe() const override { return "gate"; }
  std::string LastError() const override { return "disk says no"; }

  void Hold(bool h) {
    {
      std::lock_guard lock(m_mutex);
      held = h;
    }
    m_wake.notify_all();
  }
  std::vector<std::vector<std::string>> Commits() {
    std::lock_guard lock(m_mutex);
    return commits;
  }
  // Until `n` tries have reached the storage, whatever they brought.
  bool WaitForAttempts(int n) {
    std::unique_lock lock(m_mutex);
    return m_attempted.wait_for(lock, kHangGuard, [&] { return attempts >= n; });
  }
  std::vector<Clock::time_point> AttemptTimes() {
    std::lock_guard lock(m_mutex);
    return m_attemptTimes;
  }

  std::atomic<int> attempts{0};
  std::atomic<bool> refuse{false};

 private:
  std::unique_ptr<PrefsBackend> m_inner;
  std::mutex m_mutex;
  std::condition_variable m_wake;
  std::condition_variable m_attempted;
  bool held = false;
  std::vector<std::vector<std::string>> commits;
  std::vector<Clock::time_point> m_attemptTimes;
};

struct PrefsWriterThread : ::testing::Test {
  SqliteStorage storage;
  Gate* gate = nullptr;
  std::unique_ptr<Engine> engine;

  void SetUp() override {
    Log::Clear();
    EngineOptions o;
    auto g = std::make_unique<Gate>(storage.Open());
    gate = g.get();
    o.prefs = std::move(g);
    o.prefsWriterThread = true;
    engine = std::make_unique<Engine>(std::move(o));
  }
  PrefMap Committed() { return ToMap(storage.Open()->LoadAll()); }
  int LinesWith(const std::string& fragment) {
    int n = 0;
    for (const LogLine& l : Log::Lines()) n += l.text.find(fragment) != std::string::npos;
    return n;
  }
};

TEST_F(PrefsWriterThread, FramesGoOnWhileACommitWaitsAndReachTheStorageInOrder) {
  gate->Hold(true);
  PrefsStore::SetInt("frame", 1);
  PrefsStore::SetInt("first", 1);
  engine->Step();  // handed over
  ASSERT_TRUE(gate->WaitForAttempts(1)) << "the writer never reached the storage";  // it now waits at the gate
  for (int f = 2; f <= 4; ++f) {
    PrefsStore::SetInt("frame", f);
    PrefsStore::SetInt("f" + std::to_string(f), f);
    engine->Step();  // returns although the disk has not answered
  }
  EXPECT_EQ(PrefsStore::GetInt("frame"), 4) << "reads see every write at once";
  EXPECT_TRUE(engine->prefs().dirty());
  EXPECT_TRUE(Committed().empty());
  gate->Hold(false);
  EXPECT_TRUE(engine->prefs().Flush());
  // The frame that waited commits alone; the three handed over meanwhile go in one transaction, "frame" once.
  ASSERT_EQ(gate->Commits().size(), 2u);
  EXPECT_EQ(gate->Commits()[0], (std::vector<std::string>{"frame", "first"}));
  EXPECT_EQ(gate->Commits()[1], (std::vector<std::string>{"frame", "f2", "f3", "f4"}));
  EXPECT_EQ(Committed(), (PrefMap{{"frame", 4}, {"first", 1}, {"f2", 2}, {"f3", 3}, {"f4", 4}}));
  EXPECT_EQ(engine->prefs().committedFrames(), 4u);
  EXPECT_FALSE(engine->prefs().dirty());
}

TEST_F(PrefsWriterThread, ClosingWaitsForTheLastCommit) {
  PrefsStore::SetInt("SessionCount", 3);
  engine->Step();
  PrefsStore::SetInt("InGameCoins", 700);  // after the last frame
  engine.reset();
  EXPECT_EQ(Committed(), (PrefMap{{"SessionCount", 3}, {"InGameCoins", 700}}));
}

TEST_F(PrefsWriterThread, ARefusingStorageIsReportedOnceRetriedWithAGrowingWaitAndSavedOnRecovery) {
  gate->refuse = true;
  // A change every frame while the writer retries: the frames bring no try of their own.
  int frame = 0;
  ASSERT_TRUE(PollUntil([&] { return gate->attempts >= 5; }, [&] {
    PrefsStore::SetInt("frame", ++frame);
    engine->Step();
  }));
  engine->Step();
  // 1/60 s after the first refusal, then twice as long after each further one, never sooner.
  const std::vector<Clock::time_point> at = gate->AttemptTimes();
  for (std::size_t i = 1; i < 5; ++i) {
    EXPECT_GE(at[i] - at[i - 1], std::chrono::microseconds(16667) * (1 << (i - 1))) << "try " << i + 1;
  }
  EXPECT_EQ(LinesWith("prefs:"), 1) << "one line for the whole failure";
  EXPECT_TRUE(Log::Contains("prefs: cannot save to gate (disk says no)"));
  EXPECT_GE(engine->prefs().failedCommits(), 5);
  EXPECT_EQ(PrefsStore::GetInt("frame"), frame);

  gate->refuse = false;
  EXPECT_TRUE(engine->prefs().Flush());
  EXPECT_EQ(Committed(), (PrefMap{{"frame", frame}}));
  EXPECT_TRUE(Log::Contains("prefs: saved to gate again after"));

  // Closing while it fails says what was lost, once.
  gate->refuse = true;
  PrefsStore::SetInt("InGameCoins", 900);
  engine.reset();
  EXPECT_EQ(LinesWith("could not be saved after"), 1);
  EXPECT_TRUE(Log::Contains("1 change to gate could not be saved"));
}

// A save tries at once, inside the wait after a refusal: with an hour's wait
// nothing else can bring the next try.
TEST(PrefsWriter, ASaveTriesAtOnceInsideTheWaitAfterARefusal) {
  SqliteStorage storage;
  Gate gate(storage.Open());
  gate.refuse = true;
  PrefsWriter writer(gate, 1h);
  PrefChanges changes;
  changes.Add(PrefChange{"InGameCoins", 500});
  writer.Hand(changes);
  ASSERT_TRUE(gate.WaitForAttempts(1));
  writer.Kick();
  ASSERT_TRUE(gate.WaitForAttempts(2)) << "the save waited for the hour";
  gate.refuse = false;
  writer.Kick();
  ASSERT_TRUE(gate.WaitForAttempts(3));
  EXPECT_TRUE(writer.Drain());
  EXPECT_EQ(gate.attempts, 3);
  EXPECT_EQ(writer.status().recoveredAfter, 2);
  EXPECT_EQ(ToMap(storage.Open()->LoadAll()), (PrefMap{{"InGameCoins", 500}}));
}

// A store that refuses for thousands of frames, then heals: what waits stays
// one change per key (a clear among them) per set, however long it refuses
// and however often a save tries, and the commit that finally goes through
// leaves exactly the latest writes.
class ARefusingStore : public ::testing::TestWithParam<bool> {};

TEST_P(ARefusingStore, HoldsOneChangePerKeyAndSavesTheLatestWritesWhenItHeals) {
  Log::Clear();
  SqliteStorage storage;
  auto owned = std::make_unique<Gate>(storage.Open());
  Gate& gate = *owned;
  EngineOptions o;
  o.prefs = std::move(owned);
  o.prefsWriterThread = GetParam();
  Engine engine(std::move(o));
  gate.refuse = true;

  constexpr int kSlots = 16;
  auto slot = [](int n) { return "slot" + std::to_string(n % kSlots); };
  PrefMap model;
  std::size_t most = 0;
  for (int f = 1; f <= 3000; ++f) {
    if (f == 1200) {
      PrefsStore::DeleteAll();
      model.clear();
    }
    PrefsStore::SetInt("frame", f);
    model["frame"] = f;
    PrefsStore::SetString(slot(f), "frame " + std::to_string(f));
    model[slot(f)] = "frame " + std::to_string(f);
    if (f % 5 == 0) {
      PrefsStore::DeleteKey(slot(f + 7));
      model.erase(slot(f + 7));
    }
    if (f % 100 == 0) {
      const int before = gate.attempts;
      PrefsStore::Save();  // a try at once, which fails
      ASSERT_TRUE(gate.WaitForAttempts(before + 1)) << "frame " << f;
    }
    engine.Step();
    most = std::max(most, engine.prefs().pendingChanges());
  }
  EXPECT_GE(gate.attempts, 3);
  EXPECT_TRUE(gate.Commits().empty());
  const std::size_t perSet = kSlots + 2;  // the slots, "frame" and a clear
  EXPECT_LE(most, GetParam() ? 2 * perSet : perSet) << "the waiting changes grew with the frames";

  gate.refuse = false;
  EXPECT_TRUE(engine.prefs().Flush());
  EXPECT_EQ(Diff(ToMap(storage.Open()->LoadAll()), model), "");
  EXPECT_EQ(Diff(PrefMap(engine.prefs().values().begin(), engine.prefs().values().end()), model), "");
  ASSERT_FALSE(gate.Commits().empty());
  EXPECT_LE(gate.Commits().back().size(), perSet);
  EXPECT_EQ(engine.prefs().pendingChanges(), 0u);
  std::vector<std::string> lines;
  for (const LogLine& l : Log::Lines()) lines.push_back(l.text);
  EXPECT_EQ(lines.size(), 2u) << "the refusal and the recovery, one line each: " << ::testing::PrintToString(lines);
}

INSTANTIATE_TEST_SUITE_P(Commits, ARefusingStore, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& p) { return p.param ? "OnWriterThread" : "InFrame"; });

}  // namespace
