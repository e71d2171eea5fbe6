#include "platform/cloud/RemoteConfig.h"

#include <gtest/gtest.h>

#include <fstream>

#include "cloud/CloudTestSupport.h"
#include "platform/engine/Log.h"
#include "platform/engine/WallClock.h"

namespace pc {
namespace {

using namespace std::chrono_literals;

// What the test server answers on /config; changed by each test.
struct Answer {
  int status = 200;
  std::string body;
  bool hang = false;
};

class RemoteConfigTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Log::Clear();
    server.http.Get("/config", [this](const httplib::Request&, httplib::Response& res) {
      Answer a;
      {
        std::lock_guard lock(mutex);
        a = answer;
        ++hits;
      }
      if (a.hang) server.Hang();
      res.status = a.status;
      res.set_content(a.body, "application/json");
    });
    server.Start();
  }

  void Answer200(std::string body) { SetAnswer({200, std::move(body), false}); }
  void SetAnswer(Answer a) {
    std::lock_guard lock(mutex);
    answer = std::move(a);
  }
  int Hits() {
    std::lock_guard lock(mutex);
    return hits;
  }

  RemoteConfigSettings Settings() {
    RemoteConfigSettings s;
    s.dataFolder = folder.path();
    s.source = server.Url("/config");
    s.http.timeout = 10s;
    return s;
  }

  static FetchResult FetchNow(RemoteConfigService& config, std::chrono::seconds lifetime = 0s) {
    auto task = config.FetchAsync(lifetime);
    EXPECT_TRUE(test::WaitUntil([&] { return task->IsCompleted(); }, 20s));
    config.Pump();
    return task->IsCompleted() ? task->Result() : FetchResult{};
  }

  test::TempFolder folder;
  test::LocalServer server;
  std::mutex mutex;
  Answer answer;
  int hits = 0;
};

TEST_F(RemoteConfigTest, FetchedValuesBecomeActiveOnlyOnActivate) {
  Answer200(R"({"rinlevels":"3_7_12","Addelay":90,"fixedFrameUpdate":0.0166,"fexitAd":true,
                "off":false,"nothing":null,"unusedKey":"kept"})");
  LocalRemoteConfig config(Settings());
  const FetchResult result = FetchNow(config);
  ASSERT_TRUE(result.ok) << result.error;
  EXPECT_EQ(result.keys, 7u);
  EXPECT_EQ(config.GetValue("rinlevels"), "");

  EXPECT_TRUE(config.Activate());
  EXPECT_EQ(config.GetValue("rinlevels"), "3_7_12");
  EXPECT_EQ(config.GetValue("Addelay"), "90");
  EXPECT_EQ(config.GetValue("fixedFrameUpdate"), "0.0166");
  EXPECT_EQ(config.GetValue("fexitAd"), "true");
  EXPECT_EQ(config.GetValue("off"), "false");
  EXPECT_EQ(config.GetValue("nothing"), "");
  EXPECT_EQ(config.GetValue("unusedKey"), "kept");
  EXPECT_EQ(config.GetValue("neverSent"), "");
  // Nothing newer was fetched since.
  EXPECT_FALSE(config.Activate());
  EXPECT_TRUE(Log::Contains("remote config: fetched 7 values"));
}

TEST_F(RemoteConfigTest, FailedFetchKeepsActiveAndFetchedValues) {
  std::string overCap = R"({"k":")" + std::string(1u << 20, 'x') + R"("})";
  struct Case {
    std::string name;
    Answer answer;
    std::string errorFragment;
  };
  const std::vector<Case> cases = {
      {"not found", {404, R"({"k":"bad"})", false}, "HTTP 404"},
      {"server error", {500, R"({"k":"bad"})", false}, "HTTP 500"},
      {"time-out", {200, R"({"k":"bad"})", true}, "timed out"},
      {"malformed JSON", {200, R"({"k":"bad")", false}, "not valid JSON"},
      {"a JSON array", {200, R"(["k","bad"])", false}, "not a JSON object"},
      {"a JSON text", {200, R"("k")", false}, "not a JSON object"},
      {"empty body", {200, "", false}, "not valid JSON"},
      {"above the cap", {200, overCap, false}, "larger than 1048576"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempFolder caseFolder;
    RemoteConfigSettings settings = Settings();
    settings.dataFolder = caseFolder.path();
    if (c.answer.hang) settings.http.timeout = 400ms;
    {
      LocalRemoteConfig config(settings);
      Answer200(R"({"k":"good","n":1})");
      ASSERT_TRUE(FetchNow(config).ok);
      ASSERT_TRUE(config.Activate());

      SetAnswer(c.answer);
      Log::Clear();
      const FetchResult result = FetchNow(config);
      EXPECT_FALSE(result.ok);
      EXPECT_NE(result.error.find(c.errorFragment), std::string::npos) << result.error;
      EXPECT_TRUE(Log::Contains("fetch failed")) << "a failed fetch is logged";
      EXPECT_FALSE(config.Activate());
      EXPECT_EQ(config.GetValue("k"), "good");
      EXPECT_EQ(config.FetchedValues().at("k"), "good");
    }
    LocalRemoteConfig reopened(settings);
    EXPECT_EQ(reopened.GetValue("k"), "good");
    EXPECT_EQ(reopened.GetValue("n"), "1");
  }
}

TEST_F(RemoteConfigTest, DocumentOfExactlyTheCapIsAccepted) {
  const std::string head = R"({"k":")";
  const std::string tail = R"("})";
  Answer200(head + std::string((1u << 20) - head.size() - tail.size(), 'x') + tail);
  LocalRemoteConfig config(Settings());
  const FetchResult result = FetchNow(config);
  EXPECT_TRUE(result.ok) << result.error;
}

TEST_F(RemoteConfigTest, ActiveAndFetchedValuesSurviveARestart) {
  Answer200(R"({"a":"1"})");
  {
    LocalRemoteConfig config(Settings());
    ASSERT_TRUE(FetchNow(config).ok);
    ASSERT_TRUE(config.Activate());
    Answer200(R"({"a":"2"})");
    ASSERT_TRUE(FetchNow(config).ok);
  }
  // A run without network still activates what the last run fetched.
  RemoteConfigSettings offline = Settings();
  offline.source = server.Url("/gone");
  {
    LocalRemoteConfig config(offline);
    EXPECT_EQ(config.GetValue("a"), "1");
    EXPECT_FALSE(FetchNow(config).ok);
    EXPECT_TRUE(config.Activate());
    EXPECT_EQ(config.GetValue("a"), "2");
  }

  // Files are replaced whole: no temporary file is left behind once the service (and its writes) are done.
  for (const auto& entry : std::filesystem::directory_iterator(folder.path())) {
    EXPECT_EQ(entry.path().extension(), ".json") << entry.path();
  }
}

TEST_F(RemoteConfigTest, FirstRunWithoutNetworkReadsEveryKeyEmpty) {
  RemoteConfigSettings settings = Settings();
  settings.source = server.Url("/gone");
  LocalRemoteConfig config(settings);
  EXPECT_FALSE(FetchNow(config).ok);
  EXPECT_FALSE(config.Activate());
  EXPECT_EQ(config.GetValue("rinlevels"), "");
  EXPECT_TRUE(config.ActiveValues().empty());
}

TEST_F(RemoteConfigTest, CompletionsRunOnAWorkerThreadAfterTheTaskCompletes) {
  Answer200(R"({"a":"1"})");
  LocalRemoteConfig config(Settings());
  const auto mainThread = std::this_thread::get_id();
  std::atomic<bool> checkDone{false};
  std::atomic<bool> fetchDone{false};
  std::thread::id checkThread;
  std::thread::id fetchThread;
  std::shared_ptr<const ServiceTask<DependencyStatus>> check;
  check = config.CheckAndFixDependenciesAsync([&](DependencyStatus status) {
    checkThread = std::this_thread::get_id();
    EXPECT_EQ(status, DependencyStatus::Available);
    checkDone = true;
  });
  ASSERT_TRUE(test::WaitUntil([&] { return checkDone.load(); }));
  EXPECT_TRUE(check->IsCompleted());
  EXPECT_EQ(check->Result(), DependencyStatus::Available);
  EXPECT_NE(checkThread, mainThread);

  std::shared_ptr<const ServiceTask<FetchResult>> fetch;
  std::atomic<bool> handleStored{false};
  bool completedBeforeCallback = false;
  fetch = config.FetchAsync(0s, [&](const FetchResult& result) {
    fetchThread = std::this_thread::get_id();
    test::WaitUntil([&] { return handleStored.load(); });
    completedBeforeCallback = fetch->IsCompleted();
    EXPECT_TRUE(result.ok) << result.error;
    fetchDone = true;
  });
  handleStored = true;
  ASSERT_TRUE(test::WaitUntil([&] { return fetchDone.load(); }));
  EXPECT_NE(fetchThread, mainThread);
  EXPECT_TRUE(completedBeforeCallback);
}

TEST_F(RemoteConfigTest, DependencyStatusComesFromTheSetting) {
  struct Case {
    DependencyStatus status;
    const char* name;
  };
  for (const Case& c : {Case{DependencyStatus::Available, "Available"}, Case{DependencyStatus::Missing, "Missing"},
                        Case{DependencyStatus::UpdateRequired, "UpdateRequired"}}) {
    SCOPED_TRACE(c.name);
    RemoteConfigSettings settings = Settings();
    settings.dependencyStatus = c.status;
    settings.checkDelay = 20ms;
    LocalRemoteConfig config(settings);
    auto task = config.CheckAndFixDependenciesAsync();
    ASSERT_TRUE(test::WaitUntil([&] { return task->IsCompleted(); }));
    EXPECT_EQ(task->Result(), c.status);
    EXPECT_STREQ(ToString(task->Result()), c.name);
    DependencyStatus parsed = DependencyStatus::Other;
    EXPECT_TRUE(ParseDependencyStatus(c.name, &parsed));
    EXPECT_EQ(parsed, c.status);
  }
  DependencyStatus untouched = DependencyStatus::Invalid;
  EXPECT_FALSE(ParseDependencyStatus("fine", &untouched));
  EXPECT_EQ(untouched, DependencyStatus::Invalid);
}

TEST_F(RemoteConfigTest, UnavailableServiceFetchesNothing) {
  Answer200(R"({"a":"1"})");
  RemoteConfigSettings settings = Settings();
  settings.dependencyStatus = DependencyStatus::Missing;
  LocalRemoteConfig config(settings);
  const FetchResult result = FetchNow(config);
  EXPECT_FALSE(result.ok);
  EXPECT_NE(result.error.find("Missing"), std::string::npos);
  EXPECT_EQ(Hits(), 0);
}

TEST_F(RemoteConfigTest, ReadsAFileSource) {
  const auto file = folder.path() / "remote.json";
  std::ofstream(file) << R"({"linkto":"market://details?id=x","VForNextLevel":5})";
  for (const std::string& source : {file.string(), "file://" + file.string()}) {
    SCOPED_TRACE(source);
    test::TempFolder data;
    RemoteConfigSettings settings;
    settings.dataFolder = data.path();
    settings.source = source;
    LocalRemoteConfig config(settings);
    ASSERT_TRUE(FetchNow(config).ok);
    ASSERT_TRUE(config.Activate());
    EXPECT_EQ(config.GetValue("linkto"), "market://details?id=x");
    EXPECT_EQ(config.GetValue("VForNextLevel"), "5");
  }
  for (const std::string& source : {(folder.path() / "absent.json").string(), std::string("ftp://host/x.json")}) {
    SCOPED_TRACE(source);
    RemoteConfigSettings settings;
    settings.source = source;
    LocalRemoteConfig config(settings);
    EXPECT_FALSE(FetchNow(config).ok);
  }
}

TEST_F(RemoteConfigTest, RemoteValuesSetAtRunTimeJoinTheNextFetch) {
  Answer200(R"({"a":"from server","b":"kept"})");
  LocalRemoteConfig config(Settings());
  config.SetRemoteValue("a", "override");
  ASSERT_TRUE(FetchNow(config).ok);
  ASSERT_TRUE(config.Activate());
  EXPECT_EQ(config.GetValue("a"), "override");
  EXPECT_EQ(config.GetValue("b"), "kept");

  // Without a source the remote holds only what was set.
  LocalRemoteConfig memoryOnly(RemoteConfigSettings{});
  EXPECT_FALSE(FetchNow(memoryOnly).ok);
  memoryOnly.SetRemoteValue("exitmessage", "come back");
  ASSERT_TRUE(FetchNow(memoryOnly).ok);
  ASSERT_TRUE(memoryOnly.Activate());
  EXPECT_EQ(memoryOnly.GetValue("exitmessage"), "come back");
}

TEST_F(RemoteConfigTest, CacheLifetimeServesRecentValuesWithoutTheNetwork) {
  Answer200(R"({"a":"1"})");
  LocalRemoteConfig config(Settings());
  ASSERT_TRUE(FetchNow(config, 0s).ok);
  EXPECT_EQ(Hits(), 1);
  const FetchResult cached = FetchNow(config, 3600s);
  EXPECT_TRUE(cached.ok);
  EXPECT_TRUE(cached.fromCache);
  EXPECT_EQ(Hits(), 1);
  EXPECT_FALSE(FetchNow(config, 0s).fromCache);
  EXPECT_EQ(Hits(), 2);
}

// The values' age is counted on the game's clock: moved past the lifetime, it fetches again.
TEST_F(RemoteConfigTest, CacheLifetimeCountsOnTheGamesClock) {
  int64_t now = WallClock::SystemTicks();
  WallClock::SetSource([&now] { return now; });
  struct Restore {
    ~Restore() { WallClock::SetSource(nullptr); }
  } restore;
  Answer200(R"({"a":"1"})");
  LocalRemoteConfig config(Settings());
  ASSERT_TRUE(FetchNow(config, 0s).ok);
  EXPECT_TRUE(FetchNow(config, 3600s).fromCache);
  now += int64_t{3601} * WallClock::kTicksPerSecond;
  EXPECT_FALSE(FetchNow(config, 3600s).fromCache);
  EXPECT_EQ(Hits(), 2);
}

TEST_F(RemoteConfigTest, UnreadableStoredValuesAreLoggedAndIgnored) {
  std::ofstream(folder.path() / LocalRemoteConfig::kActiveFile) << "{ not json";
  std::ofstream(folder.path() / LocalRemoteConfig::kFetchedFile) << R"(["values"])";
  Answer200(R"({"a":"fresh"})");
  {
    LocalRemoteConfig config(Settings());
    EXPECT_TRUE(Log::Contains("remote_config_active.json is unreadable"));
    EXPECT_TRUE(Log::Contains("remote_config_fetched.json is unreadable"));
    EXPECT_EQ(config.GetValue("a"), "");
    ASSERT_TRUE(FetchNow(config).ok);
    ASSERT_TRUE(config.Activate());
  }  // the launch ends: its worker writes what it was given
  LocalRemoteConfig reopened(Settings());
  EXPECT_EQ(reopened.GetValue("a"), "fresh");
}

// Activating is the frame's work only: the values are read at once, and the active file is written on the
// service's worker after what it is busy with, here a second fetch the server holds unanswered.
TEST_F(RemoteConfigTest, ActivatingLeavesTheActiveFileToTheWorker) {
  Answer200(R"({"a":"fresh"})");
  {
    LocalRemoteConfig config(Settings());
    ASSERT_TRUE(FetchNow(config).ok);
    SetAnswer({200, R"({"a":"later"})", true});
    auto held = config.FetchAsync(0s);
    ASSERT_TRUE(test::WaitUntil([&] { return Hits() == 2; }));
    ASSERT_TRUE(config.Activate());
    EXPECT_EQ(config.GetValue("a"), "fresh");
    EXPECT_EQ(config.ActiveValues().size(), 1u);
    EXPECT_FALSE(std::filesystem::exists(folder.path() / LocalRemoteConfig::kActiveFile));
  }  // the held fetch is cancelled, then the queued save runs
  LocalRemoteConfig reopened(Settings());
  EXPECT_EQ(reopened.GetValue("a"), "fresh");
}

TEST_F(RemoteConfigTest, ShutdownEndsAFetchInFlight) {
  SetAnswer({200, R"({"a":"1"})", true});
  RemoteConfigSettings settings = Settings();
  settings.http.timeout = 30s;
  std::shared_ptr<const ServiceTask<FetchResult>> task;
  {
    LocalRemoteConfig config(settings);
    task = config.FetchAsync(0s);
    ASSERT_TRUE(test::WaitUntil([&] { return Hits() == 1; }));
  }
  ASSERT_TRUE(task->IsCompleted());
  EXPECT_FALSE(task->Result().ok);
  EXPECT_NE(task->Result().error.find("cancelled"), std::string::npos) << task->Result().error;
}

TEST_F(RemoteConfigTest, LoggedSourceLeavesOutQueryAndUser) {
  Answer200(R"({"a":"1"})");
  RemoteConfigSettings settings = Settings();
  settings.source = "http://user:secret@127.0.0.1:" + std::to_string(server.port()) + "/config?token=abc";
  LocalRemoteConfig config(settings);
  ASSERT_TRUE(FetchNow(config).ok);
  EXPECT_TRUE(Log::Contains("from http://127.0.0.1:"));
  EXPECT_FALSE(Log::Contains("secret"));
  EXPECT_FALSE(Log::Contains("token=abc"));
}

}  // namespace
}  // namespace pc
