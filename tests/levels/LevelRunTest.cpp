// Whole levels played headless by the autopilot, with the starter car and with every other.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>

#include "menus/Level_selection_UI.h"

#include "app/LevelAutopilot.h"
#include "LevelTestSupport.h"
#include "foundation/PrefKeys.h"
#include "levels/GameOverController.h"
#include "levels/M_GameManager.h"
#include "levels/M_PlayerController.h"
#include "levels/MissionController.h"
#include "levels/PreLevelFail.h"
#include "platform/engine/Input.h"
#include "platform/vehicle/VehicleController.h"
#include "scenes/LevelTable.h"
#include "scenes/PlayerCars.h"
#include "services/AwaitedFields.h"
#include "services/Firebase_Manager_kx.h"

namespace pc {
namespace {

struct Played {
  std::string result, cause;
  bool preFail = false;  // the pre-fail page opened: a fall, the water or the time running out
  failCoz reason = failCoz::slipped;
  int secondsLeft = -1;
  double gameSeconds = 0;
  Vector3 car;
  float topSpeed = 0;  // of the car the level placed
};

enum class Driver { Autopilot, GasOnly };

// Plays the level with car `carIndex` until its outcome or the pre-fail page, the autopilot at `pace`.
Played PlayLevel(int level, Driver driver = Driver::Autopilot, float pace = 1, int carIndex = 0) {
  Engine engine(testing::ShippedContent());
  engine.SetBuildList(GameBuildList());
  engine.Boot();
  testing::StepUntilScene(engine, "MainMenu");
  PrefKeys::SelectedCar.Set(carIndex);  // as the garage stores the car chosen
  Level_selection_UI::SelectedLevelTemp = level;
  testing::LoadAndWait(engine, "Zantorel");
  auto& pilot = engine.System<LevelAutopilot>();
  pilot.pace = pace;
  if (driver == Driver::GasOnly) {
    pilot.on = false;
    engine.input().SetHeld(Control::Gas, true);
  }
  Firebase_Manager_kx::currentReason = failCoz::slipped;
  Played p;
  const double start = engine.time().time;
  for (int frame = 0; frame < 60 * 200; ++frame) {
    engine.Step();
    if (M_PlayerController* car = M_PlayerController::max.get()) p.car = car->transform().position();
    if (VehicleController* v = VehicleController::Player()) p.topSpeed = v->setup.maxSpeed;
    for (const TraceEvent& e : testing::EventsOf(engine, "outcome")) {
      p.result = e.FieldText("result");
      p.cause = e.FieldText("cause");
    }
    const M_GameManager* gm = M_GameManager::max.get();
    p.preFail = gm && gm->preLevel && gm->preLevel->gameObject()->activeInHierarchy();
    if (!p.result.empty() || p.preFail) break;
  }
  p.reason = Firebase_Manager_kx::currentReason;
  if (MissionController* mc = MissionController::max.get()) p.secondsLeft = mc->missionValue;
  p.gameSeconds = engine.time().time - start;
  return p;
}

std::string Where(const Played& p) {
  return "car at " + std::to_string(p.car.x) + ", " + std::to_string(p.car.z) + " after " +
         std::to_string(p.gameSeconds) + " s";
}

// The autopilot's drive is the level's par: its limit leaves a player 1.3 to
// 1.6 times that, and a change to the car or the course that moves the drive
// by more than a second shows here.
TEST(LevelRunTest, TheAutopilotFinishesEveryShippedLevelNearItsPar) {
  const LevelTable table = LevelTable::Load(std::filesystem::path(PC_SOURCE_DIR) / "content");
  ASSERT_GE(table.count(), 10);
  for (int n = 1; n <= table.count(); ++n) {
    SCOPED_TRACE("level " + std::to_string(n));
    const LevelData& data = *table.level(n);
    const Played p = PlayLevel(n);
    EXPECT_EQ(p.result, "complete") << "cause " << p.cause << ", " << Where(p);
    EXPECT_GT(p.secondsLeft, 3) << "finished after the time warning";
    EXPECT_NEAR(p.gameSeconds, data.par, 1.0) << "the par drive took " << p.gameSeconds << " s";
    EXPECT_GE(data.timeLimit, 1.3 * data.par);
    EXPECT_LE(data.timeLimit, 1.6 * data.par);
  }
}

// The other cars are quicker than the starter and handle the same courses: off the ramps and
// through the jumps each finishes every level.
TEST(LevelRunTest, TheAutopilotFinishesEveryShippedLevelWithEveryCar) {
  const std::filesystem::path content = std::filesystem::path(PC_SOURCE_DIR) / "content";
  const int levels = LevelTable::CountFiles(content);
  const std::vector<PlayerCarBuild> cars = PlayerCarBuilds(content);
  for (int car = 1; car < static_cast<int>(cars.size()); ++car) {
    for (int n = 1; n <= levels; ++n) {
      SCOPED_TRACE("car " + std::to_string(car) + ", level " + std::to_string(n));
      const Played p = PlayLevel(n, Driver::Autopilot, 1, car);
      EXPECT_EQ(p.topSpeed, cars[static_cast<size_t>(car)].setup.maxSpeed) << "another car was placed";
      EXPECT_EQ(p.result, "complete") << "cause " << p.cause << ", " << Where(p);
      EXPECT_GT(p.secondsLeft, 3);
    }
  }
}

// A cautious driver, at 0.7 of the autopilot's speeds (a jump's run-up still
// as fast as the jump needs), runs out of time in the hardest levels.
TEST(LevelRunTest, ACautiousDriveRunsOutOfTimeInTheLastThreeLevels) {
  const int levels = LevelTable::CountFiles(std::filesystem::path(PC_SOURCE_DIR) / "content");
  ASSERT_GE(levels, 10);
  for (int n = levels - 2; n <= levels; ++n) {
    SCOPED_TRACE("level " + std::to_string(n));
    const Played p = PlayLevel(n, Driver::Autopilot, 0.7f);
    EXPECT_TRUE(p.result.empty()) << p.result << " " << p.cause << ", " << Where(p);
    EXPECT_TRUE(p.preFail);
    EXPECT_EQ(p.reason, failCoz::time) << Where(p);
  }
}

// The gas held and the wheel left alone: the first level's road is nearly
// straight, every later one turns it off its course.
TEST(LevelRunTest, GasAloneFinishesNoLevelAfterTheFirst) {
  const int levels = LevelTable::CountFiles(std::filesystem::path(PC_SOURCE_DIR) / "content");
  ASSERT_GE(levels, 10);
  for (int n = 2; n <= levels; ++n) {
    SCOPED_TRACE("level " + std::to_string(n));
    const Played p = PlayLevel(n, Driver::GasOnly);
    EXPECT_NE(p.result, "complete") << Where(p);
    EXPECT_GT(p.gameSeconds, 5) << "the drive ended at once: it shows nothing";
  }
}

int Count(Engine& engine, std::string_view kind, std::string_view field, std::string_view value) {
  int n = 0;
  for (const TraceEvent& e : testing::EventsOf(engine, kind)) n += e.FieldText(field) == value;
  return n;
}

// Past the finish the car drives straight on with the gas held, off the end
// of the road and into the fail volume under the whole level: the completed
// level keeps its one outcome and its completion page.
TEST(LevelRunTest, DrivingOnPastTheFinishLeavesEveryLevelCompleteOnce) {
  const LevelTable table = LevelTable::Load(std::filesystem::path(PC_SOURCE_DIR) / "content");
  ASSERT_GE(table.count(), 10);
  for (int n = 1; n <= table.count(); ++n) {
    SCOPED_TRACE("level " + std::to_string(n));
    const LevelData& data = *table.level(n);
    Engine engine(testing::ShippedContent());
    ASSERT_TRUE(testing::OpenLevelFromMenu(engine, n));
    auto& pilot = engine.System<LevelAutopilot>();
    for (int frame = 0; frame < 60 * 200 && testing::EventsOf(engine, "outcome").empty(); ++frame) engine.Step();
    ASSERT_EQ(testing::EventsOf(engine, "outcome").size(), 1u);
    pilot.on = false;
    engine.input().SetHeld(Control::Gas, true);
    M_PlayerController* car = M_PlayerController::max.get();
    ASSERT_NE(car, nullptr);
    // How far the car is past the finish's middle, along the road there.
    const float heading = data.finish.rotation.y * 0.0174532925f;
    auto beyond = [&] {
      const Vector3 from = car->transform().position() - data.finish.position;
      return from.x * std::sin(heading) + from.z * std::cos(heading);
    };
    const float past = data.finish.size.z / 2 + 20;
    for (int frame = 0; frame < 60 * 30 && beyond() < past; ++frame) engine.Step();
    if (data.launch) {
      // The launch takes the wheel for the rest of the run: the car comes to
      // rest on the landing, in the finish.
      EXPECT_LT(std::abs(beyond()), data.finish.size.z / 2);
    } else {
      EXPECT_GT(beyond(), past) << "the car did not drive on";
      // The ground runs on past the road's end, over the fail volume under the level that a car
      // leaving the road once fell into: the car is put into it.
      ASSERT_FALSE(data.failVolumes.empty());
      car->transform().setPosition(data.failVolumes.front().position);
    }
    for (int frame = 0; frame < 60 * 3; ++frame) engine.Step();

    const auto outcomes = testing::EventsOf(engine, "outcome");
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_EQ(outcomes[0].FieldText("result"), "complete");
    M_GameManager* gm = M_GameManager::max.get();
    ASSERT_NE(gm, nullptr);
    EXPECT_FALSE(gm->preLevel->gameObject()->activeInHierarchy()) << "the pre-fail page opened over the completion";
    EXPECT_TRUE(gm->LevelCompletedObj->LevelCompletedPage->activeInHierarchy());
    EXPECT_FALSE(gm->LevelFailObj->LevelFailPage->activeInHierarchy());
    EXPECT_EQ(Count(engine, "ad", "page", "PreLF"), 0);
    EXPECT_EQ(Count(engine, "ad", "page", "LF"), 0);
    EXPECT_EQ(Count(engine, "event", "name", "level_end"), 0);
    EXPECT_EQ(PrefKeys::TotalUnlockedLevels.Get(), std::min(n + 1, table.count())) << "the next level opens";
  }
}

// A fall off the course says so on the pre-fail page and the failure screen,
// whatever cause an earlier run left recorded.
TEST(LevelRunTest, AFallOffTheCourseSaysTheCarSlippedOut) {
  Engine engine(testing::ShippedContent());
  ASSERT_TRUE(testing::OpenLevelFromMenu(engine, 1));
  engine.System<LevelAutopilot>().on = false;
  Firebase_Manager_kx::currentReason = failCoz::water;
  for (int frame = 0; frame < 60; ++frame) engine.Step();
  M_PlayerController* car = M_PlayerController::max.get();
  M_GameManager* gm = M_GameManager::max.get();
  ASSERT_NE(car, nullptr);
  ASSERT_NE(gm, nullptr);
  const LevelTable table = LevelTable::Load(std::filesystem::path(PC_SOURCE_DIR) / "content");
  const LevelData& data = *table.level(1);
  car->transform().setPosition(data.failVolumes.front().position);
  for (int frame = 0; frame < 30 && !gm->preLevel->gameObject()->activeInHierarchy(); ++frame) engine.Step();
  ASSERT_TRUE(gm->preLevel->gameObject()->activeInHierarchy());
  EXPECT_EQ(gm->preLevel->reasonText->text, "you slipped out");
  gm->preLevel->NothanksButton();
  engine.Step();
  EXPECT_EQ(gm->LevelFailObj->ReasonText->text, "you slipped out");
  const auto outcomes = testing::EventsOf(engine, "outcome");
  ASSERT_EQ(outcomes.size(), 1u);
  EXPECT_EQ(outcomes[0].FieldText("cause"), "slipped");
}

// What the level itself did from the frame its scene loaded: its tune, its pick-ups and hits, its
// outcome (the balance left out, which counts every level before), each at its frame from the load.
std::vector<std::string> DriveToOutcome(Engine& engine) {
  engine.System<LevelAutopilot>();
  const size_t outcomes = testing::EventsOf(engine, "outcome").size();
  const int64_t loaded = engine.time().frameCount;
  for (int frame = 0; frame < 60 * 200 && testing::EventsOf(engine, "outcome").size() == outcomes; ++frame) {
    engine.Step();
  }
  std::vector<std::string> seen;
  for (const TraceEvent& e : engine.trace().events()) {
    if (e.frame < loaded || (e.kind != "sound" && e.kind != "particles" && e.kind != "outcome")) continue;
    std::string line = std::to_string(e.frame - loaded) + " " + std::string(e.kind);
    for (const TraceField& f : e.fields) {
      if (f.key != "balance") line += " " + std::string(f.key) + "=" + e.FieldText(f.key);
    }
    seen.push_back(line);
  }
  return seen;
}

// A level plays the same after another one in the launch as straight from the menu: neither the
// other level's draws of the random numbers nor where its last frame left the physics step reach it.
TEST(LevelRunTest, ALevelPlaysTheSameAfterAnotherAsOnItsOwn) {
  auto play = [](std::optional<int> before, int level) {
    Engine engine(testing::ShippedContent());
    engine.System<LevelAutopilot>();  // driving from the level's first frame either way
    if (before) {
      EXPECT_TRUE(testing::OpenLevelFromMenu(engine, *before));
      EXPECT_FALSE(DriveToOutcome(engine).empty());
      Level_selection_UI::SelectedLevelTemp = level;
      EXPECT_TRUE(testing::LoadAndWait(engine, "Zantorel"));
    } else {
      EXPECT_TRUE(testing::OpenLevelFromMenu(engine, level));
    }
    return DriveToOutcome(engine);
  };
  for (auto [before, level] : {std::pair{1, 2}, std::pair{5, 4}, std::pair{9, 3}, std::pair{2, 6}}) {
    SCOPED_TRACE("level " + std::to_string(level) + " after level " + std::to_string(before));
    const std::vector<std::string> alone = play(std::nullopt, level);
    ASSERT_FALSE(alone.empty());
    EXPECT_NE(alone.back().find("result=complete"), std::string::npos) << alone.back();
    EXPECT_EQ(play(before, level), alone);
  }
}

}  // namespace
}  // namespace pc
