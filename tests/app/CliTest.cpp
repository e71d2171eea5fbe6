// The command line through its entry function: the prefs sub-command, the
// exit codes of wrong options and of a data folder that cannot be written,
// the trace file, device profiles, and what plug-ins add.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <limits>
#include <nlohmann/json.hpp>
#include <thread>

#include "app/AppTestSupport.h"
#include "app/Cli.h"
#include "app/Session.h"
#include "platform/cloud/Analytics.h"
#include "platform/engine/PrefsStore.h"
#include "platform/engine/Random.h"
#include "scenes/BuildList.h"

using namespace pc;
using namespace pc::testing;
using ::testing::HasSubstr;

namespace {

struct CliRun {
  int code;
  std::string out;
  std::string err;
};

// Runs the command inside the test process, so options, commands and installers a test registers
// are seen by it, and a lock held by the test meets the command in the same process.
CliRun Cli(std::vector<std::string> args) {
  std::ostringstream out, err;
  CliEnvironment env;
  env.sourceDir = PC_SOURCE_DIR;
  int code = RunCli(args, out, err, env);
  return {code, out.str(), err.str()};
}

// gtest builds a new fixture for each test, so each starts with an empty data folder of its own.
struct CliFixture : ::testing::Test {
  TempDir dir;
  std::string data() const { return dir.path().string(); }
  // Takes the arguments by value because it wraps them: {"get", "K"} becomes prefs get K
  // --data-dir and the folder.
  CliRun Prefs(std::vector<std::string> args) {
    args.insert(args.begin(), "prefs");
    args.push_back("--data-dir");
    args.push_back(data());
    return Cli(args);
  }
};

struct SetCase {
  std::vector<std::string> args;  // after "prefs set"
  // The line the command prints, without its newline.
  const char* printed;
};

// The order of the cases matters, as the later ones write to keys that earlier ones created.
// Without --type, the text of the value picks the type for a new key: 1000 gives int, 0.5 gives
// float, true gives text.
TEST_F(CliFixture, PrefsRoundTripKeepsTypes) {
  const SetCase cases[] = {
      {{"InGameCoins", "1000"}, "InGameCoins = 1000 (int)"},
      {{"Volume", "0.5"}, "Volume = 0.5 (float)"},
      {{"IsGotWelcomeGift", "true"}, "IsGotWelcomeGift = true (text)"},
      {{"PlayerName", "Officer Dee"}, "PlayerName = \"Officer Dee\" (text)"},
      {{"Code", "0042", "--type", "text"}, "Code = 0042 (text)"},
      {{"Ratio", "3", "--type", "float"}, "Ratio = 3 (float)"},
      {{"Debt", "-25"}, "Debt = -25 (int)"},
      // An existing key keeps its type.
      {{"InGameCoins", "1500"}, "InGameCoins = 1500 (int)"},
      {{"IsGotWelcomeGift", "1"}, "IsGotWelcomeGift = 1 (text)"},
  };
  for (const SetCase& c : cases) {
    std::vector<std::string> args{"set"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    CliRun r = Prefs(args);
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, std::string(c.printed) + "\n");
  }

  CliRun list = Prefs({"list"});
  EXPECT_EQ(list.code, 0);
  // Sorted by key, not in the order of writing, with one line for each key however often it was
  // set.
  EXPECT_EQ(list.out,
            "Code = 0042 (text)\nDebt = -25 (int)\nInGameCoins = 1500 (int)\nIsGotWelcomeGift = 1 (text)\n"
            "PlayerName = \"Officer Dee\" (text)\nRatio = 3 (float)\nVolume = 0.5 (float)\n");
  auto json = nlohmann::json::parse(Prefs({"list", "--json"}).out);
  EXPECT_EQ(json["InGameCoins"], 1500);
  // Still a JSON string, since as a number it would lose its leading zeros.
  EXPECT_EQ(json["Code"], "0042");
  EXPECT_FLOAT_EQ(json["Volume"].get<float>(), 0.5f);

  EXPECT_EQ(Prefs({"get", "PlayerName"}).out, "Officer Dee\n");
  CliRun missing = Prefs({"get", "Nope"});
  // A missing key is an ordinary answer with code 1, kept apart from the 2 of a wrong command
  // line, so scripts can tell them apart.
  EXPECT_EQ(missing.code, 1);
  EXPECT_THAT(missing.err, HasSubstr("no key Nope"));

  EXPECT_EQ(Prefs({"delete", "Debt"}).out, "deleted Debt\n");
  EXPECT_EQ(Prefs({"delete", "Debt"}).out, "Debt was not stored\n");
  EXPECT_EQ(Prefs({"get", "Debt"}).code, 1);
  // The cases stored seven different keys and Debt has been deleted, which leaves six.
  EXPECT_EQ(Prefs({"clear"}).out, "cleared 6 keys\n");
  EXPECT_THAT(Prefs({"list"}).out, HasSubstr("(no keys"));
}

TEST_F(CliFixture, PrefsRefusesAValueOfTheWrongType) {
  // Fixes the key's type as int, so the first bad case is refused because of the stored type,
  // without any --type.
  ASSERT_EQ(Prefs({"set", "InGameCoins", "1000"}).code, 0);
  // Covers text for a number, a fraction for an int, a value beyond 32 bits and an unknown type.
  // The last three are not UTF-8: a lone Latin-1 byte, a lead byte without its continuation, and a
  // byte UTF-8 does not use, this one in the key.
  const std::vector<std::string> bad[] = {
      {"set", "InGameCoins", "lots"},
      {"set", "X", "1.5", "--type", "int"},
      {"set", "X", "99999999999", "--type", "int"},
      {"set", "X", "abc", "--type", "float"},
      {"set", "X", "1", "--type", "bool"},
      {"set", "X", "caf\xe9"},
      {"set", "X", "\xc3\x28", "--type", "text"},
      {"set", "\xff", "1"},
  };
  for (const auto& args : bad) {
    CliRun r = Prefs(args);
    EXPECT_EQ(r.code, 2) << args[2];
  }
  // A refusal must store nothing: the old value stays and X was never created.
  EXPECT_EQ(Prefs({"get", "InGameCoins"}).out, "1000\n");
  EXPECT_EQ(Prefs({"get", "X"}).code, 1);
}

TEST_F(CliFixture, PrefsListAsJsonTakesWhateverBytesTheGameStored) {
  {
    // Writes through the store itself, because the command would refuse these bytes. The block
    // closes the store before the command opens the same file.
    PrefsStore store(OpenSqlitePrefs(dir.path()));
    store.SetStringValue("PlayerName", "Dee \xff\xfe");
    store.SetStringValue("\xc3\x28", "ok");
    ASSERT_TRUE(store.Flush());
  }
  CliRun r = Prefs({"list", "--json"});
  ASSERT_EQ(r.code, 0) << r.err;
  const auto json = nlohmann::json::parse(r.out);
  // Each byte that is not UTF-8 turns into one U+FFFD, so two bytes give two of them.
  EXPECT_EQ(json["PlayerName"], "Dee \ufffd\ufffd");
  // The entry whose key is damaged has to be listed too, not dropped.
  EXPECT_EQ(json.size(), 2u);
}

TEST_F(CliFixture, AnalyticsListsARecordWhoseStoredTimeTheClockCannotHold) {
  {
    AnalyticsSettings settings;
    settings.dataFolder = dir.path();
    SqliteAnalytics analytics(settings);
    analytics.LogEvent("inMenu1stTime");
    analytics.LogEvent("share");
    analytics.Flush();
  }
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open((dir.path() / SqliteAnalytics::kDatabaseFile).c_str(), &db), SQLITE_OK);
  // Sets the smallest 64-bit number, far outside the dates a clock type can express. The other
  // record keeps its time, to show that one bad row does not stop the listing.
  ASSERT_EQ(sqlite3_exec(db, "UPDATE events SET time_ms = -9223372036854775807 - 1 WHERE name = 'share'", nullptr,
                         nullptr, nullptr),
            SQLITE_OK);
  sqlite3_close(db);
  CliRun r = Cli({"analytics", "--data-dir", data()});
  EXPECT_EQ(r.code, 0) << r.err;
  // With no date to print, the raw milliseconds stand in its place.
  EXPECT_THAT(r.out, HasSubstr("(-9223372036854775808 ms)  event         share"));
  EXPECT_THAT(r.out, HasSubstr("inMenu1stTime"));
}

TEST_F(CliFixture, PrefsWrittenByTheGameAreReadByTheCommand) {
  ScenarioRunOptions o = TestRunOptions(dir.path());
  // The tap on Play makes the test scene store 500 coins. The run is over when RunText returns, so
  // the commands below can open the folder.
  ASSERT_EQ(RunText("frames 3\ntap Canvas/Play\nframes 1\n", o).code, kScenarioPassed);
  EXPECT_EQ(Prefs({"get", "InGameCoins"}).out, "500\n");
  ASSERT_EQ(Prefs({"set", "InGameCoins", "7000"}).code, 0);
  // A second launch over the same folder: it has to see the value the command wrote and go on
  // counting launches from the stored number.
  EXPECT_EQ(RunText("frames 3\nexpect pref InGameCoins == 7000\nexpect pref Launches == 2\n", o).code,
            kScenarioPassed);
}

TEST_F(CliFixture, AnUnwritableDataFolderStopsWithExit2) {
  // A plain file where a parent folder should be. Unlike missing permissions, this also stops a
  // test run as root.
  std::filesystem::path file = dir.path() / "a-file";
  std::ofstream(file) << "not a folder";
  std::string bad = (file / "data").string();
  std::filesystem::path scn = dir.path() / "one.scn";
  std::ofstream(scn) << "frames 1\n";
  const std::vector<std::string> commands[] = {
      {"run", "--frames", "3", "--data-dir", bad},
      {"dump", "--data-dir", bad},
      {"prefs", "list", "--data-dir", bad},
      {"prefs", "set", "K", "1", "--data-dir", bad},
      {"scenario", scn.string(), "--data-dir", bad},
  };
  for (const auto& args : commands) {
    CliRun r = Cli(args);
    EXPECT_EQ(r.code, 2) << args[0];
    // Reading says it cannot read, the rest that they cannot write.
    EXPECT_THAT(r.err, HasSubstr("the data folder " + bad + " cannot be")) << args[0];
  }
}

TEST_F(CliFixture, ADamagedPrefsFileIsMovedAsideAndTheRunGoesOn) {
  std::ofstream(dir.path() / "prefs.db") << "this is not a database, and it is long enough to look like a header";
  CliRun r = Cli({"run", "--frames", "3", "--data-dir", data()});
  // A damaged store must not keep the player from playing: the run succeeds and reports the loss
  // in its output.
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_THAT(r.out, HasSubstr("moved aside"));
  EXPECT_THAT(r.out, HasSubstr("log          level=error"));
  int broken = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir.path())) {
    // The rest of the name varies, so files are counted by prefix; a bool adds 0 or 1.
    broken += e.path().filename().string().starts_with("prefs.db.broken-");
  }
  EXPECT_EQ(broken, 1);
  // The run has put a readable store in the place of the damaged one.
  EXPECT_EQ(Prefs({"list"}).code, 0);
}

TEST_F(CliFixture, WhileTheGameHoldsTheFolderWritersAreRefusedWithItsProcessIdAndReadersWork) {
  ASSERT_EQ(Prefs({"set", "InGameCoins", "1000"}).code, 0);
  std::filesystem::path scn = dir.path() / "one.scn";
  std::ofstream(scn) << "frames 1\n";
  {
    HostOptions h;
    h.dataDir = dir.path();
    h.contentDir = std::filesystem::path(PC_SOURCE_DIR) / "content";
    // Holds the folder until the end of the block. It lives in this process, so the id in the
    // refusal is getpid(), and the lock has to work between two users in one process as well.
    GameHost running(h);
    const std::string holder = "in use by another policecar (process " + std::to_string(getpid()) + ")";
    const std::vector<std::string> writers[] = {
        {"run", "--frames", "3", "--data-dir", data()},
        {"dump", "--data-dir", data()},
        {"scenario", scn.string(), "--data-dir", data()},
        {"prefs", "set", "InGameCoins", "5", "--data-dir", data()},
        {"prefs", "delete", "InGameCoins", "--data-dir", data()},
        {"prefs", "clear", "--data-dir", data()},
    };
    for (const auto& args : writers) {
      CliRun r = Cli(args);
      // A code of its own, so that a script can tell a busy folder from other failures.
      EXPECT_EQ(r.code, kExitInUse) << args[0] << ' ' << args[1];
      EXPECT_THAT(r.err, HasSubstr(holder)) << args[0];
    }
    // Reading takes no lock and sees the value from before, which also shows that none of the
    // refused writers got through.
    CliRun list = Prefs({"list"});
    EXPECT_EQ(list.code, 0) << list.err;
    EXPECT_THAT(list.out, HasSubstr("InGameCoins = 1000 (int)"));
    EXPECT_EQ(Prefs({"get", "InGameCoins"}).out, "1000\n");
  }
  // The block has ended and the host is destroyed, so the same kind of write now succeeds.
  EXPECT_EQ(Prefs({"set", "InGameCoins", "5"}).code, 0) << "the lock outlived the game";
}

TEST_F(CliFixture, ReadingADamagedStoreSaysSoAndLeavesItForTheGame) {
  const std::string junk = "this is not a database, and it is long enough to look like a header";
  std::ofstream(dir.path() / "prefs.db") << junk;
  CliRun r = Prefs({"list"});
  // The run command moves such a file aside; a reading command has to stop instead, since
  // repairing is a change to the folder.
  EXPECT_EQ(r.code, 2);
  EXPECT_THAT(r.err, HasSubstr("is damaged"));
  std::ifstream in(dir.path() / "prefs.db");
  // Compares the whole content, so even a header written on opening would be noticed.
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), junk);
}

TEST_F(CliFixture, NumbersFromTheCommandLineAreFiniteAndInRange) {
  std::filesystem::path scn = dir.path() / "n.scn";
  // nan needs a case of its own, as it compares false with both ends of a range and passes a check
  // written as "below or above".
  const std::vector<std::string> runs[] = {
      {"run", "--seconds", "nan"}, {"run", "--seconds", "inf"}, {"run", "--seconds", "1e300"},
      {"run", "--frames", "1e12"}, {"dump", "--seconds", "nan"}, {"dump", "--frames", "-1"},
  };
  for (const auto& args : runs) {
    std::vector<std::string> a = args;
    a.insert(a.end(), {"--data-dir", data()});
    CliRun r = Cli(a);
    EXPECT_EQ(r.code, 2) << args[0] << ' ' << args[2];
    EXPECT_THAT(r.err, HasSubstr("must be a number from 0 to")) << args[2];
  }
  // The same limits hold inside a scenario. The bad number is found while reading the text, hence
  // code 2 and not the 1 of a failed step.
  for (const char* line : {"wait nan", "wait 1e9", "frames 99999999999"}) {
    std::ofstream(scn) << line << "\n";
    CliRun r = Cli({"scenario", scn.string(), "--quiet"});
    EXPECT_EQ(r.code, 2) << line;
    EXPECT_THAT(r.err, HasSubstr("from 0 to")) << line;
  }
  // A time the window would never reach, refused before any window opens.
  for (const char* seconds : {"nan", "inf", "1e300", "-1"}) {
    // The upper limit of 604800 s is seven days.
    CliRun r = Cli({"play", "--screenshot-after", seconds, (dir.path() / "shot.png").string(), "--data-dir", data()});
    EXPECT_EQ(r.code, 2) << seconds;
    EXPECT_THAT(r.err, HasSubstr("--screenshot-after takes SECONDS (a number from 0 to 604800)")) << seconds;
  }
}

TEST_F(CliFixture, AFifoNamedAsAScenarioOrTraceIsRefusedWithoutWaitingForAWriter) {
  const std::filesystem::path fifo = dir.path() / "pipe";
  // Opening a FIFO to read blocks until someone opens it to write, and nobody does here, so a
  // command that simply opened it would hang the test.
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // (play --script, whose window the window tests open, reads its script the same way.)
  CliRun scenario = Cli({"scenario", fifo.string(), "--data-dir", data()});
  EXPECT_EQ(scenario.code, 2);
  EXPECT_THAT(scenario.err, HasSubstr("cannot read the scenario " + fifo.string() + ": not a regular file"));
  // A FIFO as the trace is written to, for a reader at its other end, and never read.
  std::thread reader([&] { std::ifstream(fifo).ignore(std::numeric_limits<std::streamsize>::max()); });
  // Opening the FIFO for writing waits for a reader, so the thread has to be running before this
  // call.
  CliRun r = Cli({"run", "--frames", "3", "--quiet", "--trace", fifo.string(), "--data-dir", data()});
  // The reader stops at end of file, which comes when the command closes the trace. Joining comes
  // before the checks because destroying a joinable thread ends the program.
  reader.join();
  EXPECT_EQ(r.code, 0) << r.err;
}

TEST_F(CliFixture, OversizedScenarioLinesAndPathsAreRefusedWithoutASearch) {
  std::filesystem::path scn = dir.path() / "long.scn";
  // 10 << 20 is 10485760 characters, on the second line, which is why the message below starts its
  // position with :2:.
  std::ofstream(scn) << "frames 1\ntap Canvas/" << std::string(10 << 20, 'x') << "\n";
  CliRun longLine = Cli({"scenario", scn.string(), "--quiet"});
  EXPECT_EQ(longLine.code, 2);
  EXPECT_THAT(longLine.err, HasSubstr(":2: cannot read"));
  EXPECT_THAT(longLine.err, HasSubstr("more than 4096"));
  // The message has to stay short, not carry ten megabytes back to the terminal.
  EXPECT_LT(longLine.err.size(), 1000u) << "the refusal repeats the line";

  // 3000 characters fit the line limit of 4096 but not the path limit of 1024. The text is
  // therefore accepted and the step fails when it runs, which gives code 1 instead of 2.
  std::ofstream(scn, std::ios::trunc) << "frames 1\ntap Canvas/" << std::string(3000, 'x') << "\n";
  CliRun longPath = Cli({"scenario", scn.string(), "--quiet"});
  EXPECT_EQ(longPath.code, 1);
  EXPECT_THAT(longPath.out + longPath.err, HasSubstr("more than 1024)"));
}

TEST_F(CliFixture, TheTraceIsNeverWrittenOverAStoreAndAWriteErrorIsReported) {
  ASSERT_EQ(Prefs({"set", "InGameCoins", "1000"}).code, 0);
  const std::string store = (dir.path() / "prefs.db").string();
  // The run gets another data folder, so the file is not the run's own store; it has to be
  // recognised by its content.
  CliRun over = Cli({"run", "--frames", "3", "--trace", store, "--data-dir", (dir.path() / "other").string()});
  EXPECT_EQ(over.code, 2);
  EXPECT_THAT(over.err, HasSubstr("is an SQLite database"));
  EXPECT_EQ(Prefs({"get", "InGameCoins"}).out, "1000\n");

  // On Linux, writes to this device fail as if the disk were full, although opening it works. The
  // error may surface only when buffered text is flushed, so the trace has to be checked at the
  // end of the run too.
  CliRun full = Cli({"run", "--frames", "30", "--trace", "/dev/full", "--data-dir", data()});
  EXPECT_EQ(full.code, 2);
  EXPECT_THAT(full.err, HasSubstr("the trace file /dev/full could not be written"));
}

TEST_F(CliFixture, ADeviceProfileThatDoesNotFitNamesTheFileAndTheField) {
  struct Case {
    const char* text;
    const char* says;
  };
  const Case cases[] = {
      {R"({"maxFrameRate": "fast"})", "field maxFrameRate must be a whole number from 1"},
      {R"({"maxFrameRate": 0})", "field maxFrameRate must be a whole number from 1"},
      {R"({"systemMemoryMB": 1e40})", "field systemMemoryMB"},
      {R"({"model": 7})", "field model must be a text, not a number"},
      {R"({"name": "x",})", "not valid JSON: parse error at line 1"},
  };
  const std::filesystem::path file = dir.path() / "phone.json";
  for (const Case& c : cases) {
    // Truncates, because the cases share one file and a shorter text would otherwise keep the tail
    // of the one before.
    std::ofstream(file, std::ios::trunc) << c.text;
    CliRun r = Cli({"run", "--frames", "1", "--device", file.string(), "--data-dir", data()});
    EXPECT_EQ(r.code, 2) << c.text;
    // One substring holds path, field and complaint, so their order is checked as well.
    EXPECT_THAT(r.err, HasSubstr("device profile " + file.string() + ": " + c.says)) << c.text;
  }
}

TEST_F(CliFixture, ANewlineInALinkCannotForgeATraceLine) {
  // After its newline, the link imitates a whole trace line with frame, time and event name.
  CliRun r = Cli({"run", "--frames", "200", "--link", "policecar://x\n[     9    0.150s] toast        text=forged",
                  "--data-dir", data()});
  ASSERT_EQ(r.code, 0) << r.err;
  // The newline has to be printed as a backslash and an n, which keeps the link on one line.
  EXPECT_THAT(r.out, HasSubstr("policecar://x\\n[     9"));
  // The leading newline is what matters: the forged text may appear within the link, but not at
  // the start of a line.
  EXPECT_THAT(r.out, ::testing::Not(HasSubstr("\n[     9    0.150s] toast        text=forged")));
}

TEST_F(CliFixture, TheSummaryCountsAnalyticsRecordsLostForGood) {
  {
    AnalyticsSettings settings;
    settings.dataFolder = dir.path();
    SqliteAnalytics analytics(settings);
    for (const char* name : {"a", "b", "c"}) analytics.LogEvent(name);
    analytics.Flush();
  }
  // Refused by a collector more than a week ago: the launch lets them go.
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open((dir.path() / SqliteAnalytics::kDatabaseFile).c_str(), &db), SQLITE_OK);
  // Ages a and b by 8 * 86400000 ms, eight days, which is past the week; c keeps its state and
  // time and must not be counted.
  ASSERT_EQ(sqlite3_exec(db, "UPDATE events SET state = 3, time_ms = time_ms - 8 * 86400000 WHERE name != 'c'",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  sqlite3_close(db);
  CliRun r = Cli({"run", "--frames", "3", "--quiet", "--data-dir", data()});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_THAT(r.out, HasSubstr("analytics:     2 records dropped\n"));
  // The two records are gone now, so a second launch has nothing to report and leaves the line out
  // altogether.
  CliRun again = Cli({"run", "--frames", "3", "--quiet", "--data-dir", data()});
  EXPECT_THAT(again.out, ::testing::Not(HasSubstr("analytics:")));
}

TEST_F(CliFixture, RunIsBoundedByFramesOrSecondsAndSummarises) {
  // 45 frames at 60 a second make 0.750 s of game time.
  CliRun frames = Cli({"run", "--frames", "45", "--data-dir", data()});
  EXPECT_EQ(frames.code, 0) << frames.err;
  EXPECT_THAT(frames.out, HasSubstr("frames:        45\n"));
  EXPECT_THAT(frames.out, HasSubstr("game seconds:  0.750"));
  EXPECT_THAT(frames.out, HasSubstr("scene        name="));

  CliRun seconds = Cli({"run", "--seconds", "2", "--quiet", "--data-dir", data()});
  EXPECT_THAT(seconds.out, HasSubstr("frames:        120\n"));
  // --quiet silences the events but keeps the summary, which is what the line above reads.
  EXPECT_THAT(seconds.out, ::testing::Not(HasSubstr("launch ")));

  // The device caps the rate at 30, so one second takes 30 frames, not 60. The option is given
  // before the sub-command here, where it must work too.
  CliRun slow = Cli({"--device", "low_end_phone", "run", "--seconds", "1", "--data-dir", data()});
  EXPECT_THAT(slow.out, HasSubstr("device: low_end_phone (30 fps max)"));
  EXPECT_THAT(slow.out, HasSubstr("frames:        30\n"));
}

// A ramp level's autopilot finishes level 1 after about 16 s of game time: unbounded, its run
// lasts until then (and quits 2 s after the outcome screen); a bound given still ends it first.
TEST_F(CliFixture, AnAutopilotRunLastsUntilTheOutcomeUnlessBounded) {
  struct Case {
    std::vector<std::string> bound;
    const char* frames;  // nullptr: ended by the game, after the outcome
    bool outcome;
  };
  // At 60 frames a second the 5 s bound gives 300 frames. Both bounds lie well before the finish
  // at about 16 s, so those runs must have no outcome.
  const Case cases[] = {
      {{}, nullptr, true},
      {{"--seconds", "5"}, "frames:        300\n", false},
      {{"--frames", "100"}, "frames:        100\n", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.bound));
    // A folder for each case, so that coins and progress saved by the first run cannot change the
    // next.
    TempDir data;
    std::vector<std::string> args{"run", "--start", "Zantorel", "--level", "1", "--autopilot", "--quiet",
                                  "--data-dir", data.path().string()};
    args.insert(args.end(), c.bound.begin(), c.bound.end());
    CliRun r = Cli(args);
    ASSERT_EQ(r.code, 0) << r.err;
    if (c.frames) {
      EXPECT_THAT(r.out, HasSubstr(c.frames));
    }
    if (c.outcome) {
      EXPECT_THAT(r.out, HasSubstr("outcome:       complete finish, 1000 coins"));
      // 600 frames are the 10 s a run lasts without bounds or autopilot; stopping there would miss
      // the finish.
      EXPECT_THAT(r.out, ::testing::Not(HasSubstr("frames:        600\n"))) << "stopped at the plain run's 10 s";
    } else {
      EXPECT_THAT(r.out, ::testing::Not(HasSubstr("outcome:")));
    }
  }
}

TEST_F(CliFixture, WithoutASubcommandOrADisplayItRunsHeadless) {
  const char* display = std::getenv("DISPLAY");
  // Copied before the variable is removed, since the pointer from getenv may not stay valid after
  // that.
  std::string saved = display ? display : "";
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
  CliRun r = Cli({"--data-dir", data()});
  // The environment belongs to the whole process, so the display is put back for the tests that
  // follow, before any check.
  if (display) setenv("DISPLAY", saved.c_str(), 1);
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_THAT(r.out, HasSubstr("frames:        600\n"));  // 10 s at 60 fps
}

TEST_F(CliFixture, TheTraceFileHasOneJsonObjectAnEvent) {
  std::filesystem::path trace = dir.path() / "out.jsonl";
  ASSERT_EQ(Cli({"run", "--frames", "5", "--quiet", "--trace", trace.string(), "--data-dir", data()}).code, 0);
  std::ifstream in(trace);
  std::vector<nlohmann::json> events;
  // parse throws on a line that is not one complete JSON value, which fails the test, so this loop
  // is a check in itself.
  for (std::string line; std::getline(in, line);) events.push_back(nlohmann::json::parse(line));
  ASSERT_GE(events.size(), 2u);
  EXPECT_EQ(events[0]["kind"], "launch");
  // No seed was given on the command line, so this is the default.
  EXPECT_EQ(events[0]["seed"], 1);
  for (const auto& e : events) {
    EXPECT_TRUE(e.contains("frame") && e.contains("time") && e.contains("kind")) << e.dump();
  }
  // The scene event's position is left open; it is enough that one was written.
  bool scene = false;
  for (const auto& e : events) scene = scene || e["kind"] == "scene";
  EXPECT_TRUE(scene);
}

TEST_F(CliFixture, ScenarioTraceRecordsPrefWrites) {
  std::filesystem::path scn = dir.path() / "pay.scn";
  std::filesystem::path trace = dir.path() / "pay.jsonl";
  std::ofstream(scn) << "frames 3\n";
  // The real game's scenes may write prefs too; only the shape of a pref event is checked.
  ASSERT_EQ(Cli({"scenario", scn.string(), "--quiet", "--trace", trace.string()}).code, 0);
  ScenarioRunOptions o = TestRunOptions();
  std::ostringstream json;
  // The run writes through this pointer, so the stream has to outlive the call to RunText.
  o.json = &json;
  ASSERT_EQ(RunText("frames 3\ntap Canvas/Play\n", o).code, kScenarioPassed);
  std::istringstream lines(json.str());
  int prefs = 0;
  for (std::string line; std::getline(lines, line);) {
    auto e = nlohmann::json::parse(line);
    // Other events and other keys are passed over, as the scene may store more than the coins.
    if (e["kind"] != "pref" || e["key"] != "InGameCoins") continue;
    ++prefs;
    EXPECT_EQ(e["op"], "set");
    // The value is written as text whatever its type, and the type stands in a field beside it.
    EXPECT_EQ(e["value"], "500");
    EXPECT_EQ(e["type"], "int");
  }
  // Guards against the loop having matched nothing, and against one payment being recorded twice.
  EXPECT_EQ(prefs, 1);
}

TEST_F(CliFixture, WrongOptionsExitWith2AndSayWhy) {
  struct Case {
    std::vector<std::string> args;
    const char* says;
  };
  // toaster appears twice because the message needs two parts: the name that was not found and the
  // list of names that would be.
  const Case cases[] = {
      {{"fly"}, "fly"},
      {{"run", "--frames", "-3"}, "--frames"},
      {{"--device", "toaster", "run"}, "no device profile toaster"},
      {{"--device", "toaster", "run"}, "known: "},
      {{"--content", "/nonexistent/content", "run"}, "the content folder /nonexistent/content does not exist"},
      {{"scenario", "/nonexistent/x.scn"}, "cannot read the scenario /nonexistent/x.scn"},
      {{"run", "--trace", "/nonexistent/dir/t.jsonl"}, "cannot write the trace file"},
      {{"prefs"}, "subcommand is required"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = c.args;
    args.push_back("--data-dir");
    args.push_back(data());
    CliRun r = Cli(args);
    EXPECT_EQ(r.code, 2) << c.args[0];
    EXPECT_THAT(r.err, HasSubstr(c.says)) << c.args[0];
  }
}

TEST_F(CliFixture, ScenarioExitCodesThroughTheCommand) {
  struct Case {
    const char* text;
    int code;
  };
  // The three codes in order: every step passed, an expectation failed, and a line that is no
  // scenario command.
  const Case cases[] = {{"frames 2\nexpect trace launch == 1\n", 0},
                        {"frames 2\nexpect trace launch == 3\n", 1},
                        {"frames 2\nsing\n", 2}};
  for (const Case& c : cases) {
    std::filesystem::path scn = dir.path() / "c.scn";
    std::ofstream(scn) << c.text;
    CliRun r = Cli({"scenario", scn.string(), "--quiet"});
    EXPECT_EQ(r.code, c.code) << c.text << r.err;
  }
}

TEST_F(CliFixture, PluginsAddOptionsCommandsAndInstallers) {
  // Static because the installer stays registered after this test ends; it also lets the lambda
  // use the list without capturing it.
  static std::vector<std::string> installed;
  CommandRegistry::AddOption("test-source", "FILE", "a source only the test reads");
  GameHost::AddInstaller("test-recorder", [](GameHost& host) {
    // Later hosts in this process run the installer too. Without the option it does nothing, so
    // the other tests are not disturbed.
    if (auto v = host.Setting("test-source")) installed.push_back(*v + "@" + host.engine().buildList()[0].name);
  });
  CommandRegistry::AddCommand("test-echo", "prints a plug-in option", [](CLI::App&) {
    // The callback receives the parsed common options, which is where the value of a plug-in's own
    // option is found.
    return CommandRegistry::Run([](CommandContext& ctx) {
      ctx.out << "source=" << ctx.common.settings["test-source"] << '\n';
      return 0;
    });
  });
  CliRun echo = Cli({"test-echo", "--test-source", "remote.json"});
  EXPECT_EQ(echo.code, 0) << echo.err;
  EXPECT_EQ(echo.out, "source=remote.json\n");

  // The same option now reaches a host. The recorded scene name shows that the engine already had
  // its build list when the installer ran.
  ASSERT_EQ(Cli({"run", "--frames", "1", "--test-source", "a.json", "--data-dir", data()}).code, 0);
  // Exactly one entry, so the installer ran once and test-echo before it recorded nothing.
  EXPECT_EQ(installed, (std::vector<std::string>{"a.json@" + GameBuildList()[0].name}));
  auto names = GameHost::InstallerNames();
  EXPECT_NE(std::find(names.begin(), names.end(), "test-recorder"), names.end());
}

// Writes a random draw to the prefs every frame.
class Dice : public Behaviour {
 public:
  void Update() override { PrefsStore::SetInt("Roll", Random::Range(0, 1000000)); }
};

std::string Rolls(uint64_t seed) {
  HostOptions h;
  h.seed = seed;
  // Keeps installers registered by other tests or plug-ins from adding events, which would tie the
  // trace to more than the seed.
  h.runInstallers = false;
  h.buildList = std::vector<SceneDef>{{"Dice", [] { GameObject::Create("Dice")->AddComponent<Dice>(); }}};
  std::ostringstream json;
  {
    // The inner block destroys the session before the text is read, so anything it writes on
    // closing is included.
    Session s(h, SessionOutput{nullptr, &json, false});
    for (int i = 0; i < 20; ++i) s.Step();
  }
  return json.str();
}

TEST(SessionSeed, SameSeedSameTraceAnotherSeedAnother) {
  std::string a = Rolls(7);
  // Without this, two traces that lacked the rolls would compare equal and prove nothing about the
  // seed.
  EXPECT_THAT(a, HasSubstr("\"key\":\"Roll\""));
  EXPECT_EQ(a, Rolls(7));
  // Twenty draws from a range of a million make an accidental match between two seeds practically
  // impossible.
  EXPECT_NE(a, Rolls(8));
}

}  // namespace
