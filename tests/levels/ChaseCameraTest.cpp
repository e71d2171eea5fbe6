// The ramp levels' chase camera over their climbs, drops and crashes: sampled every frame of a
// driven level, it stands clear of the ground under it.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "LevelTestSupport.h"
#include "app/LevelAutopilot.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Input.h"
#include "platform/engine/Rendering.h"
#include "platform/vehicle/ChaseCamera.h"
#include "scenes/LevelTable.h"
#include "support/GroundClearance.h"

namespace pc {
namespace {

struct Lowest {
  float clearance = 1e9f;
  Vector3 at;
  double when = 0;
  int frames = 0;
};

// Drives the level to its outcome (at most `seconds`), the autopilot on or the gas alone held.
Lowest Drive(int level, bool autopilot, double seconds) {
  Engine engine(testing::ShippedContent());
  engine.System<LevelAutopilot>().on = autopilot;
  EXPECT_TRUE(testing::OpenLevelFromMenu(engine, level));
  if (!autopilot) engine.input().SetHeld(Control::Gas, true);
  Lowest low;
  const double start = engine.time().time;
  while (testing::EventsOf(engine, "outcome").empty() && engine.time().time - start < seconds) {
    engine.Step();
    ChaseCamera* chase = ChaseCamera::instance();
    Camera* view = chase ? chase->GetComponent<Camera>() : nullptr;
    if (!view || !view->isActiveAndEnabled() || !chase->followed()) continue;
    ++low.frames;
    const Vector3 at = chase->transform().position();
    const float clearance = testing::HeightOverGround(at);
    if (clearance < low.clearance) low = {clearance, at, engine.time().time - start, low.frames};
  }
  return low;
}

TEST(ChaseCameraTest, StaysOverTheGroundThroughEveryLevelDrivenAndCrashed) {
  const int levels = LevelTable::CountFiles(std::filesystem::path(PC_SOURCE_DIR) / "content");
  ASSERT_GE(levels, 10);
  for (int n = 1; n <= levels; ++n) {
    for (bool autopilot : {true, false}) {
      SCOPED_TRACE("level " + std::to_string(n) + (autopilot ? ", the autopilot" : ", the gas alone"));
      // The gas alone runs the car off the road into the grass, the hills and the barriers.
      const Lowest low = Drive(n, autopilot, autopilot ? 200 : 40);
      EXPECT_GT(low.frames, 300);
      EXPECT_GT(low.clearance, 0.5f) << "the camera at " << low.at.x << ", " << low.at.y << ", " << low.at.z
                                     << " after " << low.when << " s";
    }
  }
}

}  // namespace
}  // namespace pc
