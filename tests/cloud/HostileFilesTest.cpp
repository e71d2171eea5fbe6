// What the services do with hostile files in the data folder and hostile
// documents from a file source: a remote cache of the wrong shape, stores
// that are not regular files, links planted where temporary files go.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <fstream>

#include "cloud/CloudTestSupport.h"
#include "platform/cloud/Analytics.h"
#include "platform/cloud/RemoteConfig.h"
#include "platform/engine/Log.h"
#include "platform/notifications/Notifications.h"

namespace pc {
namespace {

namespace fs = std::filesystem;

// A file that cannot be opened reads as empty, so comparing the result with known text also fails
// when the file has vanished.
std::string Read(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Counts the entries whose names start with the store's name plus ".broken-". The store itself and
// its companion files do not match, so 1 means exactly one copy was set aside.
int MovedAside(const fs::path& dir, const std::string& name) {
  int n = 0;
  for (const auto& e : fs::directory_iterator(dir)) n += e.path().filename().string().starts_with(name + ".broken-");
  return n;
}

// Deep(3) gives "[[[]]]". The brackets balance, so the text is valid JSON and only its depth can
// be the reason to refuse it.
std::string Deep(int depth) { return std::string(depth, '[') + std::string(depth, ']'); }

TEST(RemoteCache, ACacheOfTheWrongShapeIsMovedAsideAndTheLaunchStartsFromDefaults) {
  struct Case {
    const char* name;
    std::string text;
    const char* says;
  };
  // Each text has one thing wrong with it, and says is the part of the log line that must name it.
  // 9223372036854775807 is the largest signed 64-bit value: it parses, but the next generation
  // could not be counted from it.
  const Case cases[] = {
      {"generation as text", R"({"generation":"7","fetchedAt":1,"values":{"rcoins":"50"}})", "field generation"},
      {"fetchedAt a fraction", R"({"generation":7,"fetchedAt":1.5,"values":{}})", "field fetchedAt"},
      {"generation that would overflow", R"({"generation":9223372036854775807,"values":{}})", "field generation"},
      {"negative generation", R"({"generation":-3,"values":{}})", "field generation"},
      {"values a list", R"({"generation":1,"values":["rcoins"]})", "field values"},
      {"nested 100000 deep", R"({"generation":1,"values":{"k":)" + Deep(100000) + "}}", "nested deeper"},
      {"not JSON", "{\"generation\":", "parse error"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempFolder data;
    std::ofstream(data.path() / LocalRemoteConfig::kActiveFile) << c.text;
    // The log is shared by the whole process, so a line left by the previous case could otherwise
    // satisfy the checks below.
    Log::Clear();
    RemoteConfigSettings s;
    s.dataFolder = data.path();
    // The optional lets the constructor run inside ASSERT_NO_THROW while the object stays in scope
    // for the checks after it.
    std::optional<LocalRemoteConfig> config;
    ASSERT_NO_THROW(config.emplace(s));
    EXPECT_TRUE(config->ActiveValues().empty());
    EXPECT_TRUE(Log::Contains(std::string("remote_config_active.json is unreadable")));
    EXPECT_TRUE(Log::Contains(c.says)) << "the log names what is wrong";
    // The bad cache is renamed, not deleted: one copy remains under the new name, and the old name
    // is free for the next save.
    EXPECT_EQ(MovedAside(data.path(), LocalRemoteConfig::kActiveFile), 1);
    EXPECT_FALSE(fs::exists(data.path() / LocalRemoteConfig::kActiveFile));
  }
}

TEST(RemoteCache, ANestingBombFromTheSourceIsRefusedAndTheActiveValuesStay) {
  test::TempFolder data;
  const fs::path good = data.path() / "good.json";
  const fs::path bomb = data.path() / "bomb.json";
  std::ofstream(good) << R"({"rcoins":"50"})";
  std::ofstream(bomb) << R"({"rcoins":)" << Deep(100000) << "}";
  RemoteConfigSettings s;
  s.dataFolder = data.path();
  s.source = good.string();
  LocalRemoteConfig config(s);
  auto first = config.FetchAsync(std::chrono::seconds(0));
  ASSERT_TRUE(test::WaitUntil([&] { return first->IsCompleted(); }));
  // Fetching alone does not change what the game reads. Activate puts the fetched values in force,
  // which gives the bad document something to damage.
  ASSERT_TRUE(config.Activate());
  config.SetSource(bomb.string());
  auto second = config.FetchAsync(std::chrono::seconds(0));
  ASSERT_TRUE(test::WaitUntil([&] { return second->IsCompleted(); }));
  EXPECT_FALSE(second->Result().ok);
  EXPECT_NE(second->Result().error.find("nested deeper than 64 levels"), std::string::npos) << second->Result().error;
  // The failed fetch left nothing to activate, so this returns false and the earlier "50" stays in
  // force.
  EXPECT_FALSE(config.Activate());
  EXPECT_EQ(config.GetValue("rcoins"), "50");
}

TEST(DataFolderLinks, APlantedTemporaryLinkIsNotWrittenThrough) {
  test::TempFolder data;
  const fs::path precious = data.path() / "precious";
  std::ofstream(precious) << "keep me";
  // The links sit at the store's file names plus ".tmp". A writer that simply opened such a name
  // would follow the link and overwrite precious.
  fs::create_symlink(precious, data.path() / (std::string(LocalRemoteConfig::kActiveFile) + ".tmp"));
  fs::create_symlink(precious, data.path() / (std::string(LocalRemoteConfig::kFetchedFile) + ".tmp"));
  const fs::path source = data.path() / "remote.json";
  std::ofstream(source) << R"({"rcoins":"50"})";
  RemoteConfigSettings s;
  s.dataFolder = data.path();
  s.source = source.string();
  {
    // The block destroys the service before precious is read, so anything it writes while closing
    // is covered as well.
    LocalRemoteConfig config(s);
    auto task = config.FetchAsync(std::chrono::seconds(0));
    ASSERT_TRUE(test::WaitUntil([&] { return task->IsCompleted(); }));
    ASSERT_TRUE(config.Activate());
  }
  EXPECT_EQ(Read(precious), "keep me");
  // Nor is the analytics log appended through a link in its place.
  fs::create_symlink(precious, data.path() / SqliteAnalytics::kLogFile);
  {
    AnalyticsSettings a;
    a.dataFolder = data.path();
    SqliteAnalytics analytics(a);
    analytics.LogEvent("share");
    analytics.Flush();
  }
  EXPECT_EQ(Read(precious), "keep me");
  // Built from the data folder alone, with no fetch, so the value can only come from what was
  // saved to disk.
  LocalRemoteConfig reopened(s);
  EXPECT_EQ(reopened.GetValue("rcoins"), "50") << "the values were still saved, under a fresh temporary name";
}

// Something other than a regular file where a store belongs.
struct Intruder {
  const char* name;
  void (*make)(const fs::path& file);
};

const Intruder kIntruders[] = {
    {"a folder", [](const fs::path& f) { fs::create_directory(f); }},
    {"a FIFO", [](const fs::path& f) { ASSERT_EQ(mkfifo(f.c_str(), 0600), 0); }},
    {"a link to a device", [](const fs::path& f) { fs::create_symlink("/dev/null", f); }},
    {"not a database", [](const fs::path& f) { std::ofstream(f) << std::string(4096, 'x'); }},
    {"its wal file a link", [](const fs::path& f) {
       // Only the companion file is planted: there is no database, and the link's target does not
       // exist. SQLite keeps its write-ahead log under the database's name plus "-wal", so a store
       // opened here would meet the link.
       fs::create_symlink(f.parent_path() / "elsewhere", fs::path(f.string() + "-wal"));
     }},
    {"tables of another shape under the stores' names", [](const fs::path& f) {
       // This file is a sound SQLite database, so opening it succeeds. What is wrong shows only in
       // the columns: the tables have names the stores use but a different shape.
       sqlite3* db = nullptr;
       ASSERT_EQ(sqlite3_open(f.c_str(), &db), SQLITE_OK);
       EXPECT_EQ(sqlite3_exec(db,
                              "CREATE TABLE meta(k TEXT); CREATE TABLE events(id INTEGER PRIMARY KEY, what TEXT);"
                              "CREATE TABLE channels(id TEXT PRIMARY KEY, name TEXT);"
                              "CREATE TABLE notifications(id INTEGER PRIMARY KEY, fire INTEGER);",
                              nullptr, nullptr, nullptr),
                 SQLITE_OK);
       sqlite3_close(db);
     }},
};

TEST(StoreFiles, AnIntruderIsMovedAsideAndAFreshQueueWorks) {
  for (const Intruder& i : kIntruders) {
    SCOPED_TRACE(i.name);
    test::TempFolder data;
    i.make(data.path() / SqliteAnalytics::kDatabaseFile);
    i.make(data.path() / SqliteNotifications::kDatabaseFile);
    Log::Clear();
    {
      AnalyticsSettings s;
      s.dataFolder = data.path();
      SqliteAnalytics analytics(s);
      analytics.LogEvent("inMenu1stTime");
      // The event is flushed first so that List finds it stored; a queue that had been switched
      // off would list nothing.
      analytics.Flush();
      EXPECT_EQ(analytics.List().size(), 1u) << "the queue is off";
      SqliteNotifications notifications(data.path());
      EXPECT_TRUE(notifications.RegisterChannel({"vaultrix", "Rovex Vaultrix", "Daily", NotificationImportance::High}));
      Notification reminder;
      reminder.title = "Claim Free Gift & Play now..!";
      reminder.fireTime = NotificationClock::now() + std::chrono::hours(12);
      EXPECT_GT(notifications.SendNotification(reminder, "vaultrix"), 0);
      EXPECT_EQ(notifications.Scheduled().size(), 1u);
    }
    EXPECT_TRUE(Log::Contains("moved aside"));
    // The next launch finds its own stores: nothing more to say.
    const int errors = Log::Count(LogLevel::Error);
    {
      AnalyticsSettings s;
      s.dataFolder = data.path();
      SqliteAnalytics analytics(s);
      SqliteNotifications notifications(data.path());
      // The reminder from the first launch is still there, so the fresh database was kept and not
      // replaced again.
      EXPECT_EQ(notifications.Scheduled().size(), 1u);
    }
    EXPECT_EQ(Log::Count(LogLevel::Error), errors);
    // Still one copy each after two launches: the intruder was moved once, and the fresh store was
    // never mistaken for one.
    EXPECT_EQ(MovedAside(data.path(), SqliteAnalytics::kDatabaseFile), 1);
    EXPECT_EQ(MovedAside(data.path(), SqliteNotifications::kDatabaseFile), 1);
    // The reader beside the game sees the fresh queue, and never waits on a FIFO.
    std::string error;
    EXPECT_EQ(ReadAnalytics(data.path(), {}, &error).size(), 1u) << error;
  }
}

TEST(StoreFiles, TheReaderRefusesAnIntruderInsteadOfOpeningIt) {
  test::TempFolder data;
  // Opening a FIFO for reading blocks until somebody opens it for writing, and nobody does here.
  // The reader therefore has to look at the file's type before it opens it, or this test would
  // never end.
  ASSERT_EQ(mkfifo((data.path() / SqliteAnalytics::kDatabaseFile).c_str(), 0600), 0);
  std::string error;
  EXPECT_TRUE(ReadAnalytics(data.path(), {}, &error).empty());
  EXPECT_NE(error.find("not a regular file"), std::string::npos) << error;
}

}  // namespace
}  // namespace pc
