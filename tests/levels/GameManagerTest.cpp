/*
 * Drives a headless launch of the shipped content through the run of a level: start, countdown,
 * pause, respawn, give up, outcomes and the unlock of the next level. The fixture opens level 1
 * and keeps pointers to the two managers; cases then call their public methods or overwrite the
 * remaining time, step frames, and read back page visibility, prefs and the engine's event trace.
 * Static state such as the fail cause outlives a launch, so cases that check it set it first. The
 * unlock test builds its own engine for each level instead of using the fixture.
 */
#include "levels/M_GameManager.h"
#include "menus/Level_selection_UI.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "LevelTestSupport.h"
#include "foundation/PrefKeys.h"
#include "levels/GameOverController.h"
#include "levels/M_PlayerController.h"
#include "levels/MissionController.h"
#include "levels/PreLevelFail.h"
#include "platform/engine/Input.h"
#include "platform/engine/PrefsStore.h"
#include "platform/engine/Rendering.h"
#include "platform/engine/Time.h"
#include "platform/vehicle/VehicleController.h"
#include "scenes/LevelTable.h"
#include "services/Firebase_Manager_kx.h"

namespace pc {
namespace {

using testing::EventsOf;

// The game launched on memory prefs, then level 1 of the shipped content.
class GameManagerTest : public ::testing::Test {
 protected:
  // GoogleTest calls this before each case, and table-driven cases call it again for every row, so
  // a row starts from a new launch with nothing left of the row before. Both manager pointers are
  // fetched again because the earlier ones belonged to the engine just ended.
  void SetUp() override {
    engine.reset();  // a case that starts over ends the launch before it
    engine = std::make_unique<Engine>(testing::ShippedContent());
    ASSERT_TRUE(testing::OpenLevelFromMenu(*engine, 1));
    engine->Step();
    gm = M_GameManager::max.get();
    ASSERT_NE(gm, nullptr);
    mc = MissionController::max.get();
    ASSERT_NE(mc, nullptr);
  }
  // Steps whole frames, not wall time. The added 0.5 rounds to the nearest frame, since the cast
  // alone would cut off a quotient that lands just under a whole number. Frames run even at time
  // scale 0, which the pause case relies on.
  void Seconds(double s) {
    const int frames = static_cast<int>(s / engine->HeadlessFrameTime() + 0.5);
    for (int i = 0; i < frames; ++i) engine->Step();
  }
  // Counts over the whole trace so far, so a case that wants the beeps of one stretch takes a
  // count before it and subtracts.
  int Beeps() {
    int n = 0;
    for (const TraceEvent& e : EventsOf(*engine, "sound")) n += e.FieldText("clip") == "warningbeep";
    return n;
  }
  // False also when there is no pre-fail page object at all. The check is on the hierarchy, so a
  // page that is itself on under a hidden parent counts as not shown.
  bool PreFailShown() { return gm->preLevel && gm->preLevel->gameObject()->activeInHierarchy(); }

  // Owns everything the two raw pointers below point into; they dangle once it is reset, until
  // SetUp fetches them again.
  std::unique_ptr<Engine> engine;
  M_GameManager* gm = nullptr;
  MissionController* mc = nullptr;
};

TEST_F(GameManagerTest, LevelStartPlacesOneCarAtTheStartFacingTheRamp) {
  const LevelTable table = LevelTable::Load(std::filesystem::path(PC_SOURCE_DIR) / "content");
  ASSERT_NE(table.level(1), nullptr);
  EXPECT_EQ(mc->missionValue, table.level(1)->timeLimit) << "level 1's limit";
  M_PlayerController* car = M_PlayerController::max.get();
  ASSERT_NE(car, nullptr);
  EXPECT_NEAR(Vector3::Distance(car->transform().position(), mc->levelStartPoint->transform().position()), 0, 0.5f);
  const Vector3 ahead = car->transform().forward();
  // Forward has length 1, so a z above 0.99 keeps the heading within about 8 degrees of straight
  // down +z.
  EXPECT_GT(ahead.z, 0.99f) << "faces the look-at point down the track";
  EXPECT_TRUE(gm->isGameStarted);
  EXPECT_TRUE(gm->timeText->gameObject()->activeSelf());
  EXPECT_EQ(Time::timeScale(), 1);
}

// Per tick: the value shown, whether it beeped, and whether the pre-fail page is up.
TEST_F(GameManagerTest, CountdownWarnsFromSixAndStopsAtThree) {
  struct Case {
    int limit;
    std::vector<int> shown;  // after each of the first ticks
    int beeps;               // over those ticks
    bool preFail;
    failCoz cause;
  };
  // The beep counts match one beep for each listed tick that shows 6 or less, the held 3s
  // included: from 9 the values 6, 5, 4, 3, 3, 3 give 6. A limit that starts at 3 steps straight
  // to 2, so it never stops for the page and runs down to 0.
  const Case cases[] = {
      {9, {8, 7, 6, 5, 4, 3, 3, 3}, 6, true, failCoz::time},
      {6, {5, 4, 3, 3}, 4, true, failCoz::time},
      {4, {3, 3, 3}, 3, true, failCoz::time},
      {3, {2, 1, 0}, 3, false, failCoz::time},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("limit " + std::to_string(c.limit));
    SetUp();
    // A cause other than time is planted first, so the check below passes only if the countdown
    // itself wrote the cause.
    Firebase_Manager_kx::currentReason = failCoz::slipped;
    mc->missionValue = c.limit;
    const int before = Beeps();
    for (int expected : c.shown) {
      Seconds(1);
      EXPECT_EQ(mc->missionValue, expected);
    }
    EXPECT_EQ(Beeps() - before, c.beeps);
    EXPECT_EQ(PreFailShown(), c.preFail);
    EXPECT_EQ(gm->isTimeAboutToOver, c.preFail);
    EXPECT_EQ(Firebase_Manager_kx::currentReason, c.cause);
    EXPECT_EQ(gm->timeText->color, Color(1, 0, 0)) << "red in the warning";
    // The page holds the run open with no failure recorded yet; only the row that gets no page has
    // failed by now.
    EXPECT_EQ(gm->LevelFailObj->levelisFailedOnce, !c.preFail) << "at 0 the level fails at once";
  }
}

TEST_F(GameManagerTest, PauseStopsTheCountdownAndItsBeeps) {
  mc->missionValue = 6;
  // The extra 0.05 s puts the first tick, 6 to 5, clearly inside the wait. The clock is then just
  // past a tick, so one second after resuming holds exactly one more, 5 to 4.
  Seconds(1.05);
  const int beeps = Beeps();
  gm->OnPauseButton();
  EXPECT_EQ(Time::timeScale(), 0);
  EXPECT_TRUE(gm->PausePage->activeSelf());
  // Five seconds of frames at time scale 0 would be five ticks if the countdown ignored the pause.
  Seconds(5);
  EXPECT_EQ(Beeps(), beeps);
  EXPECT_EQ(mc->missionValue, 5);
  gm->OnResumeButton();
  Seconds(1);
  EXPECT_EQ(Beeps(), beeps + 1);
  EXPECT_EQ(mc->missionValue, 4);
}

TEST_F(GameManagerTest, RespawnCases) {
  struct Case {
    const char* name;
    bool timeWarning;
    int savepointNum, currentSavePoint;
    bool newCar;
    int where;  // -1 start, else save point index
  };
  // A save point count above zero decides that a save point is used, and the current index picks
  // which: count 2 with index 1 gives point 1, count 1 with index 0 gives point 0, count 0 gives
  // the level start. The time warning row has save points too, yet keeps its car, so its position
  // is not compared.
  const Case cases[] = {
      {"time warning", true, 2, 1, false, -1},
      {"after a save point", false, 2, 1, true, 1},
      {"save point count only", false, 1, 0, true, 0},
      {"no save point", false, 0, 0, true, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    Seconds(2.5);
    M_PlayerController* first = M_PlayerController::max.get();
    ASSERT_NE(first, nullptr);
    if (c.timeWarning) {
      // One tick takes 4 to 3, where the countdown stops and the warning page takes over; this
      // reaches the respawn without a crash.
      mc->missionValue = 4;
      Seconds(1.05);
      ASSERT_TRUE(gm->isTimeAboutToOver);
      EXPECT_FALSE(first->gameObject()->activeSelf()) << "no car drives behind the page";
    } else {
      gm->LevelFailed();
      engine->Step();
    }
    // Set by hand in place of driving through the save points, and after the failure, so that
    // nothing before the respawn can change them.
    gm->savepointNum = c.savepointNum;
    gm->currentSavePoint = c.currentSavePoint;
    gm->generateCarAtSavePoint();
    engine->Step();
    // Read again, because a respawn may have put another car in the singleton; comparing it with
    // the first tells whether the car was kept or replaced.
    M_PlayerController* now = M_PlayerController::max.get();
    ASSERT_NE(now, nullptr);
    EXPECT_EQ(now != first, c.newCar);
    EXPECT_FALSE(gm->isTimeAboutToOver);
    if (c.timeWarning) {
      EXPECT_EQ(mc->missionValue, 60) << "exactly 60 s, whatever the limit";
    }
    // Exactly one car takes input: the earlier one is out of play.
    EXPECT_TRUE(now->gameObject()->activeInHierarchy());
    if (c.newCar) {
      // The replaced car is switched off and not destroyed, which is why its pointer can still be
      // read here.
      EXPECT_FALSE(first->gameObject()->activeSelf());
    }
    const Vector3 expected = c.where < 0 ? mc->levelStartPoint->transform().position()
                                         : mc->savePoints[static_cast<size_t>(c.where)]->transform().position();
    if (c.newCar) {
      EXPECT_NEAR(Vector3::Distance(now->transform().position(), expected), 0, 0.5f);
    }
    // Input and camera code may look the player up through either singleton, so both have to name
    // the same car.
    EXPECT_EQ(VehicleController::Player(), now->GetComponent<VehicleController>());
  }
}

TEST_F(GameManagerTest, LevelOutOfRangePlaysTheFirstAndABadCarIndexUsesCarZero) {
  EXPECT_EQ(gm->TemplateIndex(1), 0);
  // Levels count from 1 and templates from 0, so the last valid level is the size of the list and
  // maps to size minus 1.
  EXPECT_EQ(gm->TemplateIndex(static_cast<int>(gm->Missions.size())), static_cast<int>(gm->Missions.size()) - 1);
  Log::Clear();
  EXPECT_EQ(gm->TemplateIndex(0), 0) << "none chosen yet";
  EXPECT_EQ(Log::Count(LogLevel::Error), 0);
  EXPECT_EQ(gm->TemplateIndex(-1), 0);
  EXPECT_EQ(gm->TemplateIndex(99), 0);
  // One error each for -1 and 99, none for 0. The 99 is out of range only while there are fewer
  // than 99 missions.
  EXPECT_EQ(Log::Count(LogLevel::Error), 2);
  PrefsStore::SetInt("Selected_Car", 42);
  EXPECT_EQ(gm->CarIndex(), 0);
  PrefsStore::SetInt("Selected_Car", -1);
  EXPECT_EQ(gm->CarIndex(), 0);
  EXPECT_TRUE(Log::Contains("Car 42 is not among"));
}

// One button does two things, chosen by whether the player's car is alive: the first press fails
// the run and clears that flag, so the second press leaves for the menu.
TEST_F(GameManagerTest, GivingUpFailsWithEscapeOnce) {
  Seconds(2.5);
  ASSERT_TRUE(M_GameManager::PlayerCarAlive);
  gm->EscapeToLevelFailOrCarSelection();
  EXPECT_EQ(Firebase_Manager_kx::currentReason, failCoz::escape);
  EXPECT_TRUE(gm->LevelFailObj->levelisFailedOnce);
  EXPECT_FALSE(M_GameManager::PlayerCarAlive);
  // Without a live car the same button goes back to the menu.
  gm->EscapeToLevelFailOrCarSelection();
  EXPECT_TRUE(gm->fakeLoadingObj->activeSelf());
  Seconds(1);
  EXPECT_EQ(engine->activeScene().name, "MainMenu");
}

TEST_F(GameManagerTest, TheClockStopsOnceTheLevelIsComplete) {
  Seconds(2.5);
  // Low enough to show a running clock: without the stop, the 4 s below would take it to 3 and
  // open the pre-fail page.
  mc->missionValue = 5;
  gm->LevelCompleted();
  Seconds(4);
  EXPECT_EQ(mc->missionValue, 5);
  EXPECT_FALSE(PreFailShown());
  EXPECT_TRUE(gm->LevelCompletedObj->LevelCompletedPage->activeInHierarchy());
}

// Whichever way the level ends, and while it waits on the pre-fail page, no
// pedal and no button of the run (pause, give up, fog, boost) is left over the page.
TEST_F(GameManagerTest, NoControlOfTheRunShowsOverAnOutcomeOrThePreFailPage) {
  // The actions take the manager as a parameter, since captureless lambdas fit plain function
  // pointers and the manager is a different object after each SetUp.
  const struct {
    const char* name;
    void (*end)(M_GameManager&);
    bool (*pageShown)(M_GameManager&);
  } cases[] = {
      {"completed", [](M_GameManager& gm) { gm.LevelCompleted(); },
       [](M_GameManager& gm) { return gm.LevelCompletedObj->LevelCompletedPage->activeInHierarchy(); }},
      {"given up", [](M_GameManager& gm) { gm.EscapeToLevelFailOrCarSelection(); },
       [](M_GameManager& gm) { return gm.LevelFailObj->LevelFailPage->activeInHierarchy(); }},
      {"waiting on the pre-fail page", [](M_GameManager& gm) { gm.LevelFailed(); },
       [](M_GameManager& gm) { return gm.preLevel->gameObject()->activeInHierarchy(); }},
      {"declined continue",
       [](M_GameManager& gm) {
         // A failure first opens the pre-fail page; the fail page comes only when the offer to
         // continue is turned down.
         gm.LevelFailed();
         gm.preLevel->NothanksButton();
       },
       [](M_GameManager& gm) { return gm.LevelFailObj->LevelFailPage->activeInHierarchy(); }},
  };
  const char* controls[] = {"Canvas/Controls/Gas",         "Canvas/Controls/Brake",        "Canvas/Controls/Left",
                            "Canvas/Controls/Right",       "Canvas/Controls/PauseButton",  "Canvas/Controls/GiveUpButton",
                            "Canvas/Controls/FogButton",   "Canvas/Controls/BoostButton"};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    Seconds(2.5);
    // Each control must be visible while driving, or the check that it is hidden afterwards would
    // prove nothing.
    for (const char* path : controls) {
      GameObject* go = engine->FindPath(path);
      ASSERT_NE(go, nullptr) << path;
      EXPECT_TRUE(go->activeInHierarchy()) << path << " is not shown while driving";
    }
    c.end(*gm);
    Seconds(1.5);
    EXPECT_TRUE(c.pageShown(*gm)) << "the page did not open";
    for (const char* path : controls) EXPECT_FALSE(engine->FindPath(path)->activeInHierarchy()) << path;
  }
}

// Whichever way the run ended, nothing later (a fail or finish zone the car
// rolls into, the debug keys, No Thanks, Give Up, the clock, either screen)
// gives it a second outcome or opens a page or a control over its screen.
TEST_F(GameManagerTest, TheFirstOutcomeIsTheOnlyOne) {
  struct Step {
    const char* name;
    // The lambdas capture the fixture and read its manager pointers when run, so they reach the
    // objects of the latest SetUp although the tables are built before it.
    std::function<void()> run;
  };
  // A failure followed by a completion counts as complete alone, because the pre-fail page has not
  // yet settled the outcome. The time out starts at 2, below the value where the page opens, so
  // two ticks bring it to 0 and fail the run directly.
  const struct {
    Step end;
    const char* result;
  } ends[] = {
      {{"finish zone", [this] { M_PlayerController::max->LevelFinish(); }}, "complete"},
      {{"skipped by videos", [this] { gm->LevelFailed(), gm->LevelCompleted(); }}, "complete"},
      {{"declined", [this] { gm->LevelFailed(), gm->preLevel->NothanksButton(); }}, "failed"},
      {{"given up", [this] { gm->EscapeToLevelFailOrCarSelection(); }}, "failed"},
      {{"time out", [this] { mc->missionValue = 2, Seconds(2.5); }}, "failed"},
  };
  const Step later[] = {
      {"fail zone, key F", [this] { M_PlayerController::max->LevelFail(); }},
      {"finish zone, key L", [this] { M_PlayerController::max->LevelFinish(); }},
      {"No Thanks", [this] { gm->preLevel->NothanksButton(); }},
      {"Give Up", [this] { gm->EscapeToLevelFailOrCarSelection(); }},
      {"the clock", [this] { mc->missionValue = 1, Seconds(2.5); }},
      {"either screen", [this] { gm->LevelFailObj->LevelFailed(), gm->LevelCompletedObj->LevelCompleted(); }},
  };
  for (const auto& e : ends) {
    // Every ending meets every later event in its own launch, 5 by 6 or 30 in all, so an event
    // cannot be masked by the one tried before it.
    for (const Step& l : later) {
      SCOPED_TRACE(std::string(e.end.name) + ", then " + l.name);
      SetUp();
      Seconds(2.5);
      e.end.run();
      engine->Step();
      EXPECT_EQ(EventsOf(*engine, "outcome").size(), 1u);
      l.run();
      const auto outcomes = EventsOf(*engine, "outcome");
      EXPECT_EQ(outcomes.size(), 1u);
      // The empty case is handled here because the size check above reports a failure but does not
      // stop the test.
      EXPECT_EQ(outcomes.empty() ? "" : outcomes[0].FieldText("result"), e.result);
      // The reward is paid once: a second completion would show as more than 1000, and a
      // completion after a failure as more than 0.
      EXPECT_EQ(PrefsStore::GetInt("InGameCoins", 0), std::string(e.result) == "complete" ? 1000 : 0);
      EXPECT_FALSE(PreFailShown());
      EXPECT_FALSE(engine->FindPath("Canvas/Controls")->activeInHierarchy());
      EXPECT_FALSE(M_GameManager::PlayerCarAlive) << "the back key would still ask to give up";
    }
  }
}

// A known drive's end, handed over while the car stands parked, ends the run in
// the next frame by the path the driven car takes: the stars held, the coins
// paid, the next level opened, the pre-fail page with its cause.
TEST_F(GameManagerTest, AKnownDriveEndsTheRunAsTheCarWould) {
  const struct {
    bool complete;
    failCoz cause;
    int stars;
  } ends[] = {{true, failCoz::slipped, 3}, {false, failCoz::water, 1}, {false, failCoz::slipped, 0}};
  for (const auto& e : ends) {
    SCOPED_TRACE(std::string(e.complete ? "complete" : "failed ") + ToString(e.cause));
    SetUp();
    Seconds(2.5);
    // Parking takes the star count in advance, and the car is switched off so that no zone or
    // crash can end the run before the known result is handed over.
    gm->ParkCarForKnownDrive(e.stars);
    EXPECT_FALSE(M_PlayerController::max->gameObject()->activeSelf());
    Seconds(3);
    EXPECT_TRUE(EventsOf(*engine, "outcome").empty()) << "a parked car ends nothing by itself";
    gm->EndKnownDrive(e.complete, e.cause);
    EXPECT_FALSE(gm->hasOutcome() || PreFailShown()) << "the run ends with the frame's delayed calls";
    engine->Step();
    EXPECT_EQ(gm->collectedStarCount, e.stars);
    if (e.complete) {
      const auto outcomes = EventsOf(*engine, "outcome");
      ASSERT_EQ(outcomes.size(), 1u);
      EXPECT_EQ(outcomes[0].FieldText("result"), "complete");
      EXPECT_EQ(PrefsStore::GetInt("InGameCoins", 0), 1000);
      EXPECT_EQ(PrefKeys::TotalUnlockedLevels.Get(), 2);
      EXPECT_FALSE(M_GameManager::PlayerCarAlive);
    } else {
      EXPECT_TRUE(PreFailShown());
      EXPECT_EQ(Firebase_Manager_kx::currentReason, e.cause);
      // A failed drive leaves only the pre-fail page at first; the outcome event is written once
      // the offer is declined, and it must still carry the cause handed over.
      gm->preLevel->NothanksButton();
      Seconds(0.5);
      const auto outcomes = EventsOf(*engine, "outcome");
      ASSERT_EQ(outcomes.size(), 1u);
      EXPECT_EQ(outcomes[0].FieldText("cause"), ToString(e.cause));
    }
  }
}

// Completing level N by any path stores "TotalUnlockedLevels" = N + 1, never
// past the levels shipped and never below what was already open.
TEST(LevelUnlockTest, CompletingALevelOpensTheNextOne) {
  const int shipped = LevelTable::CountFiles(std::filesystem::path(PC_SOURCE_DIR) / "content");
  // The rows for level 2 expect 3 levels open, which needs at least 3 shipped.
  ASSERT_GE(shipped, 3);
  // Expected is the larger of what was stored and the level plus one, the latter capped at the
  // levels shipped. With 10 shipped, level 9 opens 10 and level 10 stays at 10, while a stored 7
  // survives completing level 2.
  const struct {
    int level, stored, expected;
  } cases[] = {
      {1, 1, 2}, {2, 1, 3}, {2, 7, 7}, {shipped - 1, 1, shipped}, {shipped, 1, shipped}, {shipped, shipped, shipped}};
  const struct {
    const char* name;
    void (*complete)(Engine&, M_GameManager&);
  } paths[] = {
      {"finish zone", [](Engine&, M_GameManager&) { M_PlayerController::max->LevelFinish(); }},
      {"skipped by videos", [](Engine&, M_GameManager& gm) { gm.LevelFailed(), gm.LevelCompleted(); }},
      {"key L", [](Engine& e, M_GameManager&) { e.input().PressKey(KeyCode::L), e.Step(); }},
  };
  for (const auto& c : cases) {
    for (const auto& path : paths) {
      SCOPED_TRACE("level " + std::to_string(c.level) + ", " + std::to_string(c.stored) + " open, " + path.name);
      Engine engine(testing::ShippedContent());
      ASSERT_TRUE(testing::OpenLevelFromMenu(engine, c.level));
      // Written after the level has opened, so anything that opening it did to the count is
      // overwritten and the row starts from its own number.
      PrefKeys::TotalUnlockedLevels.Set(c.stored);
      for (int i = 0; i < 60; ++i) engine.Step();
      path.complete(engine, *M_GameManager::max);
      engine.Step();
      EXPECT_EQ(EventsOf(engine, "outcome").size(), 1u);
      EXPECT_EQ(PrefKeys::TotalUnlockedLevels.Get(), c.expected);
    }
  }
}

// Two calls on one label pass through both states: the first turns the fog on and the label green,
// the second turns it off and the label red.
TEST_F(GameManagerTest, FogSwitchFlipsAndColoursItsLabel) {
  Text label;
  gm->n = 1;
  gm->enableFog(label);
  EXPECT_TRUE(RenderSettings::fog());
  EXPECT_EQ(gm->n, 0);
  EXPECT_EQ(label.color, Color(0, 1, 0));
  gm->enableFog(label);
  EXPECT_FALSE(RenderSettings::fog());
  EXPECT_EQ(gm->n, 1);
  EXPECT_EQ(label.color, Color(1, 0, 0));
}

}  // namespace
}  // namespace pc
