// The analytics reports: the guard before and after the service is usable,
// the first-time pages, the level and video events with their parameters in
// order, the names that depend on the scene, and what reaches the durable queue.
#include "LiveOpsFixture.h"
#include "ads/AdsAnalytics.h"
#include "foundation/PoliceCar_Gameconfigs.h"
#include "menus/Level_selection_UI.h"

using namespace pc;
using namespace pc::testing;

namespace {

// Reports are checked in two places: the engine's trace, read through EventNames and Events as
// soon as the call returns, and the analytics queue, read through Sent after an engine step.
// LaunchIn leaves the service not yet usable, and a test that needs it usable asserts
// ServiceUsable() before reporting.
class Analytics : public LiveOpsTest {
 protected:
  // A launch whose manager is up but whose check has not run yet.
  void LaunchIn(const char* scene = "Boot") { Launch({.ads = false, .activeScene = scene}); }

  // Lists one kind of record at a time, so screens and user properties do not count as events. The
  // tests index the result in the order the reports were made.
  std::vector<AnalyticsRecord> Sent(AnalyticsKind kind = AnalyticsKind::Event) {
    AnalyticsQuery q;
    q.kind = kind;
    return analytics->List(q);
  }
  // Joins the parameters in their stored order as name=value with single spaces, for example
  // "level=12 car=4 vcount=3", so one string comparison checks names, values and order together. A
  // value that is neither text nor a 64-bit integer leaves nothing after its equals sign.
  static std::string Params(const AnalyticsRecord& r) {
    std::string out;
    for (const AnalyticsParameter& p : r.parameters) {
      out += (out.empty() ? "" : " ") + p.name + "=";
      if (const auto* s = std::get_if<std::string>(&p.value)) {
        out += *s;
      } else if (const auto* i = std::get_if<int64_t>(&p.value)) {
        out += std::to_string(*i);
      }
    }
    return out;
  }
};

// Pairs a report with the name it must put in the log when it is turned away.
struct Guarded {
  const char* operation;
  std::function<void()> call;
};

// Makes the same seven calls twice, before and after the service is usable. The first round must
// leave no trace beyond the log, and the second must send one event per call.
TEST_F(Analytics, GuardedReportsLogTheirNameAndSendNothingUntilTheServiceIsUsable) {
  LaunchIn();
  const std::vector<Guarded> guarded = {
      {"fireInMenu", [] { Firebase_Manager_kx::fireInMenu(2); }},
      {"fireLS", [] { Firebase_Manager_kx::fireLS(2); }},
      {"fireCS", [] { Firebase_Manager_kx::fireCS(2); }},
      {"fireLCompleted", [] { Firebase_Manager_kx::fireLCompleted(2); }},
      {"fireLFail", [] { Firebase_Manager_kx::fireLFail(2, failCoz::water); }},
      {"fireLStarted", [] { Firebase_Manager_kx::fireLStarted(4, 2); }},
      {"fireQuit", [] { Firebase_Manager_kx::fireQuit(true); }},
  };
  for (const Guarded& g : guarded) {
    // Cleared for each call, so a line left by an earlier report cannot satisfy the check for this
    // one.
    Log::Clear();
    g.call();
    EXPECT_TRUE(Log::Contains(std::string("fire not inited ") + g.operation)) << g.operation;
    EXPECT_EQ(Log::Lines().back().level, LogLevel::Error);
  }
  EXPECT_TRUE(EventNames().empty());
  EXPECT_TRUE(Events("screen").empty());
  // These flags mark a page as already seen. Had a refused report set one, the second round would
  // give the repeat name, such as "inMenuPage", in place of "inMenu1stTime".
  EXPECT_FALSE(Firebase_Manager_kx::menuCame || Firebase_Manager_kx::lSCame || Firebase_Manager_kx::cSCame);

  ASSERT_TRUE(ServiceUsable());
  Log::Clear();
  for (const Guarded& g : guarded) g.call();
  EXPECT_FALSE(Log::Contains("fire not inited"));
  // The names follow the order of the table above. The true passed to fireQuit selects
  // "quitAt0LVL"; with false the event is "quitAt" and carries a parameter.
  EXPECT_EQ(EventNames(), (std::vector<std::string>{"inMenu1stTime", "inLevels1stTime", "inCars1stTime", "level_up",
                                                    "level_end", "level_start", "quitAt0LVL"}));
  engine->Step(1.0 / 60);
  // The three page reports also set screens, but those are records of another kind, so the count
  // stays at seven.
  EXPECT_EQ(Sent().size(), 7u);
}

// Six calls give five events, because the user property is queued as its own kind. The Boot scene
// counts as being outside a level, hence "exitInMenu" and not "exitInLevel".
TEST_F(Analytics, UnguardedReportsAreSentBeforeTheServiceIsUsable) {
  LaunchIn();
  Firebase_Manager_kx::fireTotalVideos("INA");
  Firebase_Manager_kx::fireShare();
  Firebase_Manager_kx::fireYesExitVideo(true, false);
  Firebase_Manager_kx::fireExitVideo(false);
  Firebase_Manager_kx::LogEvent("ExitPopup");
  Firebase_Manager_kx::SetUserProperty("LVP", "4");
  EXPECT_FALSE(Log::Contains("fire not inited"));
  EXPECT_EQ(EventNames(),
            (std::vector<std::string>{"totalVideosAds", "share", "YesExitNV", "exitInMenu", "ExitPopup"}));
  engine->Step(1.0 / 60);
  EXPECT_EQ(Sent().size(), 5u);
  auto props = Sent(AnalyticsKind::UserProperty);
  ASSERT_EQ(props.size(), 1u);
  EXPECT_EQ(props[0].name, "LVP");
}

TEST_F(Analytics, TheMenuOpenedThreeTimesIsAFirstTimeThenTwoRepeats) {
  LaunchIn();
  Firebase_Manager_kx::fireInMenu(0);  // before the service: it must not use up the first time
  ASSERT_TRUE(ServiceUsable());
  for (int i = 0; i < 3; ++i) Firebase_Manager_kx::fireInMenu(1);
  EXPECT_EQ(EventNames(), (std::vector<std::string>{"inMenu1stTime", "inMenuPage", "inMenuPage"}));
  std::vector<std::string> screens;
  for (const TraceEvent& e : Events("screen")) screens.push_back(e.FieldText("name") + "/" + e.FieldText("class"));
  EXPECT_EQ(screens, (std::vector<std::string>{"menu1/mC1", "menu2/mC2", "menu2/mC2"}));
  // Each screen is set before its event.
  const auto& all = engine->trace().events();
  // Looks at the entry directly before each event, so anything recorded between a screen and its
  // event fails too. This works because the test makes menu reports only; an event without a
  // screen, such as a share, would break it.
  for (size_t i = 0; i < all.size(); ++i) {
    if (all[i].kind == "event") {
      ASSERT_GT(i, 0u);
      EXPECT_EQ(all[i - 1].kind, "screen");
    }
  }
  engine->Step(1.0 / 60);
  // A screen is queued as a record of its own, with the screen's name as the record name and its
  // class as the single parameter.
  auto queued = Sent(AnalyticsKind::Screen);
  ASSERT_EQ(queued.size(), 3u);
  EXPECT_EQ(queued[0].name, "menu1");
  EXPECT_EQ(Params(queued[0]), "screen_class=mC1");
}

// The calls are interleaved so that a flag shared between pages would show: the first fireCS would
// then send "inCarsPage", because fireLS had already run.
TEST_F(Analytics, EachPageHasItsOwnFirstTime) {
  LaunchIn();
  ASSERT_TRUE(ServiceUsable());
  Firebase_Manager_kx::fireLS(0);
  Firebase_Manager_kx::fireCS(0);
  Firebase_Manager_kx::fireLS(0);
  Firebase_Manager_kx::fireInMenu(0);
  Firebase_Manager_kx::fireCS(0);
  EXPECT_EQ(EventNames(), (std::vector<std::string>{"inLevels1stTime", "inCars1stTime", "inLevelsPage", "inMenu1stTime",
                                                    "inCarsPage"}));
  std::vector<std::string> screens;
  for (const TraceEvent& e : Events("screen")) screens.push_back(e.FieldText("name") + "/" + e.FieldText("class"));
  EXPECT_EQ(screens, (std::vector<std::string>{"ls1/lsC1", "cs1/csC1", "ls2/lsC2", "menu1/mC1", "cs2/csC2"}));
}

// The level comes from different places. Failing, completing and quitting read SelectedLevelTemp,
// while starting takes it from its first argument: the start reports 8 although SelectedLevelTemp
// is 7.
TEST_F(Analytics, LevelEventsCarryTheLevelTheCarTheCauseAndTheBoostCountInOrder) {
  LaunchIn();
  ASSERT_TRUE(ServiceUsable());
  Level_selection_UI::SelectedLevelTemp = 12;
  Firebase_Manager_kx::countWatchedVideo = 3;
  // Failing and completing both report vcount=3, so neither resets the count. Starting a level
  // does, which is why it comes last here.
  Firebase_Manager_kx::fireLFail(4, failCoz::time);
  Firebase_Manager_kx::fireLCompleted(4);
  PoliceCar_Gameconfigs::inGameWentCounter = 3;
  Level_selection_UI::SelectedLevelTemp = 7;
  Firebase_Manager_kx::fireQuit(false);
  Firebase_Manager_kx::fireLStarted(8, 1);
  engine->Step(1.0 / 60);
  auto sent = Sent();
  ASSERT_EQ(sent.size(), 4u);
  EXPECT_EQ(sent[0].name, AnalyticsService::kEventLevelEnd);
  EXPECT_EQ(Params(sent[0]), "level=12 car=4 failcoz=time vcount=3");
  EXPECT_EQ(sent[1].name, AnalyticsService::kEventLevelUp);
  EXPECT_EQ(Params(sent[1]), "level=12 car=4 vcount=3");
  EXPECT_EQ(sent[2].name, "quitAt");
  // The value joins the selected level and inGameWentCounter with an underscore, 7 and 3 giving
  // "7_3".
  EXPECT_EQ(Params(sent[2]), "at=7_3");
  EXPECT_EQ(sent[3].name, AnalyticsService::kEventLevelStart);
  EXPECT_EQ(Params(sent[3]), "level=8 car=1");
  EXPECT_EQ(Firebase_Manager_kx::countWatchedVideo, 0);
  // The trace carries the same parameters, so a scenario sees what the back end receives.
  auto traced = Events("event");
  EXPECT_EQ(traced[0].FieldText("failcoz"), "time");
  EXPECT_EQ(traced[0].FieldText("vcount"), "3");
}

// The text sent is the name of the cause and not its number, so renaming an enumerator or its text
// changes what is reported.
TEST_F(Analytics, EveryFailCauseIsSentByName) {
  LaunchIn();
  ASSERT_TRUE(ServiceUsable());
  for (failCoz c : {failCoz::slipped, failCoz::time, failCoz::water, failCoz::escape}) {
    Firebase_Manager_kx::fireLFail(0, c);
  }
  std::vector<std::string> causes;
  for (const TraceEvent& e : Events("event")) causes.push_back(e.FieldText("failcoz"));
  EXPECT_EQ(causes, (std::vector<std::string>{"slipped", "time", "water", "escape"}));
}

// The reset has to come ahead of the guard. The log shows that the report was refused, yet the
// count is 0, so boosts from an earlier level do not carry into the next one.
TEST_F(Analytics, TheLevelStartResetsTheBoostCountEvenBeforeTheServiceIsUsable) {
  LaunchIn();
  Firebase_Manager_kx::countWatchedVideo = 4;
  Firebase_Manager_kx::fireLStarted(1, 0);
  EXPECT_EQ(Firebase_Manager_kx::countWatchedVideo, 0);
  EXPECT_TRUE(Log::Contains("fire not inited fireLStarted"));
}

// What is expected in one scene: the position parameter of the video total, then the event names
// for a share, for an exit with the video watched and for an exit without it.
struct SceneCase {
  const char* scene;
  const char* position;
  const char* share;
  const char* exitWatched;
  const char* exitNot;
};

// GoogleTest finds this by argument-dependent lookup and prints the scene's name for a failing
// case; without it the struct would be shown as raw bytes.
void PrintTo(const SceneCase& c, std::ostream* os) { *os << c.scene; }

// Analytics already derives from the GoogleTest base class, so only the parameter interface is
// added; TestWithParam would bring in that base a second time.
class AnalyticsInScene : public Analytics, public ::testing::WithParamInterface<SceneCase> {};

TEST_P(AnalyticsInScene, NamesAndPositionFollowWhetherTheRampLevelIsActive) {
  const SceneCase& c = GetParam();
  LaunchIn(c.scene);
  ASSERT_EQ(engine->activeScene().name, c.scene);
  // These reports take their level from the stored "CurrentLevel" and not from SelectedLevelTemp,
  // so the value 6 must turn up in the parameters.
  engine->prefs().SetIntValue("CurrentLevel", 6);
  Firebase_Manager_kx::fireTotalVideos("ANA");
  Firebase_Manager_kx::fireShare();
  Firebase_Manager_kx::fireExitVideo(true);
  Firebase_Manager_kx::fireExitVideo(false);
  engine->Step(1.0 / 60);
  auto sent = Sent();
  ASSERT_EQ(sent.size(), 4u);
  EXPECT_EQ(sent[0].name, "totalVideosAds");
  EXPECT_EQ(Params(sent[0]), std::string("level=6 type=ANA position=") + c.position);
  EXPECT_EQ(sent[1].name, c.share);
  EXPECT_TRUE(sent[1].parameters.empty());
  EXPECT_EQ(sent[2].name, c.exitWatched);
  EXPECT_EQ(Params(sent[2]), "level=6");
  EXPECT_EQ(sent[3].name, c.exitNot);
}

// "Zantorel_carJump" begins with the name of the ramp level but must count as a page, so matching
// the scene by prefix would fail here. The names are compared exactly, including the capital V in
// "exitRVideoInGame" against the small one in "exitRvideoInMenu". Scene names also serve as test
// names, which allow only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Scenes, AnalyticsInScene,
    ::testing::Values(SceneCase{"Zantorel", "inGame", "shareingame", "exitRVideoInGame", "exitInLevel"},
                      SceneCase{"Zantorel_carJump", "inPages", "share", "exitRvideoInMenu", "exitInMenu"},
                      SceneCase{"MainMenu", "inPages", "share", "exitRvideoInMenu", "exitInMenu"}),
    [](const auto& p) { return std::string(p.param.scene); });

TEST_F(Analytics, ExitVideoNamesByPlaceAndKind) {
  struct Case {
    bool isNormal, isInGame;
    const char* name;
  };
  LaunchIn();
  engine->prefs().SetIntValue("CurrentLevel", 9);
  // The first flag picks the ending, NV or RV, and the second adds "Ing": false and true give
  // "YesExitIngRV". Events pile up over the loop, so each pass looks at the last one.
  for (Case c : {Case{true, true, "YesExitIngNV"}, Case{false, true, "YesExitIngRV"}, Case{true, false, "YesExitNV"},
                 Case{false, false, "YesExitRV"}}) {
    Firebase_Manager_kx::fireYesExitVideo(c.isNormal, c.isInGame);
    ASSERT_EQ(EventNames().back(), c.name);
    EXPECT_EQ(Events("event").back().FieldText("level"), "9");
  }
}

// The ad code reports through its own forwarder; with the manager present those reach the service.
TEST_F(Analytics, TheAdCodesReportsReachTheService) {
  LaunchIn();
  ASSERT_TRUE(ServiceUsable());
  AdsAnalytics::fireInMenu(3);
  AdsAnalytics::fireTotalVideos("IRV");
  AdsAnalytics::SetUserProperty("LVC", "5");
  // The forwarded menu report goes through the same first-time rule as a direct call. The user
  // property is missing from this list because the trace keeps it under a kind of its own.
  EXPECT_EQ(EventNames(), (std::vector<std::string>{"inMenu1stTime", "totalVideosAds"}));
  ASSERT_EQ(Events("userProperty").back().FieldText("name"), "LVC");
}

}  // namespace
