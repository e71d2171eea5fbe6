// Whole levels played headless by the autopilot, with the starter car and with every other.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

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
  int secondsLeft = -1;
  double gameSeconds = 0;
  float carZ = 0;
  float topSpeed = 0;  // of the car the level placed
};

Played PlayLevel(int level, int carIndex = 0) {
  Engine engine(testing::ShippedContent());
  engine.SetBuildList(GameBuildList());
  engine.Boot();
  testing::StepUntilScene(engine, "MainMenu");
  PrefKeys::SelectedCar.Set(carIndex);  // as the garage stores the car chosen
  Level_selection_UI::SelectedLevelTemp = level;
  testing::LoadAndWait(engine, "Zantorel");
  engine.System<LevelAutopilot>();
  Played p;
  const double start = engine.time().time;
  for (int frame = 0; frame < 60 * 200; ++frame) {
    engine.Step();
    if (M_PlayerController* car = M_PlayerController::max.get()) p.carZ = car->transform().position().z;
    if (VehicleController* v = VehicleController::Player()) p.topSpeed = v->setup.maxSpeed;
    for (const TraceEvent& e : testing::EventsOf(engine, "outcome")) {
      p.result = e.FieldText("result");
      p.cause = e.FieldText("cause");
    }
    if (!p.result.empty()) break;
  }
  if (MissionController* mc = MissionController::max.get()) p.secondsLeft = mc->missionValue;

  p.gameSeconds = engine.time().time - start;
  return p;
}

TEST(LevelRunTest, TheAutopilotFinishesEveryShippedLevelInTime) {
  const int levels = LevelTable::CountFiles(std::filesystem::path(PC_SOURCE_DIR) / "content");
  ASSERT_GE(levels, 10);
  for (int n = 1; n <= levels; ++n) {
    SCOPED_TRACE("level " + std::to_string(n));
    const Played p = PlayLevel(n);
    EXPECT_EQ(p.result, "complete") << "cause " << p.cause << ", car at z " << p.carZ << " after " << p.gameSeconds << " s";
    EXPECT_GT(p.secondsLeft, 0);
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
      const Played p = PlayLevel(n, car);
      EXPECT_EQ(p.topSpeed, cars[static_cast<size_t>(car)].setup.maxSpeed) << "another car was placed";
      EXPECT_EQ(p.result, "complete") << "cause " << p.cause << ", car at z " << p.carZ << " after " << p.gameSeconds << " s";
      EXPECT_GT(p.secondsLeft, 0);
    }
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
    const float past = data.finish.position.z + data.finish.size.z / 2 + 20;
    for (int frame = 0; frame < 60 * 30 && car->transform().position().z < past; ++frame) engine.Step();
    const Vector3 at = car->transform().position();
    if (data.launch) {
      // The launch takes the wheel for the rest of the run: the car comes to
      // rest on the landing, in the finish.
      EXPECT_LT(std::abs(at.z - data.finish.position.z), data.finish.size.z / 2) << "car at z " << at.z;
    } else {
      EXPECT_GT(at.z, past) << "the car did not drive on";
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

}  // namespace
}  // namespace pc
