// The game on a device that fills up under it: the player is told, the values
// wait in memory and are saved once there is room again, nothing stored
// before is lost, and a run or a scenario that ends with progress unsaved
// says so in its summary and exits 2.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>

#include "app/AppTestSupport.h"
#include "app/Cli.h"
#include "app/Session.h"
#include "platform/engine/PrefsStore.h"
#include "support/FullDisk.h"
#include "support/WaitFor.h"

using namespace pc;
using namespace pc::testing;
using ::testing::HasSubstr;

namespace {

constexpr const char* kToast = "Your progress cannot be saved: the device is full";

// The device in place before any store opens, and room again after the test.
struct Device {
  FullDisk& disk = FullDisk::Get();
  ~Device() { disk.Free(); }
};

HostOptions Game(const std::filesystem::path& data) {
  HostOptions h;
  h.dataDir = data;
  h.contentDir = std::filesystem::path(PC_SOURCE_DIR) / "content";
  return h;
}

std::map<std::string, PrefValue, std::less<>> Stored(const std::filesystem::path& data) {
  PrefsStore store(OpenSqlitePrefsReadOnly(data));
  return store.values();
}

int Toasts(const Session& session, const std::string& text) {
  int n = 0;
  for (const TraceEvent& e : session.events()) n += e.kind == "toast" && e.FieldText("text") == text;
  return n;
}

TEST(FullDisk, ThePlayerIsToldAndTheValuesWaitInMemoryUntilThereIsRoomAgain) {
  TempDir dir;
  Device device;
  {
    Session session(Game(dir.path()), SessionOutput{});
    for (int i = 0; i < 30; ++i) session.Step();
    PrefsStore& prefs = session.engine().prefs();
    prefs.SetIntValue("InGameCoins", 500);
    ASSERT_TRUE(session.SaveNow());
    const int launches = prefs.GetIntValue("SessionCount");

    device.disk.FillAfter(dir.path());
    prefs.SetIntValue("InGameCoins", 2500);  // a level's coins, a purchase ...
    prefs.SetStringValue("Selected_Car", "3");
    ASSERT_TRUE(PollUntil([&] { return Toasts(session, kToast) == 1; }, [&] { session.Step(); }));
    const auto failure = prefs.saveFailure();
    ASSERT_TRUE(failure.has_value());
    EXPECT_TRUE(failure->deviceFull);
    EXPECT_GE(failure->unsaved, 2u);
    EXPECT_EQ(prefs.GetIntValue("InGameCoins"), 2500) << "the game plays on with its values";
    for (int i = 0; i < 30; ++i) session.Step();
    EXPECT_EQ(Toasts(session, kToast), 1) << "told once while it lasts";
    // Stored before the device filled up, and still there.
    EXPECT_EQ(std::get<int>(Stored(dir.path()).at("InGameCoins")), 500);
    EXPECT_EQ(std::get<int>(Stored(dir.path()).at("SessionCount")), launches);

    device.disk.Free();
    ASSERT_TRUE(PollUntil([&] { return !prefs.saveFailure(); }, [&] { session.Step(); }));
    EXPECT_EQ(session.Summary().unsaved, 0u);
  }
  const auto stored = Stored(dir.path());
  EXPECT_EQ(std::get<int>(stored.at("InGameCoins")), 2500);
  EXPECT_EQ(std::get<std::string>(stored.at("Selected_Car")), "3");
}

TEST(FullDisk, ARunOrAScenarioThatEndsWithProgressUnsavedSaysSoAndExits2) {
  Device device;
  struct Case {
    const char* what;
    std::vector<std::string> args;  // the data folder follows
  };
  TempDir scripts;
  const std::string scenario = (scripts.path() / "coins.scn").string();
  std::ofstream(scenario) << "frames 60\nexpect scene == MainMenu\n";
  for (const Case& c : {Case{"run", {"run", "--frames", "60", "--quiet"}}, Case{"scenario", {"scenario", scenario}}}) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    OpenSqlitePrefs(dir.path());  // a store made before, so its open writes nothing
    // Room for the launch's first commit only.
    device.disk.FillAfter(dir.path(), 1);
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {"--data-dir", dir.path().string()});
    std::ostringstream out, err;
    CliEnvironment env;
    env.sourceDir = PC_SOURCE_DIR;
    const int code = RunCli(args, out, err, env);
    device.disk.Free();
    EXPECT_EQ(code, 2) << out.str() << err.str();
    EXPECT_THAT(out.str(), HasSubstr("NOT SAVED:     "));
    EXPECT_THAT(out.str(), HasSubstr("to the progress (COMMIT: database or disk is full)"));
    EXPECT_THAT(err.str(), HasSubstr("the progress could not be saved (COMMIT: database or disk is full)"));
    EXPECT_THAT(out.str(), ::testing::Not(HasSubstr("passed")));
  }
}

}  // namespace
