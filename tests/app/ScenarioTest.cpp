// The scenario language: how lines split, which lines are refused (naming
// their line), and what each expectation reports when it fails.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/AppTestSupport.h"
#include "app/ScenarioCommands.h"

using namespace pc;
using namespace pc::testing;
using ::testing::HasSubstr;

namespace {

// Script text goes in as string literals at three depths: the line splitter, the parser, and whole
// runs against the small test game. The splitter and parser are called directly and judged on
// words, line numbers and messages. The rest goes through RunText, which gives back an exit code
// with the output and error text. That game is still in Boot after one frame and in Menu after
// three, so scripts that need the menu's objects play three frames first. Verbs come from a
// registry shared by the runs, to which one test adds its own.
struct SplitCase {
  const char* line;
  std::vector<std::string> words;
};

TEST(ScenarioSplit, WordsQuotesAndComments) {
  const SplitCase cases[] = {
      {"wait 2.5", {"wait", "2.5"}},
      {"  frames\t10  ", {"frames", "10"}},
      {"wait 2.5   # advance time", {"wait", "2.5"}},
      {"# only a comment", {}},
      {"", {}},
      {"expect text Canvas/Coins == \"1000\"", {"expect", "text", "Canvas/Coins", "==", "1000"}},
      {"expect toast == \"Already doubled this reward\"", {"expect", "toast", "==", "Already doubled this reward"}},
      {"expect text A == \"\"", {"expect", "text", "A", "==", ""}},
      {R"(expect log contains "say \"hi\" \\ now")", {"expect", "log", "contains", R"(say "hi" \ now)"}},
      {"expect toast == \"a # not a comment\"", {"expect", "toast", "==", "a # not a comment"}},
      {"link policecar://open#level3", {"link", "policecar://open#level3"}},
      {"tap DontDestroyOnLoad/AdManager/Rate\r", {"tap", "DontDestroyOnLoad/AdManager/Rate"}},
  };
  for (const SplitCase& c : cases) {
    // Fresh for each row, so words left by an earlier line cannot make a later one match.
    std::vector<std::string> words;
    std::string error;
    ASSERT_TRUE(SplitScenarioLine(c.line, words, error)) << c.line << ": " << error;
    EXPECT_EQ(words, c.words) << c.line;
  }
}

// The line counts from 1 over the whole source, blank and comment lines included, so the key after
// "# header" and an empty line is refused at 3. The message is only a fragment that the real one
// must contain.
struct BadCase {
  const char* source;
  int line;
  const char* message;
};

// All of these are refused by parsing alone, with no game launched. In "frames 1\nsing loudly" the
// good first line does not hide the bad second one, so a typo late in a script shows before any
// frame is played.
TEST(ScenarioParse, EachBadLineIsRefusedNamingItsLine) {
  const BadCase cases[] = {
      {"frames 1\nwait\n", 2, "takes 1 word after it, not 0"},
      {"wait abc", 1, "'abc' is not a number of seconds"},
      {"wait -1", 1, "is not a number of seconds"},
      {"frames 1.5", 1, "is not a count of frames"},
      {"frames 10 20", 1, "takes 1 word after it, not 2"},
      {"# header\n\nkey nosuchkey", 3, "no key is named 'nosuchkey'"},
      {"focus maybe", 1, "expects lost or gained"},
      {"relaunch now", 1, "takes no words"},
      {"tap", 1, "takes 1 word"},
      {"expect text A == \"open", 1, "never closed"},
      {"frames 1\nsing loudly", 2, "unknown command 'sing': no subsystem has registered it (known: "},
      {"Wait 1", 1, "unknown command 'Wait'"},
      {"expect", 1, "names nothing to check"},
      {"expect weather == sunny", 1, "nothing can check 'weather'"},
      {"expect pref InGameCoins = 1000", 1, "unknown operator '='"},
      {"expect pref InGameCoins ==", 1, "expects an operator"},
      {"expect pref InGameCoins == 1 2", 1, "has words after the value"},
      {"expect pref InGameCoins < many", 1, "compares numbers"},
      {"expect active Canvas/Page == yes", 1, "expects true or false"},
      {"expect interactable Canvas/Locked > true", 1, "compares with == or !="},
      {"expect event inMenu1stTime == often", 1, "compares a count"},
      {"expect log has \"x\"", 1, "unknown operator 'has'"},
      {"expect log == \"x\"", 1, "takes contains or !contains"},
      {"dump a b", 1, "at most one path"},
  };
  for (const BadCase& c : cases) {
    auto parsed = ParseScenario(c.source, "bad.scn");
    // ParseScenario returns either a Scenario or a ScenarioError. A null here means the bad line
    // was accepted, and the ASSERT below leaves before the pointer is used.
    auto* e = std::get_if<ScenarioError>(&parsed);
    ASSERT_NE(e, nullptr) << c.source;
    EXPECT_EQ(e->line, c.line) << c.source;
    EXPECT_THAT(e->message, HasSubstr(c.message)) << c.source;
  }
}

TEST(ScenarioParse, GoodFileKeepsLineNumbersAndSkipsComments) {
  auto parsed = ParseScenario("# first launch\nframes 3\n\nexpect scene == Menu  # loaded\nwait 0.5\n", "ok.scn");
  auto* s = std::get_if<Scenario>(&parsed);
  // The streamed part is evaluated only when the assertion fails, so std::get does not throw for a
  // file that parsed well.
  ASSERT_NE(s, nullptr) << std::get<ScenarioError>(parsed).message;
  ASSERT_EQ(s->lines.size(), 3u);
  EXPECT_EQ(s->lines[0].number, 2);
  EXPECT_EQ(s->lines[1].number, 4);
  EXPECT_EQ(s->lines[1].words, (std::vector<std::string>{"expect", "scene", "==", "Menu"}));
  EXPECT_EQ(s->lines[2].number, 5);
}

// A verb has a usage text, a check that runs while parsing and a step that runs in its turn. The
// three scripts reach the three exit codes: passed, refused by the check, and failed by the step.
TEST(ScenarioRegistry, ARegisteredVerbParsesAndRunsWithItsArguments) {
  // Static, so the step's lambda reaches it without a capture and it does not end with this test
  // body, as a local would while the command is still registered.
  static std::vector<std::string> seen;
  ScenarioCommands::Register("testsignal",
                             {"testsignal WORD",
                              [](const std::vector<std::string>& a) {
                                // An empty string accepts the words. Any other text refuses the
                                // line, and the parser adds the usage to it.
                                return a.size() == 1 ? std::string() : std::string("takes one word");
                              },
                              [](ScenarioContext& ctx, const std::vector<std::string>& a) {
                                // The check has let exactly one word through, so a[0] exists. The
                                // scene's name is recorded to show that the step waited its turn:
                                // "hello@Menu" is possible only after the frames before it.
                                seen.push_back(a[0] + "@" + ctx.engine().activeScene().name);
                                return a[0] == "bad" ? StepResult::Fail("good", "bad") : StepResult::Pass();
                              }});
  ScenarioRun ok = RunText("frames 3\ntestsignal hello\n");
  EXPECT_EQ(ok.code, kScenarioPassed) << ok.err;
  EXPECT_EQ(seen, (std::vector<std::string>{"hello@Menu"}));

  ScenarioRun refused = RunText("testsignal\n");
  EXPECT_EQ(refused.code, kScenarioInvalid);
  EXPECT_THAT(refused.err, HasSubstr("takes one word (usage: testsignal WORD)"));

  ScenarioRun failed = RunText("testsignal bad\nframes 1\n");
  EXPECT_EQ(failed.code, kScenarioFailed);
  EXPECT_THAT(failed.err, HasSubstr("test.scn:1: FAILED: testsignal bad"));
}

// A code of 0 is a pass and 1 a failed step. Each fragment must appear in the error text; an empty
// list leaves only the exit code to check.
struct ExpectCase {
  const char* name;
  const char* source;
  int code;
  std::vector<const char*> fragments;  // in the error output when it fails
};

// Each row becomes a test of its own, so one that fails does not stop the others.
class ScenarioExpectations : public ::testing::TestWithParam<ExpectCase> {};

TEST_P(ScenarioExpectations, PassOrFailWithWhatWasSeen) {
  const ExpectCase& c = GetParam();
  ScenarioRun r = RunText(c.source);
  EXPECT_EQ(r.code, c.code) << r.err << r.out;
  for (const char* f : c.fragments) EXPECT_THAT(r.err, HasSubstr(f));
}

const char* const kToMenu = "frames 3\n";

INSTANTIATE_TEST_SUITE_P(
    Table, ScenarioExpectations,
    ::testing::Values(
        ExpectCase{"SceneHolds", "frames 3\nexpect scene == Menu\n", 0, {}},
        ExpectCase{"SceneBeforeBoot", "expect scene == Menu\n", 1, {"seen:     no scene has loaded yet"}},
        ExpectCase{"SceneWrong", "frames 1\nexpect scene == Menu\n", 1,
                   {"test.scn:2: FAILED: expect scene == Menu", "expected: scene == Menu",
                    "seen:     scene Boot (build index 0)"}},
        ExpectCase{"TextHolds", "frames 3\nexpect text Canvas/Coins == \"1000\"\n", 0, {}},
        ExpectCase{"TextWrong", "frames 3\nexpect text Canvas/Coins == 900\n", 1, {"the text is 1000"}},
        ExpectCase{"TextNoComponent", "frames 3\nexpect text Canvas/Play == x\n", 1, {"Canvas/Play has no Text"}},
        ExpectCase{"TapPaysAndToasts",
                   "frames 3\ntap Canvas/Play\nexpect pref InGameCoins == 500\nexpect text Canvas/Coins == 500\n"
                   "expect toast == \"Already doubled this reward\"\nexpect event coinsDoubled == 1\n"
                   "expect log contains \"paid 500\"\nexpect trace tap == 1\n",
                   0,
                   {}},
        ExpectCase{"PrefWrongShowsValueAndType", "frames 3\ntap Canvas/Play\nexpect pref InGameCoins >= 1000\n", 1,
                   {"expected: InGameCoins >= 1000", "seen:     InGameCoins = 500 (int)"}},
        ExpectCase{"PrefMissing", "frames 3\nexpect pref InGameCoins == 0\n", 1, {"InGameCoins is not stored"}},
        ExpectCase{"PrefAbsentAndPresent", "frames 3\nexpect pref InGameCoins absent\nexpect pref Launches present\n",
                   0,
                   {}},
        ExpectCase{"PrefAbsentFails", "frames 3\nexpect pref Launches absent\n", 1,
                   {"expected: Launches absent", "seen:     Launches = 1 (int)"}},
        ExpectCase{"ActiveHolds", "frames 3\nexpect active Canvas/Page == false\nexpect active Canvas/Play == true\n", 0,
                   {}},
        ExpectCase{"ActiveWrongSaysWhy", "frames 3\nexpect active Canvas/Page/Close == true\n", 1,
                   {"it is under Canvas/Page, which is switched off"}},
        ExpectCase{"ActiveMissingObject", "frames 3\nexpect active Canvas/Pag == false\n", 1,
                   {"no object at Canvas/Pag; nearest: Canvas/Page"}},
        ExpectCase{"InteractableHolds", "frames 3\nexpect interactable Canvas/Locked == false\n", 0, {}},
        ExpectCase{"InteractableWrong", "frames 3\nexpect interactable Canvas/Locked == true\n", 1,
                   {"Canvas/Locked is not interactable"}},
        ExpectCase{"InteractableNoWidget", "frames 3\nexpect interactable Canvas/Coins == true\n", 1,
                   {"has no Button, Slider or Dropdown"}},
        ExpectCase{"ToastNone", "frames 3\nexpect toast == hi\n", 1, {"no toast has been shown in this launch"}},
        ExpectCase{"ToastWrong", "frames 3\ntap Canvas/Play\nexpect toast == \"Video not ready\"\n", 1,
                   {"the last toast is \"Already doubled this reward\""}},
        ExpectCase{"EventCountWrong", "frames 3\ntap Canvas/Play\ntap Canvas/Play\nexpect event coinsDoubled == 1\n",
                   1,
                   {"sent 2 times"}},
        ExpectCase{"LogMissing", "frames 3\ntap Canvas/Play\nexpect log contains \"check the sound\"\n", 1,
                   {"expected: a log line that contains \"check the sound\"", "no such line", "paid 500 coins"}},
        ExpectCase{"LogUnwanted", "frames 3\ntap Canvas/Play\nexpect log !contains paid\n", 1,
                   {"paid 500 coins"}},
        ExpectCase{"NoErrors", "frames 3\nexpect errors == 0\nexpect warnings == 0\n", 0, {}},
        ExpectCase{"TapMissingNamesNearest", "frames 3\ntap Canvas/Pley\n", 1,
                   {"test.scn:2: FAILED: tap Canvas/Pley", "no object at Canvas/Pley; nearest: Canvas/Play"}},
        ExpectCase{"TapNotInteractable", "frames 3\ntap Canvas/Locked\n", 1, {"Canvas/Locked is not interactable"}},
        ExpectCase{"TapInactive", "frames 3\ntap Canvas/Page/Close\n", 1,
                   {"Canvas/Page/Close is not active in hierarchy: it is under Canvas/Page"}},
        ExpectCase{"StopsAtFirstFailure", "frames 3\nexpect scene == Boot\nexpect scene == Nowhere\n", 1,
                   {"test.scn:2: FAILED"}},
        ExpectCase{"QuitStopsFrames", "frames 3\ntap Canvas/Quit\nwait 5\nexpect trace quit == 1\n", 0, {}}),
    [](const ::testing::TestParamInfo<ExpectCase>& p) { return std::string(p.param.name); });

// A wait is played as ordinary frames, not as one long step, so its length can be read from the
// summary's frame count.
TEST(ScenarioRun, WaitAdvancesRealTimeFrameByFrame) {
  ScenarioRun r = RunText("wait 2.5\nframes 10\n");
  ASSERT_EQ(r.code, kScenarioPassed) << r.err;
  // 60 fps: 150 frames for 2.5 s, then 10 more.
  EXPECT_THAT(r.out, HasSubstr("frames:        160"));
}

// A run ended from outside (the window closed after frame N) passes only when
// every line ran to its end; otherwise it names the lines it did not run.
TEST(ScenarioRun, ARunEndedBeforeTheScriptDidFailsNamingTheLinesNotRun) {
  struct Case {
    const char* name;
    const char* text;
    // Counted from 1 over the whole run, not within a line.
    int endsAfterFrame;
    int code;
    const char* says;  // on the error stream; nullptr: passed
  };
  const Case cases[] = {
      {"during a wait", "wait 1\nexpect scene == Nowhere\n", 30, kScenarioFailed,
       "test.scn:1: NOT RUN: the run ended during 'wait 1': 2 of 2 commands (lines 1 to 2) did not run to their end"},
      {"between lines", "frames 10\n\nexpect scene == Nowhere\n", 10, kScenarioFailed,
       "test.scn:3: NOT RUN: the run ended before 'expect scene == Nowhere': 1 of 2 commands (line 3) did not run"},
      {"with the last frame", "frames 10\nexpect scene == Menu\nframes 2\n", 12, kScenarioPassed, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScenarioRunOptions o = TestRunOptions();
    // Returning false ends the run. With endsAfterFrame at 30 the hook returns true for frames 1
    // to 29 and false on the 30th. The counter lives in the lambda, so each row starts again from
    // zero.
    o.afterFrame = [frame = 0, c](Engine&) mutable { return ++frame < c.endsAfterFrame; };
    ScenarioRun r = RunText(c.text, o);
    EXPECT_EQ(r.code, c.code) << r.err;
    if (c.says) {
      EXPECT_THAT(r.err, HasSubstr(c.says));
      EXPECT_THAT(r.out, ::testing::Not(HasSubstr("passed")));
    } else {
      // Only the third row has no message, which is why its numbers can be written out here.
      EXPECT_THAT(r.out, HasSubstr("test.scn: passed (3 commands, 12 frames)"));
    }
  }
}

// The wait after the quit plays none of its 300 frames and still passes, so a script can go on to
// its relaunch.
TEST(ScenarioRun, QuitEndsTheFramesUntilARelaunch) {
  ScenarioRun r = RunText("frames 3\ntap Canvas/Quit\nwait 5\nrelaunch\nframes 3\nexpect scene == Menu\n");
  ASSERT_EQ(r.code, kScenarioPassed) << r.err;
  EXPECT_THAT(r.out, HasSubstr("the game has quit"));
  EXPECT_THAT(r.out, HasSubstr("frames:        6"));  // 3 before the quit, none while quit, 3 after the relaunch
}

// A relaunch opens the same data folder again: Launches goes from 1 to 2, and the 500 coins are
// there without another tap. What was only shown, such as a toast, does not carry over, and the
// last line fails on purpose to prove it.
TEST(ScenarioRun, RelaunchKeepsThePrefsOfTheDataFolder) {
  ScenarioRun r = RunText(
      "frames 3\ntap Canvas/Play\nexpect pref Launches == 1\n"
      "relaunch\nframes 1\nexpect text Launch == 2\nframes 2\nexpect pref Launches == 2\nexpect pref InGameCoins == 500\n"
      "expect toast == \"Already doubled this reward\"\n");
  // The toast belonged to the first launch.
  EXPECT_EQ(r.code, kScenarioFailed) << r.err;
  EXPECT_THAT(r.err, HasSubstr("test.scn:10: FAILED"));
  EXPECT_THAT(r.err, HasSubstr("no toast has been shown in this launch"));
}

// Unlike toasts, events are counted across relaunches: one tap in each of two launches makes 2.
TEST(ScenarioRun, EventsCountOverEveryLaunch) {
  ScenarioRun r = RunText("frames 3\ntap Canvas/Play\nrelaunch\nframes 3\ntap Canvas/Play\nexpect event coinsDoubled == 2\n");
  EXPECT_EQ(r.code, kScenarioPassed) << r.err;
}

TEST(ScenarioRun, EachRunStartsOnAFreshFolderUnlessOneIsGiven) {
  ScenarioRun first = RunText("frames 3\nexpect pref Launches == 1\n");
  ScenarioRun again = RunText("frames 3\nexpect pref Launches == 1\n");
  EXPECT_EQ(first.code, kScenarioPassed) << first.err;
  EXPECT_EQ(again.code, kScenarioPassed) << again.err;

  // With a folder given, the second run finds what the first one stored and counts launch 2.
  TempDir dir;
  EXPECT_EQ(RunText("frames 3\n", TestRunOptions(dir.path())).code, kScenarioPassed);
  ScenarioRun kept = RunText("frames 3\nexpect pref Launches == 2\n", TestRunOptions(dir.path()));
  EXPECT_EQ(kept.code, kScenarioPassed) << kept.err;
}

// TMPDIR points at an empty folder for both runs, so whatever a run leaves behind can be seen
// there.
TEST(ScenarioRun, TheTemporaryFolderGoesAwayAfterwards) {
  TempDir tmp;
  const char* old = std::getenv("TMPDIR");
  // Copied before setenv, which may invalidate the pointer that getenv returned.
  std::string saved = old ? old : "";
  setenv("TMPDIR", tmp.path().c_str(), 1);
  ScenarioRunOptions o = TestRunOptions();
  o.keepData = true;
  ScenarioRun kept = RunText("frames 3\n", o);
  ASSERT_EQ(kept.code, kScenarioPassed);
  // 13 is the length of "data folder: ", so the text starts at the path and is cut at the line's
  // end below.
  std::string line = kept.out.substr(kept.out.find("data folder: ") + 13);
  std::filesystem::path dir = line.substr(0, line.find('\n'));
  EXPECT_TRUE(std::filesystem::exists(dir / "prefs.db"));
  // The kept folder has to go first, or the check for an empty folder at the end would fail
  // because of this run.
  std::filesystem::remove_all(dir);

  o.keepData = false;
  ScenarioRun gone = RunText("frames 3\n", o);
  // Put back before the next ASSERT, which may leave the test. A variable that was not set is
  // removed again, since an empty TMPDIR is not the same as none.
  if (old) {
    setenv("TMPDIR", saved.c_str(), 1);
  } else {
    unsetenv("TMPDIR");
  }
  ASSERT_EQ(gone.code, kScenarioPassed);
  EXPECT_TRUE(std::filesystem::is_empty(tmp.path()));
}

// [off] marks an object that is itself switched off, [inactive parent] one that is off only
// through an object above it. Close still reads as interactable because that is the button's own
// state, whatever its parents are.
TEST(ScenarioRun, DumpPrintsPathsStatesAndComponents) {
  ScenarioRun r = RunText("frames 3\ndump\ndump Canvas/Page\n");
  ASSERT_EQ(r.code, kScenarioPassed) << r.err;
  EXPECT_THAT(r.out, HasSubstr("scene \"Menu\" (build index 1)"));
  EXPECT_THAT(r.out, HasSubstr("Canvas/Coins  Text(\"1000\")"));
  EXPECT_THAT(r.out, HasSubstr("Canvas/Locked  Button(not interactable)"));
  EXPECT_THAT(r.out, HasSubstr("Canvas/Page  [off]"));
  EXPECT_THAT(r.out, HasSubstr("Canvas/Page/Close  [inactive parent]  Button(interactable)"));
}

}  // namespace
