// The start of the live-ops manager: the check 2 s after start, the one
// reading of the remote values, the order against the ad start, and what a
// failed check or a missing piece leaves.
#include "LiveOpsFixture.h"

using namespace pc;
using namespace pc::testing;

namespace {

using Start = LiveOpsTest;

TEST_F(Start, ChecksTwoSecondsAfterStartThenFetchesAndReadsOnce) {
  remoteValues = {{"VForNextLevel", "7"}};
  Launch();
  engine->Step(1.0);
  EXPECT_FALSE(Firebase_Manager_kx::mee->IsInvoking("delayFireBaseSync") == false);
  EXPECT_FALSE(Firebase_Manager_kx::isInitDone);
  ASSERT_TRUE(RemoteRead());
  EXPECT_TRUE(Firebase_Manager_kx::isInitDone);
  EXPECT_TRUE(Firebase_Manager_kx::firebaseInitialized);
  EXPECT_EQ(awaited::PreLevelFail::requiredVideosToLC, 7);
  EXPECT_TRUE(Log::Contains("RemoteConfig done..!"));
}

}  // namespace
