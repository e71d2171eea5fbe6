// The store's rules on both storages: values round trip through the
// end-of-frame commit and a reopen, deletes, the type rule, commit failures.
#include <gtest/gtest.h>

#include <climits>
#include <limits>

#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "prefs/PrefsTestSupport.h"

using namespace pc;
using namespace pc::testing;

namespace {

// Counts the commits that reach the storage and can be told to fail them.
class Probe final : public PrefsBackend {
 public:
  // The counters belong to the fixture and are only pointed to, so they keep counting when a
  // relaunch replaces the engine and its Probe. They must outlive the Probe.
  Probe(std::unique_ptr<PrefsBackend> inner, int* commits, int* attempts, int* failNext)
      : m_inner(std::move(inner)), m_commits(commits), m_attempts(attempts), m_failNext(failNext) {}
  std::vector<PrefEntry> LoadAll() override { return m_inner->LoadAll(); }
  bool Commit(const std::vector<PrefChange>& changes) override {
    ++*m_attempts;
    // A planned failure returns before the inner storage is touched, so attempts rises while
    // commits does not. With failNext at 2, the third attempt is the first to get through.
    if (*m_failNext > 0) {
      --*m_failNext;
      return false;
    }
    ++*m_commits;
    return m_inner->Commit(changes);
  }
  // This name and the error text below appear in the log lines that the failure tests look for.
  std::string Describe() const override { return "probe"; }
  std::string LastError() const override { return "disk says no"; }

 private:
  std::unique_ptr<PrefsBackend> m_inner;
  int* m_commits;
  int* m_attempts;
  int* m_failNext;
};

// Runs each test once per storage. The storage outlives the engines launched on it, which is what
// makes a reopen possible within one test.
template <class Storage>
struct PrefsRoundTrip : ::testing::Test {
  Storage storage;
  int commits = 0;
  int attempts = 0;
  int failNext = 0;
  // Declared last and so destroyed first: a commit made while the engine closes can still use the
  // storage and the counters above.
  std::unique_ptr<Engine> engine;

  void Launch() {
    // The old engine has to close before the new storage is opened: closing commits pending
    // writes, which the new engine then loads. Assigning the new engine directly would build it
    // while the old one still existed.
    engine.reset();
    EngineOptions o;
    o.prefs = std::make_unique<Probe>(storage.Open(), &commits, &attempts, &failNext);
    engine = std::make_unique<Engine>(std::move(o));
  }
  // What another process would read from the storage now.
  PrefMap Committed() { return ToMap(storage.Open()->LoadAll()); }
  // Copies the engine's in-memory values, including writes not yet committed, whereas Committed
  // opens the storage anew.
  PrefMap Cached() const { return PrefMap(engine->prefs().values().begin(), engine->prefs().values().end()); }
  void SetUp() override { Launch(); }
};

using Storages = ::testing::Types<SqliteStorage, MemoryStorage>;
struct StorageNames {
  template <class T>
  static std::string GetName(int) {
    return std::is_same_v<T, SqliteStorage> ? "sqlite" : "memory";
  }
};
TYPED_TEST_SUITE(PrefsRoundTrip, Storages, StorageNames);

// Values at the edges of each type, and text that would break if it were pasted into SQL or cut at
// a NUL. "a\0b" is given its length of 3, as otherwise the string would end after the "a".
const PrefMap& EdgeValues() {
  static const PrefMap values = {
      {"InGameCoins", 1000},
      {"zero", 0},
      {"intMax", INT_MAX},
      {"intMin", INT_MIN},
      {"half", 0.5f},
      {"tiny", -3.25e-7f},
      {"huge", 3.0e38f},
      {"inf", std::numeric_limits<float>::infinity()},
      {"empty", std::string()},
      {"PlayerName", std::string("Officer")},
      {"quoted", std::string("it's \"x\"'); DROP TABLE prefs; --")},
      {"unicode", std::string("Zantorel \xc3\xbc \xf0\x9f\x9a\x93")},
      {"withNul", std::string("a\0b", 3)},
      {"long", std::string(20000, 'x')},
      {"key with spaces / and = signs", 7},
  };
  return values;
}

// A value holds one type at a time, so one of the three setters runs for each key. The static
// calls reach whichever engine is current.
void Write(const PrefMap& values) {
  for (const auto& [key, v] : values) {
    if (auto* i = std::get_if<int>(&v)) PrefsStore::SetInt(key, *i);
    if (auto* f = std::get_if<float>(&v)) PrefsStore::SetFloat(key, *f);
    if (auto* s = std::get_if<std::string>(&v)) PrefsStore::SetString(key, *s);
  }
}

// Reads each value back through the getter of its own type.
PrefMap ReadBack(const PrefMap& like) {
  // A missing key is left out, so Diff reports it as missing and not as a wrong value. The
  // defaults differ from the values in EdgeValues, so a getter that falls back to its default
  // shows up as a difference.
  PrefMap out;
  for (const auto& [key, v] : like) {
    if (!PrefsStore::HasKey(key)) continue;
    if (std::holds_alternative<int>(v)) out[key] = PrefsStore::GetInt(key, -12345);
    if (std::holds_alternative<float>(v)) out[key] = PrefsStore::GetFloat(key, -12345.0f);
    if (std::holds_alternative<std::string>(v)) out[key] = PrefsStore::GetString(key, "<default>");
  }
  return out;
}

TYPED_TEST(PrefsRoundTrip, ValuesAreSeenAtOnceCommittedAtTheFrameEndAndSurviveAReopen) {
  const PrefMap& values = EdgeValues();
  Write(values);
  EXPECT_EQ(Diff(ReadBack(values), values), "") << "visible before the commit";
  // Opens the storage a second time while the engine is still running, so it sees committed data
  // and not the cache.
  EXPECT_TRUE(this->Committed().empty()) << "nothing reaches the storage before the frame ends";
  EXPECT_EQ(this->commits, 0);

  this->engine->Step();
  EXPECT_EQ(this->commits, 1) << "one transaction for the frame's writes";
  EXPECT_EQ(Diff(ReadBack(values), values), "") << "visible after the commit";
  EXPECT_EQ(Diff(this->Committed(), values), "");

  this->engine->Step();
  EXPECT_EQ(this->commits, 1) << "a frame without writes commits nothing";

  // The relaunch loads a new cache from storage, so the values read next no longer come from the
  // writes above.
  this->Launch();
  EXPECT_EQ(Diff(ReadBack(values), values), "") << "visible after a reopen";
}

TYPED_TEST(PrefsRoundTrip, WritesAfterTheLastFrameAreCommittedWhenTheEngineCloses) {
  PrefsStore::SetInt("SessionCount", 3);
  // No Step has run since the write, so closing the engine is what has to commit it.
  this->engine.reset();
  EXPECT_EQ(this->Committed(), (PrefMap{{"SessionCount", 3}}));
}

// One call on the store. Delete ignores value, and DeleteAll ignores both key and value.
struct Op {
  enum Kind { Set, Delete, DeleteAll } kind;
  std::string key;
  PrefValue value = 0;
};
// Each inner list is one frame and is followed by a Step; expected is the content after the last
// frame.
struct Script {
  const char* name;
  std::vector<std::vector<Op>> frames;
  PrefMap expected;
};

const std::vector<Script>& Scripts() {
  using K = Op::Kind;
  // Order within a frame matters: in "delete then set in one frame", a is committed as 1, then
  // deleted and set to 2 before a single Step. Applying the delete last would lose the 2.
  static const std::vector<Script> scripts = {
      {"set then delete in one frame", {{{K::Set, "a", 1}, {K::Delete, "a", 0}}}, {}},
      {"delete then set in one frame", {{{K::Set, "a", 1}}, {{K::Delete, "a", 0}, {K::Set, "a", 2}}}, {{"a", 2}}},
      {"delete in a later frame", {{{K::Set, "a", 1}, {K::Set, "b", 2}}, {{K::Delete, "a", 0}}}, {{"b", 2}}},
      {"delete of a missing key", {{{K::Set, "b", 2}}, {{K::Delete, "nope", 0}}}, {{"b", 2}}},
      {"delete all then set in one frame",
       {{{K::Set, "a", 1}, {K::Set, "b", std::string("x")}}, {{K::DeleteAll, "", 0}, {K::Set, "c", 3.5f}}},
       {{"c", 3.5f}}},
      {"set then delete all in one frame", {{{K::Set, "a", 1}, {K::DeleteAll, "", 0}}}, {}},
      {"delete all of committed keys", {{{K::Set, "a", 1}}, {{K::DeleteAll, "", 0}}}, {}},
      {"a later write changes the type",
       {{{K::Set, "a", 1}}, {{K::Set, "a", std::string("one")}}},
       {{"a", std::string("one")}}},
      {"many frames of overwrites", {{{K::Set, "a", 1}}, {{K::Set, "a", 2}}, {{K::Set, "a", 3}}}, {{"a", 3}}},
  };
  return scripts;
}

void Apply(const Op& op) {
  // Looked up on each call, because the test relaunches the engine between scripts and an older
  // reference would dangle.
  PrefsStore& p = Engine::current().prefs();
  switch (op.kind) {
    case Op::Set: {
      if (auto* i = std::get_if<int>(&op.value)) p.SetIntValue(op.key, *i);
      if (auto* f = std::get_if<float>(&op.value)) p.SetFloatValue(op.key, *f);
      if (auto* s = std::get_if<std::string>(&op.value)) p.SetStringValue(op.key, *s);
      break;
    }
    case Op::Delete: p.DeleteKeyValue(op.key); break;
    case Op::DeleteAll: p.DeleteAllValues(); break;
  }
}

TYPED_TEST(PrefsRoundTrip, DeletesAndDeleteAllAgreeInCacheStorageAndReopen) {
  for (const Script& s : Scripts()) {
    SCOPED_TRACE(s.name);
    // The scripts share one storage, so each begins by clearing what the previous one left and
    // committing that.
    PrefsStore::DeleteAll();
    this->engine->Step();
    for (const auto& frame : s.frames) {
      for (const Op& op : frame) Apply(op);
      this->engine->Step();
    }
    EXPECT_EQ(Diff(this->Cached(), s.expected), "");
    EXPECT_EQ(Diff(this->Committed(), s.expected), "");
    for (const auto& [key, v] : s.expected) EXPECT_TRUE(PrefsStore::HasKey(key)) << key;
    // Deleting a key that was never set must not create it.
    EXPECT_FALSE(PrefsStore::HasKey("nope"));
    this->Launch();
    EXPECT_EQ(Diff(this->Cached(), s.expected), "") << "after a reopen";
  }
}

// The type rule of PrefsStore.h: a read of another type gives the default
// and leaves the stored value as it was.
struct TypeCase {
  // A stored value and what each getter should return for it. The getter of the matching type
  // gives the value, the other two their defaults: -1, -1.0f or "dflt".
  PrefValue stored;
  int asInt;
  float asFloat;
  std::string asText;
};

TYPED_TEST(PrefsRoundTrip, AReadOfAnotherTypeGivesTheDefault) {
  // Nothing is converted: the int 7 does not read as 7.0f, nor the text "12" as 12. Empty text is
  // a stored value and does not give the default.
  const std::vector<TypeCase> cases = {
      {7, 7, -1.0f, "dflt"},
      {2.5f, -1, 2.5f, "dflt"},
      {std::string("12"), -1, -1.0f, "12"},
      {std::string(""), -1, -1.0f, ""},
  };
  // The first pass writes and reads values not yet committed. The relaunch at its end commits and
  // reloads them, and the second pass reads without writing.
  for (int pass = 0; pass < 2; ++pass) {
    SCOPED_TRACE(pass == 0 ? "before the commit" : "after a reopen");
    for (size_t i = 0; i < cases.size(); ++i) {
      const TypeCase& c = cases[i];
      std::string key = "k" + std::to_string(i);
      if (pass == 0) Write({{key, c.stored}});
      EXPECT_EQ(PrefsStore::GetInt(key, -1), c.asInt) << key;
      EXPECT_EQ(PrefsStore::GetFloat(key, -1.0f), c.asFloat) << key;
      EXPECT_EQ(PrefsStore::GetString(key, "dflt"), c.asText) << key;
      EXPECT_TRUE(PrefsStore::HasKey(key));
    }
    this->Launch();
  }
  for (size_t i = 0; i < cases.size(); ++i) {
    // Compares type as well as value, after one more relaunch, so a read that had altered the
    // stored value would show here.
    EXPECT_EQ(this->Cached().at("k" + std::to_string(i)), cases[i].stored) << "a mismatched read changed it";
  }
}

// Counts lines and not occurrences: each comparison adds 0 or 1.
int LinesWith(std::string_view fragment) {
  int n = 0;
  for (const LogLine& l : Log::Lines()) n += l.text.find(fragment) != std::string::npos;
  return n;
}

TYPED_TEST(PrefsRoundTrip, AFailedCommitIsRetriedAndReadsStillSeeTheValue) {
  // Attempt 1 fails in the Step below, attempt 2 fails inside the loop and attempt 3 succeeds,
  // carrying the name written in between. This is why attempts must end at 3 with a single "cannot
  // save" line.
  this->failNext = 2;
  Log::Clear();
  PrefsStore::SetInt("InGameCoins", 500);
  this->engine->Step();
  EXPECT_TRUE(Log::Contains("prefs: cannot save to probe (disk says no)"));
  EXPECT_EQ(PrefsStore::GetInt("InGameCoins"), 500);
  PrefsStore::SetString("PlayerName", "Officer");
  // The limit of ten frames requires the first retries to come quickly and keeps the test from
  // looping forever.
  for (int i = 0; i < 10 && this->engine->prefs().dirty(); ++i) this->engine->Step();
  EXPECT_EQ(this->Committed(), (PrefMap{{"InGameCoins", 500}, {"PlayerName", std::string("Officer")}}));
  EXPECT_FALSE(this->engine->prefs().dirty());
  EXPECT_EQ(this->attempts, 3);
  EXPECT_EQ(LinesWith("cannot save"), 1);
  EXPECT_TRUE(Log::Contains("saved to probe again after 2 failed commits"));
}

TYPED_TEST(PrefsRoundTrip, AStoreThatKeepsRefusingIsRetriedWithBackOffAndReportedOnce) {
  // Over a thousand million failures, far more than the test can use up, so the storage refuses
  // until failNext is set back.
  this->failNext = 1 << 30;
  Log::Clear();
  PrefsStore::SetInt("InGameCoins", 500);
  for (int frame = 0; frame < 3600; ++frame) this->engine->Step();  // a minute at 60 frames a second
  // Together with the next check this allows 10 to 30 tries in 3,600 frames, on average one every
  // 120 to 360 frames.
  EXPECT_LE(this->attempts, 30) << "a try every frame costs a sync every frame";
  EXPECT_GE(this->attempts, 10) << "it gave up instead of backing off";
  EXPECT_EQ(LinesWith("prefs:"), 1) << "one line for the whole failure, not one a frame";
  EXPECT_EQ(PrefsStore::GetInt("InGameCoins"), 500);

  // An explicit save always tries at once; a store that heals saves within the back-off.
  const int before = this->attempts;
  // The storage still refuses here, so Save must add exactly one attempt without waiting for the
  // next retry to fall due.
  PrefsStore::Save();
  EXPECT_EQ(this->attempts, before + 1);
  this->failNext = 0;
  // At 60 frames a second, 300 frames are five seconds, the longest that the wait between tries
  // may delay a save once the storage works again.
  for (int frame = 0; frame < 300 && this->engine->prefs().dirty(); ++frame) this->engine->Step();
  EXPECT_EQ(this->Committed(), (PrefMap{{"InGameCoins", 500}}));

  // Closing while it still fails says what was lost, once.
  this->failNext = 1 << 30;
  PrefsStore::SetInt("InGameCoins", 900);
  // Closing is the last chance to save the 900, and with the storage refusing again that value is
  // lost. The 500 was committed earlier, so the message speaks of 1 change.
  this->engine.reset();
  EXPECT_EQ(LinesWith("could not be saved after"), 1);
  EXPECT_TRUE(Log::Contains("1 change to probe could not be saved"));
}

}  // namespace
