/*
 * Runs an SQLite-backed analytics queue through its public calls and checks what comes back from
 * List(), the stats counters, the JSON lines file and the log. Records are logged, a Flush ends
 * the frame and hands them over, and a second object opened on the same folder shows what was
 * stored. The collector tests add a local HTTP server that answers from a script, and call Flush
 * in a loop until a counter shows that the upload got through or failed. The data folder and the
 * process-wide log are shared state, so the folder is new for each test and the log is cleared
 * before it.
 */
#include "platform/cloud/Analytics.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sqlite3.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <thread>

#include "cloud/CloudTestSupport.h"
#include "platform/engine/Log.h"

namespace pc {
namespace {

using namespace std::chrono_literals;
using Params = std::vector<AnalyticsParameter>;

// Keeps order and duplicates, so comparing the result with a list of names checks the sequence as
// well as the content.
std::vector<std::string> Names(const std::vector<AnalyticsRecord>& records) {
  std::vector<std::string> names;
  for (const auto& r : records) names.push_back(r.name);
  return names;
}

// The folder belongs to the fixture, so an analytics object that is a local of the test body is
// closed before the folder is deleted, and a second object in the same test finds the files of the
// first.
class AnalyticsTest : public ::testing::Test {
 protected:
  // The log is global. Lines left by an earlier test would satisfy Log::Contains or upset the
  // exact counts of Log::Count.
  void SetUp() override { Log::Clear(); }

  // Base settings without a collector URL, so records stay queued unless a test adds one. The
  // millisecond retry delays keep the retry tests short, while the 10 s time-out leaves a slow
  // machine room to answer.
  AnalyticsSettings Settings() const {
    AnalyticsSettings s;
    s.dataFolder = folder.path();
    s.firstRetryDelay = 20ms;
    s.maxRetryDelay = 200ms;
    s.http.timeout = 10s;
    return s;
  }

  test::TempFolder folder;
};

// Each case makes one call and states which limit it breaks, if any, and what is stored
// afterwards. A bad event or property name loses the whole record. A bad parameter or an overlong
// value costs just the excess: the parameter is left out or the text is cut, and the record is
// kept.
TEST_F(AnalyticsTest, LimitsAreCheckedAtTheInterface) {
  // 1 + 39 = 40 characters, the longest name accepted; the next case appends one more and expects
  // a refusal.
  const std::string name40 = "a" + std::string(39, 'b');
  const std::string text100(100, 't');
  // 100 characters but 200 bytes, which shows that the limit counts characters. With one more é
  // the text is 202 bytes and must be cut back to these 200, not to 100 bytes and not in the
  // middle of a character.
  const std::string accented100 = [] {
    std::string s;
    for (int i = 0; i < 100; ++i) s += "\xC3\xA9";  // é
    return s;
  }();
  // p0 to p24 are exactly 25 parameters. Adding p25 makes 26, and the record is then expected to
  // keep the first 25 in order.
  Params params25;
  for (int i = 0; i < 25; ++i) params25.emplace_back("p" + std::to_string(i), i);
  Params params26 = params25;
  params26.emplace_back("p25", 25);

  struct Case {
    std::string name;
    std::function<void(AnalyticsService&)> call;
    // Empty means that the call is within the limits, and then no error may be logged either.
    std::optional<AnalyticsLimit> breach;
    // The record that reaches the queue, if any.
    std::optional<std::pair<std::string, Params>> stored;
  };
  // The lambdas that capture take the texts and parameter lists above by reference, so the table
  // has to be used inside this test body.
  const std::vector<Case> cases = {
      {"plain event", [](AnalyticsService& a) { a.LogEvent("inMenu1stTime"); }, std::nullopt,
       std::pair{std::string("inMenu1stTime"), Params{}}},
      {"40-character name", [&](AnalyticsService& a) { a.LogEvent(name40); }, std::nullopt,
       std::pair{name40, Params{}}},
      {"41-character name", [&](AnalyticsService& a) { a.LogEvent(name40 + "c"); }, AnalyticsLimit::EventName,
       std::nullopt},
      {"empty name", [](AnalyticsService& a) { a.LogEvent(""); }, AnalyticsLimit::EventName, std::nullopt},
      {"name starting with a digit", [](AnalyticsService& a) { a.LogEvent("1stTime"); }, AnalyticsLimit::EventName,
       std::nullopt},
      {"name starting with an underscore", [](AnalyticsService& a) { a.LogEvent("_x"); },
       AnalyticsLimit::EventName, std::nullopt},
      {"name with a dash", [](AnalyticsService& a) { a.LogEvent("in-menu"); }, AnalyticsLimit::EventName,
       std::nullopt},
      {"name with a blank", [](AnalyticsService& a) { a.LogEvent("in menu"); }, AnalyticsLimit::EventName,
       std::nullopt},
      {"name with a non-ASCII letter", [](AnalyticsService& a) { a.LogEvent("men\xC3\xBC"); },
       AnalyticsLimit::EventName, std::nullopt},
      {"25 parameters", [&](AnalyticsService& a) { a.LogEvent("e", params25); }, std::nullopt,
       std::pair{std::string("e"), params25}},
      {"26 parameters", [&](AnalyticsService& a) { a.LogEvent("e", params26); }, AnalyticsLimit::ParameterCount,
       std::pair{std::string("e"), params25}},
      {"100-character text", [&](AnalyticsService& a) { a.LogEvent("e", {{"type", text100}}); }, std::nullopt,
       std::pair{std::string("e"), Params{{"type", text100}}}},
      {"101-character text", [&](AnalyticsService& a) { a.LogEvent("e", {{"type", text100 + "u"}}); },
       AnalyticsLimit::TextLength, std::pair{std::string("e"), Params{{"type", text100}}}},
      {"101 two-byte characters",
       [&](AnalyticsService& a) { a.LogEvent("e", {{"type", accented100 + "\xC3\xA9"}}); },
       AnalyticsLimit::TextLength, std::pair{std::string("e"), Params{{"type", accented100}}}},
      {"bad parameter name", [](AnalyticsService& a) { a.LogEvent("e", {{"car", 1}, {"v count", 2}}); },
       AnalyticsLimit::ParameterName, std::pair{std::string("e"), Params{{"car", 1}}}},
      {"parameter given twice", [](AnalyticsService& a) { a.LogEvent("e", {{"car", 1}, {"car", 2}}); },
       AnalyticsLimit::DuplicateParameter, std::pair{std::string("e"), Params{{"car", 1}}}},
      {"infinite number",
       [](AnalyticsService& a) { a.LogEvent("e", {{"car", 1}, {"ratio", std::numeric_limits<double>::infinity()}}); },
       AnalyticsLimit::NumberValue, std::pair{std::string("e"), Params{{"car", 1}}}},
      {"not a number", [](AnalyticsService& a) { a.LogEvent("e", {{"ratio", std::nan("")}}); },
       AnalyticsLimit::NumberValue, std::pair{std::string("e"), Params{}}},
      {"user property", [](AnalyticsService& a) { a.SetUserProperty("levelPlayed", "0"); }, std::nullopt,
       std::pair{std::string("levelPlayed"), Params{{"value", "0"}}}},
      {"24-character property name",
       [](AnalyticsService& a) { a.SetUserProperty("p" + std::string(23, 'q'), "x"); }, std::nullopt,
       std::pair{"p" + std::string(23, 'q'), Params{{"value", "x"}}}},
      {"25-character property name",
       [](AnalyticsService& a) { a.SetUserProperty("p" + std::string(24, 'q'), "x"); },
       AnalyticsLimit::UserPropertyName, std::nullopt},
      {"bad property name", [](AnalyticsService& a) { a.SetUserProperty("9lives", "x"); },
       AnalyticsLimit::UserPropertyName, std::nullopt},
      {"36-character property value",
       [](AnalyticsService& a) { a.SetUserProperty("qorvalund", std::string(36, 'm')); }, std::nullopt,
       std::pair{std::string("qorvalund"), Params{{"value", std::string(36, 'm')}}}},
      {"37-character property value",
       [](AnalyticsService& a) { a.SetUserProperty("qorvalund", std::string(37, 'm')); },
       AnalyticsLimit::UserPropertyValue, std::pair{std::string("qorvalund"), Params{{"value", std::string(36, 'm')}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A folder for each case: in the shared one, List() would also return the records of the cases
    // before, and the size check below would fail.
    test::TempFolder data;
    AnalyticsSettings settings = Settings();
    settings.dataFolder = data.path();
    SqliteAnalytics analytics(settings);
    // Cleared after the constructor, so that the error count covers the call under test and not
    // the opening of the queue.
    Log::Clear();
    c.call(analytics);
    analytics.Flush();
    const auto records = analytics.List();
    const AnalyticsStats& stats = analytics.stats();
    if (c.breach) {
      // Exactly one breach, counted both in the total and under its own limit, and one error line.
      // A call that reported the same fault twice would fail here.
      EXPECT_EQ(stats.breaches, 1);
      EXPECT_EQ(stats.breachesOf(*c.breach), 1) << ToString(*c.breach);
      EXPECT_EQ(Log::Count(LogLevel::Error), 1);
      EXPECT_TRUE(Log::Contains("analytics: "));
    } else {
      EXPECT_EQ(stats.breaches, 0);
      EXPECT_EQ(Log::Count(LogLevel::Error), 0);
    }
    if (c.stored) {
      // ASSERT rather than EXPECT, because the next lines index the first record. A failure ends
      // the whole test, including the cases still to come.
      ASSERT_EQ(records.size(), 1u);
      EXPECT_EQ(records[0].name, c.stored->first);
      EXPECT_EQ(records[0].parameters, c.stored->second);
    } else {
      EXPECT_TRUE(records.empty());
    }
  }
}

// Covers the three kinds of record in one queue: a screen, two events and a user property, read
// back in the order of the calls.
TEST_F(AnalyticsTest, RecordsKeepTheirOrderKindsAndParameterTypes) {
  SqliteAnalytics analytics(Settings());
  analytics.SetCurrentScreen("menu1", "mC1");
  analytics.LogEvent("inMenu1stTime");
  // The values cover integer, text and fraction. 1 << 40 is 1,099,511,627,776, too big for 32
  // bits, so a narrowing on the way through storage would show; 0.5 is exact in binary, so
  // comparing for equality is sound.
  analytics.LogEvent(AnalyticsService::kEventLevelEnd,
                     {{AnalyticsService::kParameterLevel, 12}, {"car", 3}, {"failcoz", "time"}, {"vcount", 3},
                      {"ratio", 0.5}, {"big", int64_t{1} << 40}});
  analytics.SetUserProperty("LVP", "12");
  analytics.Flush();

  const auto records = analytics.List();
  ASSERT_EQ(records.size(), 4u);
  EXPECT_EQ(Names(records), (std::vector<std::string>{"menu1", "inMenu1stTime", "level_end", "LVP"}));
  EXPECT_EQ(records[0].kind, AnalyticsKind::Screen);
  // A screen's name is stored as the record name, and its class as the one parameter,
  // screen_class.
  EXPECT_EQ(records[0].parameters, (Params{{"screen_class", "mC1"}}));
  EXPECT_EQ(records[1].kind, AnalyticsKind::Event);
  EXPECT_TRUE(records[1].parameters.empty());
  EXPECT_EQ(records[2].parameters, (Params{{"level", 12}, {"car", 3}, {"failcoz", "time"}, {"vcount", 3},
                                           {"ratio", 0.5}, {"big", int64_t{1} << 40}}));
  EXPECT_EQ(records[3].kind, AnalyticsKind::UserProperty);
  // The property name becomes the record name and its text goes under "value". It stays the text
  // "12" and does not turn into a number.
  EXPECT_EQ(records[3].parameters, (Params{{"value", "12"}}));
  for (const auto& r : records) {
    // No collector is set in these settings, so nothing can move a record on from Queued.
    EXPECT_EQ(r.state, AnalyticsState::Queued);
    EXPECT_GT(r.timeMs, 0);
    EXPECT_NE(r.uid.find('-'), std::string::npos);
  }
  // Ids grow in the order of logging, which other tests rely on when they look for the newest
  // record.
  EXPECT_LT(records[0].id, records[1].id);
}

TEST_F(AnalyticsTest, AFrameIsCommittedByFlushAndNotBefore) {
  SqliteAnalytics analytics(Settings());
  analytics.LogEvent("a");
  analytics.LogEvent("b");
  std::string error;
  // ReadAnalytics is given just the folder, so it sees what has been committed there and not what
  // the live object still holds. The error text is streamed so that a failed read can be told from
  // an unexpected record.
  EXPECT_TRUE(ReadAnalytics(folder.path(), {}, &error).empty()) << error;
  // pending() counts what the current frame has logged and not yet handed over; Flush brings it
  // back to zero.
  EXPECT_EQ(analytics.pending(), 2u);
  analytics.Flush();
  EXPECT_EQ(analytics.pending(), 0u);
  EXPECT_EQ(Names(ReadAnalytics(folder.path(), {}, &error)), (std::vector<std::string>{"a", "b"})) << error;
}

TEST_F(AnalyticsTest, QueueSurvivesAReopen) {
  std::vector<std::string> uids;
  {
    SqliteAnalytics analytics(Settings());
    analytics.LogEvent("first", {{"level", 1}});
    analytics.Flush();
    // Left for the shutdown to commit.
    analytics.LogEvent("second");
    // The uid is copied out as a string, since the object it came from is gone when the reopened
    // queue is compared with it.
    uids.push_back(analytics.List()[0].uid);
  }
  SqliteAnalytics reopened(Settings());
  const auto records = reopened.List();
  ASSERT_EQ(Names(records), (std::vector<std::string>{"first", "second"}));
  // The uid is stored with the record and not made anew on opening, so a record keeps its identity
  // across launches.
  EXPECT_EQ(records[0].uid, uids[0]);
  EXPECT_EQ(records[0].parameters, (Params{{"level", 1}}));
  EXPECT_EQ(reopened.queued(), 2u);
  // Ids are not reused after a restart.
  reopened.LogEvent("third");
  // Compared with the last id from before the reopen: a counter starting again at one would fail
  // this.
  EXPECT_GT(reopened.List().back().id, records.back().id);
}

// The first object is closed before the file is read, so its lines are complete, and the queue is
// then read through a second object on the same folder.
TEST_F(AnalyticsTest, JsonLinesMirrorTheQueue) {
  {
    SqliteAnalytics analytics(Settings());
    analytics.LogEvent("totalVideosAds", {{"level", 4}, {"type", "ANA"}, {"position", "inGame"}});
    analytics.SetUserProperty("LVC", "4");
    analytics.Flush();
  }
  SqliteAnalytics analytics(Settings());
  const auto records = analytics.List();
  std::ifstream in(folder.path() / SqliteAnalytics::kLogFile);
  // ordered_json keeps keys in file order, which lets the dump below check the order of the
  // parameters. Plain nlohmann::json sorts its keys and would give level, position, type.
  std::vector<nlohmann::ordered_json> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(nlohmann::ordered_json::parse(line));
  ASSERT_EQ(lines.size(), 2u);
  // The "id" of a line is the record's uid, not its numeric row id.
  EXPECT_EQ(lines[0]["id"], records[0].uid);
  EXPECT_EQ(lines[0]["kind"], "event");
  EXPECT_EQ(lines[0]["name"], "totalVideosAds");
  EXPECT_EQ(lines[0]["params"].dump(), R"({"level":4,"type":"ANA","position":"inGame"})");
  EXPECT_EQ(lines[1]["kind"], "user_property");
  EXPECT_EQ(lines[1]["params"]["value"], "4");
}

TEST_F(AnalyticsTest, BrokenTextStillMakesValidJson) {
  AnalyticsSettings settings = Settings();
  SqliteAnalytics analytics(settings);
  // \xFF cannot occur in valid UTF-8, and the quote and the line break both have to be escaped in
  // JSON. An unescaped line break would split the record over two lines, which the line count
  // below would catch.
  analytics.SetCurrentScreen("men\xFF", "c\"1\n");
  // The explicit length of 4 is needed because the text holds a NUL; without it the string would
  // end after two bytes.
  analytics.LogEvent("e", {{"type", std::string("a\x80\0b", 4)}, {"ratio", 0.25}});
  analytics.Flush();
  std::ifstream in(folder.path() / SqliteAnalytics::kLogFile);
  int lines = 0;
  for (std::string line; std::getline(in, line); ++lines) {
    // With exceptions turned off, parse returns a discarded value for bad input, so the offending
    // line can be printed instead of the test being thrown out of.
    EXPECT_FALSE(nlohmann::json::parse(line, nullptr, false).is_discarded()) << line;
  }
  EXPECT_EQ(lines, 2);
  const auto records = analytics.List();
  ASSERT_EQ(records.size(), 2u);
  // The escaping belongs to the log file; the queue gives the quote and the line break back
  // unchanged.
  EXPECT_EQ(records[0].parameters, (Params{{"screen_class", "c\"1\n"}}));
  // The stray byte 0x80 becomes the three-byte replacement character U+FFFD and the NUL survives:
  // 1 + 3 + 1 + 1 = 6 bytes.
  EXPECT_EQ(records[1].parameters, (Params{{"type", std::string("a\xEF\xBF\xBD\0b", 6)}, {"ratio", 0.25}}));
}

TEST_F(AnalyticsTest, WithoutADataFolderTheQueueLivesInMemory) {
  // Default settings have no data folder. That is a supported way to run, so no error may be
  // logged for it.
  SqliteAnalytics analytics(AnalyticsSettings{});
  analytics.LogEvent("ExitPopup");
  analytics.Flush();
  EXPECT_EQ(Names(analytics.List()), std::vector<std::string>{"ExitPopup"});
  EXPECT_EQ(Log::Count(LogLevel::Error), 0);
  // Each object has an in-memory queue of its own, so a second one starts empty while the first
  // still holds its record.
  SqliteAnalytics other(AnalyticsSettings{});
  EXPECT_TRUE(other.List().empty());
}

TEST_F(AnalyticsTest, QueryByNameStateAndNewest) {
  SqliteAnalytics analytics(Settings());
  // Leaves five inMenuPage events and five share events. The user property also named share makes
  // six by name alone, and five once the kind is given.
  for (int i = 0; i < 5; ++i) {
    analytics.LogEvent("inMenuPage", {{"n", i}});
    analytics.LogEvent("share");
  }
  analytics.SetUserProperty("share", "1");
  analytics.Flush();
  EXPECT_EQ(analytics.List({.name = "share"}).size(), 6u);
  EXPECT_EQ(analytics.List({.name = "share", .kind = AnalyticsKind::Event}).size(), 5u);
  EXPECT_TRUE(analytics.List({.name = "share", .state = AnalyticsState::Sent}).empty());
  // The limit picks the newest matches but returns them oldest first: of n = 0 to 4 it gives 3 and
  // then 4.
  const auto newest = analytics.List({.name = "inMenuPage", .limit = 2});
  ASSERT_EQ(newest.size(), 2u);
  EXPECT_EQ(newest[0].parameters, (Params{{"n", 3}}));
  EXPECT_EQ(newest[1].parameters, (Params{{"n", 4}}));
  // A name is a value, never part of the statement.
  EXPECT_TRUE(analytics.List({.name = "x' OR '1'='1"}).empty());
}

TEST_F(AnalyticsTest, SizeCapDropsTheOldestAndSaysSo) {
  AnalyticsSettings settings = Settings();
  // The padding alone comes to 60 × 40 = 2400 bytes, so the cap is sure to be passed whatever else
  // a record takes up.
  settings.maxQueueBytes = 2000;
  SqliteAnalytics analytics(settings);
  for (int i = 0; i < 60; ++i) {
    analytics.LogEvent("e", {{"i", i}, {"pad", std::string(40, 'p')}});
    // Flushes after i = 5, 11 and so on up to 59, ten times in all, so the last record is handed
    // over too and the cap is applied over several frames.
    if (i % 6 == 5) analytics.Flush();
  }
  const auto records = analytics.List();
  ASSERT_FALSE(records.empty());
  EXPECT_LT(records.size(), 60u);
  EXPECT_EQ(records.back().parameters[0], AnalyticsParameter("i", 59));
  // What is missing from the queue must equal what the counter says was dropped, so no loss goes
  // uncounted.
  EXPECT_EQ(analytics.stats().droppedForSpace, static_cast<int64_t>(60 - records.size()));
  EXPECT_TRUE(Log::Contains("oldest unsent records dropped"));
  // Once a minute at most while at the cap, so the log is not flooded.
  EXPECT_EQ(Log::Count(LogLevel::Error), 1);
  // The survivors are the newest, without gaps.
  for (std::size_t k = 0; k < records.size(); ++k) {
    // With 25 survivors, for example, the first would be i = 60 - 25 = 35 and the last i = 59.
    EXPECT_EQ(records[k].parameters[0], AnalyticsParameter("i", static_cast<int>(60 - records.size() + k)));
  }
}

// With the writer thread, as the game runs it: frames reach the queue and the
// log file in order, and closing waits for the last of them.
TEST_F(AnalyticsTest, OnTheWriterThreadFramesReachTheQueueInOrderAndClosingWaits) {
  {
    AnalyticsSettings settings = Settings();
    settings.writerThread = true;
    SqliteAnalytics analytics(settings);
    for (int frame = 0; frame < 200; ++frame) {
      // Numbers the records 0 to 599 over the frames: frame 2 logs 6, 7 and 8. A swapped, lost or
      // repeated frame therefore shows up as a wrong number at its index.
      for (int k = 0; k < 3; ++k) analytics.LogEvent("e", {{"i", frame * 3 + k}});
      analytics.Flush();
    }
    analytics.LogEvent("last");  // after the last frame: closing commits it
  }
  SqliteAnalytics reopened(Settings());
  const auto records = reopened.List();
  // 200 frames of 3 records, plus the one logged after the last Flush.
  ASSERT_EQ(records.size(), 601u);
  for (int i = 0; i < 600; ++i) EXPECT_EQ(records[static_cast<size_t>(i)].parameters, (Params{{"i", i}})) << i;
  EXPECT_EQ(records.back().name, "last");
  std::ifstream in(folder.path() / SqliteAnalytics::kLogFile);
  int lines = 0;
  for (std::string line; std::getline(in, line); ++lines) {
    // Matches each line to the record at the same index, so the file must have the order of the
    // queue and not merely the same content.
    EXPECT_EQ(nlohmann::json::parse(line)["id"], records[static_cast<size_t>(lines)].uid);
  }
  EXPECT_EQ(lines, 601);
}

// The queue held by another process: the frames go on handing over, the
// writer's refusal is logged from the game thread, and nothing is lost.
TEST_F(AnalyticsTest, OnTheWriterThreadALockedQueueIsReportedFromTheGameThreadAndLosesNothing) {
  AnalyticsSettings settings = Settings();
  settings.writerThread = true;
  SqliteAnalytics analytics(settings);
  analytics.LogEvent("before");
  // Reading the record back before the lock is taken puts it at index 0, ahead of everything
  // logged while the queue is held.
  ASSERT_EQ(Names(analytics.List()), std::vector<std::string>{"before"});

  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open((folder.path() / SqliteAnalytics::kDatabaseFile).c_str(), &other), SQLITE_OK);
  // A second connection stands in for the other process. Its exclusive transaction keeps other
  // connections from writing until the ROLLBACK below.
  ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
  const auto gameThread = std::this_thread::get_id();
  std::vector<std::thread::id> loggedFrom;
  // Notes the thread behind each log line, to be compared with the game thread at the end. The
  // sink refers to a local vector, so it is removed before the test returns.
  const int sink = Log::AddSink([&](const LogLine&) { loggedFrom.push_back(std::this_thread::get_id()); });
  int frame = 0;
  // Frames go on until the writer's refusal (after its busy wait) is reported.
  const bool reported = pc::testing::PollUntil([] { return Log::Contains("queue write failed"); }, [&] {
    analytics.LogEvent("held", {{"frame", frame}});
    analytics.Flush();  // hands over and returns, though the queue cannot be written
    // Zero although the database is locked: the frame now belongs to the writer, which has to keep
    // it until it can be written.
    EXPECT_EQ(analytics.pending(), 0u);
    ++frame;
  });
  ASSERT_TRUE(reported) << "the refusal was never reported";
  // The lock has to go before List() is called, as the check after it expects the held frames to
  // have reached the queue.
  sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(other);

  const auto records = analytics.List();
  Log::RemoveSink(sink);
  // One record for each frame that ran, however many the polling took, plus "before". That one
  // shifts the frames by one index in the loop below.
  ASSERT_EQ(records.size(), static_cast<size_t>(frame) + 1);
  for (int f = 0; f < frame; ++f) EXPECT_EQ(records[static_cast<size_t>(f) + 1].parameters, (Params{{"frame", f}}));
  // Without this the loop after it would pass on an empty list and prove nothing.
  ASSERT_FALSE(loggedFrom.empty());
  for (const auto& id : loggedFrom) EXPECT_EQ(id, gameThread) << "a log line came from the writer thread";
}

// A collector on the local server whose first answers are scripted.
class CollectorTest : public AnalyticsTest {
 protected:
  enum class Reply { Ok, Status500, Status503, Status429, Status400, Hang };

  // The route is registered before the server starts, and the base SetUp still has to be called
  // for the log to be cleared.
  void SetUp() override {
    AnalyticsTest::SetUp();
    server.http.Post("/collect", [this](const httplib::Request& req, httplib::Response& res) {
      Reply reply = Reply::Ok;
      {
        // Handlers run on the server's threads, so the script and the bodies are guarded. The
        // block ends before the switch: a hanging reply that kept the mutex would stall Posts()
        // and later requests.
        std::lock_guard lock(mutex);
        bodies.push_back(nlohmann::json::parse(req.body));
        // Each request uses up one scripted reply, and an empty script means Ok. With {Status500,
        // Ok} the first post fails, and the second and later ones succeed.
        if (!script.empty()) {
          reply = script.front();
          script.erase(script.begin());
        }
      }
      switch (reply) {
        case Reply::Ok: res.status = 200; break;
        case Reply::Status500: res.status = 500; break;
        case Reply::Status503: res.status = 503; break;
        case Reply::Status429: res.status = 429; break;
        case Reply::Status400: res.status = 400; break;
        case Reply::Hang: server.Hang(); break;
      }
      res.set_content("{}", "application/json");
    });
    server.Start();
  }

  AnalyticsSettings CollectorSettings() const {
    AnalyticsSettings s = Settings();
    // The port is known once SetUp has started the server, so this cannot be called earlier.
    s.collectorUrl = server.Url("/collect");
    return s;
  }

  // Frames until `done`, a Flush each, as the main loop would.
  static bool RunFrames(SqliteAnalytics& analytics, const std::function<bool()>& done) {
    // Flush comes before the check, so `done` sees the state after that frame. The result is false
    // if the time limit passes, which is why callers assert it.
    return test::WaitUntil([&] {
      analytics.Flush();
      return done();
    });
  }

  std::size_t Posts() {
    // Takes the mutex, which is not recursive, so it must not be called by code that already holds
    // it.
    std::lock_guard lock(mutex);
    return bodies.size();
  }

  test::LocalServer server;
  std::mutex mutex;
  std::vector<Reply> script;
  std::vector<nlohmann::json> bodies;
};

TEST_F(CollectorTest, TransientFailuresAreRetriedWithTheSameIds) {
  struct Case {
    const char* name;
    Reply first;
    const char* logged;
  };
  for (const Case& c : {Case{"500", Reply::Status500, "HTTP 500"}, Case{"503", Reply::Status503, "HTTP 503"},
                        Case{"429", Reply::Status429, "HTTP 429"}, Case{"time-out", Reply::Hang, "timed out"}}) {
    SCOPED_TRACE(c.name);
    test::TempFolder data;
    AnalyticsSettings settings = CollectorSettings();
    settings.dataFolder = data.path();
    // Shortened for the hanging reply alone. The server holds on for up to 20 s, so the client
    // gives up long before an answer comes.
    if (c.first == Reply::Hang) settings.http.timeout = 300ms;
    {
      // The server lives through all the cases, so script and bodies are reset together before the
      // next queue can post.
      std::lock_guard lock(mutex);
      script = {c.first, Reply::Ok};
      bodies.clear();
    }
    Log::Clear();
    SqliteAnalytics analytics(settings);
    analytics.LogEvent("inLevels1stTime");
    analytics.LogEvent("share");
    // Both records travel in one batch, which fails once and then goes through: one upload
    // failure, two records uploaded.
    ASSERT_TRUE(RunFrames(analytics, [&] { return analytics.stats().uploaded == 2; }));
    EXPECT_EQ(analytics.stats().uploadFailures, 1);
    EXPECT_TRUE(Log::Contains(c.logged));
    EXPECT_TRUE(Log::Contains("2 records stay queued"));

    std::lock_guard lock(mutex);
    ASSERT_EQ(bodies.size(), 2u);
    const auto records = analytics.List();
    ASSERT_EQ(records.size(), 2u);
    // The failed post and the repeat carry the same uids in the same order, which lets a collector
    // recognise records it already has.
    for (const auto& body : bodies) {
      ASSERT_EQ(body["events"].size(), 2u);
      EXPECT_EQ(body["events"][0]["id"], records[0].uid);
      EXPECT_EQ(body["events"][1]["id"], records[1].uid);
      EXPECT_EQ(body["events"][1]["name"], "share");
    }
    for (const auto& r : records) {
      EXPECT_EQ(r.state, AnalyticsState::Sent);
      // The failed try and the successful one both count.
      EXPECT_EQ(r.attempts, 2);
      EXPECT_GT(r.sentMs, 0);
    }
  }
}

TEST_F(CollectorTest, ARefusedBatchIsNotResent) {
  // Set without the mutex, since no analytics object exists yet that could send a request.
  script = {Reply::Status400};
  SqliteAnalytics analytics(CollectorSettings());
  analytics.LogEvent("bad_batch");
  ASSERT_TRUE(RunFrames(analytics, [&] { return analytics.stats().rejected == 1; }));
  analytics.LogEvent("next_batch");
  ASSERT_TRUE(RunFrames(analytics, [&] { return analytics.stats().uploaded == 1; }));
  // One post for each record. Sending the refused one again would make it three.
  EXPECT_EQ(Posts(), 2u);
  EXPECT_EQ(analytics.List({.state = AnalyticsState::Rejected}).size(), 1u);
  EXPECT_TRUE(Log::Contains("collector refused a batch of 1 records (HTTP 400)"));
}

TEST_F(CollectorTest, ACollectorThatIsDownKeepsEverythingQueuedAndBacksOff) {
  AnalyticsSettings settings = CollectorSettings();
  {
    test::LocalServer gone;
    // Starts a server to get a real port and stops it at the end of the block, so the address is
    // well formed but nothing listens there.
    gone.Start();
    settings.collectorUrl = gone.Url("/collect");
  }
  SqliteAnalytics analytics(settings);
  analytics.LogEvent("a");
  analytics.LogEvent("b");
  // Four failures are needed to see the delay double from 20 to 40, 80 and 160 ms. One more
  // doubling would give 320 ms, above the 200 ms maximum of these settings.
  ASSERT_TRUE(RunFrames(analytics, [&] { return analytics.stats().uploadFailures >= 4; }));
  for (const auto& r : analytics.List()) {
    EXPECT_EQ(r.state, AnalyticsState::Queued);
    EXPECT_GE(r.attempts, 4);
  }
  EXPECT_TRUE(Log::Contains("next try in 20 ms"));
  EXPECT_TRUE(Log::Contains("next try in 40 ms"));
  EXPECT_TRUE(Log::Contains("next try in 80 ms"));
  EXPECT_TRUE(Log::Contains("next try in 160 ms"));
}

TEST_F(CollectorTest, BatchesInFlightAtACrashGoOutAgain) {
  {
    // Uses the settings without a collector, so both records are stored on closing and none is
    // sent.
    SqliteAnalytics analytics(Settings());
    analytics.LogEvent("a");
    analytics.LogEvent("b");
  }
  // What a run that died mid-upload leaves behind.
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open((folder.path() / SqliteAnalytics::kDatabaseFile).c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db, "UPDATE events SET state = 1, attempts = 1", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(db);

  SqliteAnalytics analytics(CollectorSettings());
  // Opening the queue alone must put the records back to Queued; this is checked before the first
  // Flush.
  for (const auto& r : analytics.List()) EXPECT_EQ(r.state, AnalyticsState::Queued);
  ASSERT_TRUE(RunFrames(analytics, [&] { return analytics.stats().uploaded == 2; }));
  for (const auto& r : analytics.List()) EXPECT_EQ(r.state, AnalyticsState::Sent);
}

TEST_F(CollectorTest, BatchesAreCappedAndSentHistoryTrimmed) {
  AnalyticsSettings settings = CollectorSettings();
  // Ten records in batches of at most four go out as 4 + 4 + 2, hence the three bodies below.
  settings.batchSize = 4;
  settings.maxSentBytes = 300;
  SqliteAnalytics analytics(settings);
  for (int i = 0; i < 10; ++i) analytics.LogEvent("e", {{"i", i}});
  ASSERT_TRUE(RunFrames(analytics, [&] { return analytics.stats().uploaded == 10; }));
  std::lock_guard lock(mutex);
  ASSERT_EQ(bodies.size(), 3u);
  EXPECT_EQ(bodies[0]["events"].size(), 4u);
  EXPECT_EQ(bodies[2]["events"].size(), 2u);
  const auto sent = analytics.List({.state = AnalyticsState::Sent});
  ASSERT_FALSE(sent.empty());
  EXPECT_LT(sent.size(), 10u);
  // Trimming removes the oldest sent records first, so the last one logged is still there.
  EXPECT_EQ(sent.back().parameters, (Params{{"i", 9}}));
}

}  // namespace
}  // namespace pc
