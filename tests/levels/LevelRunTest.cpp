// Whole levels played headless by the autopilot with the starter car.
#include <gtest/gtest.h>
#include "menus/Level_selection_UI.h"

#include "app/LevelAutopilot.h"
#include "LevelTestSupport.h"
#include "levels/M_GameManager.h"
#include "levels/M_PlayerController.h"
#include "levels/MissionController.h"
#include "scenes/LevelTable.h"
#include "services/AwaitedFields.h"

namespace pc {
namespace {

// An empty result means that no outcome came within the frame limit, and secondsLeft stays -1 when
// there is no mission controller to ask.
struct Played {
  std::string result, cause;
  int secondsLeft = -1;
  double gameSeconds = 0;
  float carZ = 0;
};

Played PlayLevel(int level) {
  Engine engine(testing::ShippedContent());
  testing::OpenLevelFromMenu(engine, level);
  // Brought in after the level has been opened, so the menu steps run without it.
  engine.System<LevelAutopilot>();
  Played p;
  const double start = engine.time().time;
  for (int frame = 0; frame < 60 * 200; ++frame) {
    engine.Step();
    // The last position is kept when no car is present, so a failure message can still say how far
    // it got.
    if (M_PlayerController* car = M_PlayerController::max.get()) p.carZ = car->transform().position().z;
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
  // Guards against a wrong content folder: with no files found, the loop would run zero times and
  // the test would pass without playing anything.
  ASSERT_GE(levels, 10);
  for (int n = 1; n <= levels; ++n) {
    SCOPED_TRACE("level " + std::to_string(n));
    const Played p = PlayLevel(n);
    EXPECT_EQ(p.result, "complete") << "cause " << p.cause << ", car at z " << p.carZ << " after " << p.gameSeconds << " s";
    EXPECT_GT(p.secondsLeft, 0);
  }
}

}  // namespace
}  // namespace pc
