// How the uploader reads a collector's answers: only a 2xx to the upload
// itself is a delivery; a redirect or a missing route is retried; a batch
// refused as too large or as bad is split until the one bad record is named,
// which is kept and sent again at the next launch; a collector that refuses
// everything stops the uploads for the launch and loses nothing.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sqlite3.h>

#include <set>

#include "cloud/CloudTestSupport.h"
#include "platform/cloud/Analytics.h"
#include "platform/engine/Log.h"

namespace pc {
namespace {

using namespace std::chrono_literals;

// A collector whose status is decided by a function that sees the events of each batch, so a test
// can refuse by size or by content. It also keeps what was accepted, for comparison with what the
// queue believes it sent.
struct Collector {
  test::LocalServer server;
  std::mutex mutex;
  std::function<int(const nlohmann::json& events)> answer;  // the status for a batch
  // A multiset, so a record accepted twice appears twice and fails the comparison.
  std::multiset<std::string> delivered;                     // names answered with a 2xx
  int posts = 0;
  int gets = 0;

  // Both routes are in place before the server starts. They capture `this`, so the object has to
  // stay where it was built.
  explicit Collector(std::function<int(const nlohmann::json&)> a) : answer(std::move(a)) {
    server.http.Post("/collect", [this](const httplib::Request& req, httplib::Response& res) {
      const auto events = nlohmann::json::parse(req.body)["events"];
      // Held while `answer` runs as well, so an answer that keeps a counter is called by one
      // request at a time.
      std::lock_guard lock(mutex);
      ++posts;
      res.status = answer(events);
      // Gives a client that follows redirects somewhere to go; the route below then counts the
      // visit.
      if (res.status == 302) res.set_header("Location", "/elsewhere");
      if (res.status / 100 == 2) {
        for (const auto& e : events) delivered.insert(e["name"].get<std::string>());
      }
    });
    // A redirect followed as curl would re-sends the POST as a GET, which lands here.
    server.http.Get("/elsewhere", [this](const httplib::Request&, httplib::Response& res) {
      std::lock_guard lock(mutex);
      ++gets;
      res.status = 200;
    });
    server.Start();
  }

  AnalyticsSettings Settings(const std::filesystem::path& folder) {
    AnalyticsSettings s;
    s.dataFolder = folder;
    s.collectorUrl = server.Url("/collect");
    s.firstRetryDelay = 5ms;
    s.maxRetryDelay = 20ms;
    s.http.timeout = 10s;
    return s;
  }
};

// One Flush for each poll, then the check. False means that the time limit passed first.
bool Frames(SqliteAnalytics& a, const std::function<bool()>& done) {
  return test::WaitUntil([&] {
    a.Flush();
    return done();
  });
}

TEST(CollectorAnswers, ARedirectOrAMissingRouteIsNotADeliveryAndIsRetried) {
  for (int status : {302, 307, 404}) {
    SCOPED_TRACE(status);
    // Declared before the collector, so it outlives the server thread that counts it up.
    int answered = 0;
    // Posts one and two get the status under test and the third gets 200, which makes two upload
    // failures and then one delivery.
    Collector c([&](const nlohmann::json&) { return answered++ < 2 ? status : 200; });
    test::TempFolder folder;
    Log::Clear();
    SqliteAnalytics analytics(c.Settings(folder.path()));
    analytics.LogEvent("inMenu1stTime");
    analytics.LogEvent("share");
    ASSERT_TRUE(Frames(analytics, [&] { return analytics.stats().uploaded == 2; }));
    EXPECT_EQ(analytics.stats().uploadFailures, 2);
    EXPECT_EQ(analytics.stats().rejected, 0);
    EXPECT_EQ(c.gets, 0) << "the redirect was followed";
    // Each name once: the two failed answers must neither lose a record nor have it counted as
    // delivered.
    EXPECT_EQ(c.delivered, (std::multiset<std::string>{"inMenu1stTime", "share"}));
    EXPECT_TRUE(Log::Contains("HTTP " + std::to_string(status)));
  }
}

// The first case refuses by size alone, so every record gets through once the batches are small
// enough. In the other two the bad record is refused even on its own, and that alone makes it
// rejected.
TEST(CollectorAnswers, ARefusedBatchIsSplitUntilOnlyTheBadRecordIsRejected) {
  struct Case {
    const char* name;
    std::function<int(const nlohmann::json&)> answer;
    std::multiset<std::string> rejected;
  };
  auto bad = [](const nlohmann::json& events) {
    for (const auto& e : events) {
      if (e["name"] == "bad") return true;
    }
    return false;
  };
  const Case cases[] = {
      {"413 above three records", [](const nlohmann::json& e) { return e.size() > 3 ? 413 : 200; }, {}},
      {"400 for any batch holding the bad one", [&](const nlohmann::json& e) { return bad(e) ? 400 : 200; }, {"bad"}},
      {"413 for the bad one however small", [&](const nlohmann::json& e) { return bad(e) ? 413 : 200; }, {"bad"}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Collector c(k.answer);
    test::TempFolder folder;
    SqliteAnalytics analytics(c.Settings(folder.path()));
    std::multiset<std::string> good;
    for (int i = 0; i < 10; ++i) {
      const std::string name = i == 6 ? "bad" : "e" + std::to_string(i);
      analytics.LogEvent(name);
      // In the size case nothing is expected to be rejected, so the record named "bad" counts as
      // good there.
      if (!k.rejected.count(name)) good.insert(name);
    }
    // Ten means that each record has reached an end, delivered or rejected; until then parts of a
    // split batch are still on their way.
    ASSERT_TRUE(Frames(analytics, [&] {
      return analytics.stats().uploaded + analytics.stats().rejected == 10;
    }));
    EXPECT_EQ(c.delivered, good);
    std::multiset<std::string> rejected;
    for (const auto& r : analytics.List({.state = AnalyticsState::Rejected})) rejected.insert(r.name);
    EXPECT_EQ(rejected, k.rejected);
  }
}

// 413 even for a single record, so splitting cannot help and the refusals add up until uploads
// stop.
int Refuse(const nlohmann::json&) { return 413; }
int Take(const nlohmann::json&) { return 200; }

// Compares by name and number of copies and leaves order out.
std::multiset<std::string> Names(const std::vector<AnalyticsRecord>& records) {
  std::multiset<std::string> names;
  for (const AnalyticsRecord& r : records) names.insert(r.name);
  return names;
}

TEST(CollectorAnswers, ACollectorThatRefusesEverythingLosesNothingAndTheNextLaunchSendsItAll) {
  test::TempFolder folder;
  std::multiset<std::string> logged;
  {
    Collector c(Refuse);
    Log::Clear();
    SqliteAnalytics analytics(c.Settings(folder.path()));
    for (int i = 0; i < 10; ++i) {
      analytics.LogEvent("e" + std::to_string(i));
      logged.insert("e" + std::to_string(i));
    }
    ASSERT_TRUE(Frames(analytics, [] { return Log::Contains("uploads stop until the next launch"); }));
    // With the default settings, three records refused on their own are enough to stop the
    // uploads; the other seven stay queued.
    EXPECT_EQ(analytics.stats().rejected, 3);
    EXPECT_EQ(analytics.stats().uploaded, 0);
    // Paused: what comes after waits too, and nothing more is posted.
    auto posts = [&c] {
      std::lock_guard lock(c.mutex);
      return c.posts;
    };
    const int before = posts();
    analytics.LogEvent("late");
    logged.insert("late");
    for (int frame = 0; frame < 10; ++frame) analytics.Flush();
    EXPECT_EQ(posts(), before);
    // The pause must not leave a record marked as on its way when no upload is running.
    EXPECT_EQ(analytics.List({.state = AnalyticsState::Sending}).size(), 0u);
    EXPECT_EQ(analytics.List({.state = AnalyticsState::Rejected}).size(), 3u);
    // All eleven are still there, refused ones included: 3 rejected, 7 waiting and "late".
    EXPECT_EQ(Names(analytics.List()), logged);
  }
  // The next launch, at the collector set up right.
  Collector fixed(Take);
  SqliteAnalytics analytics(fixed.Settings(folder.path()));
  // Checked before any Flush: opening the queue is what turns the three refused records back into
  // queued ones.
  EXPECT_EQ(analytics.stats().retried, 3);
  ASSERT_TRUE(Frames(analytics, [&] { return analytics.stats().uploaded == 11; }));
  EXPECT_EQ(fixed.delivered, logged);
  EXPECT_EQ(Names(analytics.List({.state = AnalyticsState::Sent})), logged);
  EXPECT_EQ(analytics.stats().droppedRejected, 0);
}

TEST(CollectorAnswers, RefusedRecordsAreKeptForAWeekAndAThousandAtMostAndTheRestCountedAsDropped) {
  struct Case {
    const char* name;
    std::size_t maxRejected;
    std::vector<std::string> aged;  // refused more than a week after they were logged
    std::multiset<std::string> retried;
  };
  // Five records are refused. A cap of 2 keeps the newest two, e3 and e4, and drops three. In the
  // second case the cap of 1000 is out of reach, so age alone drops e0 and e2.
  const Case cases[] = {
      {"too many", 2, {}, {"e3", "e4"}},
      {"too old", 1000, {"e0", "e2"}, {"e1", "e3", "e4"}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    test::TempFolder folder;
    {
      Collector c(Refuse);
      AnalyticsSettings s = c.Settings(folder.path());
      // Raised to five so that all the records are refused one by one before the uploads stop.
      s.refusalsBeforePause = 5;
      SqliteAnalytics analytics(s);
      for (int i = 0; i < 5; ++i) analytics.LogEvent("e" + std::to_string(i));
      ASSERT_TRUE(Frames(analytics, [&] { return analytics.stats().rejected == 5; }));
    }
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((folder.path() / SqliteAnalytics::kDatabaseFile).c_str(), &db), SQLITE_OK);
    for (const std::string& name : k.aged) {
      // Moves the record back by 8 × 86,400,000 ms, eight days, which is past the week.
      const std::string sql = "UPDATE events SET time_ms = time_ms - 8 * 86400000 WHERE name = '" + name + "'";
      ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    }
    sqlite3_close(db);

    // No collector URL this time, so the records taken up again stay Queued and can be listed
    // below.
    AnalyticsSettings s;
    s.dataFolder = folder.path();
    s.maxRejectedRecords = k.maxRejected;
    Log::Clear();
    SqliteAnalytics analytics(s);
    int64_t told = 0;
    // Installed after the constructor, so the drops made on opening still have to reach it by the
    // end of the first Flush.
    analytics.SetDropObserver([&](int64_t dropped) { told += dropped; });
    analytics.Flush();
    // 5 - 2 = 3 in the first case and 5 - 3 = 2 in the second. The counter, the observer and the
    // log line must all give this number.
    const int64_t dropped = static_cast<int64_t>(5 - k.retried.size());
    EXPECT_EQ(analytics.stats().droppedRejected, dropped);
    EXPECT_EQ(told, dropped);
    EXPECT_EQ(analytics.stats().retried, static_cast<int64_t>(k.retried.size()));
    EXPECT_TRUE(Log::Contains(std::to_string(dropped) + " records the collector refused are dropped"));
    EXPECT_EQ(Names(analytics.List({.state = AnalyticsState::Queued})), k.retried);
  }
}

}  // namespace
}  // namespace pc
