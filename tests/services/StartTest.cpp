// The start of the live-ops manager: the check 2 s after start, the single
// reading of the remote values, the ad start after it and only after it, and
// what a failed check, a failed fetch or a missing piece leaves.
#include "LiveOpsFixture.h"
#include "menus/CarSelection_Mini_kx.h"

using namespace pc;
using namespace pc::testing;

namespace {

using Start = LiveOpsTest;

TEST_F(Start, ChecksTwoSecondsAfterStartThenReadsOnceAndOnlyThenStartsTheAds) {
  remoteValues = {{"VForNextLevel", "7"}, {"RotationType", "2_1"}};
  Launch();
  // With the one frame Launch runs and the extra step below, this comes to about 1.93 s, just
  // short of the check.
  Seconds(1.9);
  // Nothing has been asked of the service yet, however long the worker is given.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  engine->Step(1.0 / 60);
  EXPECT_FALSE(Firebase_Manager_kx::isInitDone);
  // The call still pending shows that the check is yet to come, not that it ran and failed.
  EXPECT_TRUE(Firebase_Manager_kx::mee->IsInvoking("delayFireBaseSync"));
  EXPECT_FALSE(AdsStarted());

  ASSERT_TRUE(RemoteRead());
  EXPECT_TRUE(Firebase_Manager_kx::firebaseInitialized);
  EXPECT_EQ(awaited::PreLevelFail::requiredVideosToLC, 7);
  // The underscore separates the entries of a list, and their order is kept: 2_1 becomes {2, 1}.
  EXPECT_EQ(AdManager::instance->NormalAdsRotationType, (std::vector<int>{2, 1}));
  EXPECT_TRUE(Log::Contains("RemoteConfig done..!"));
  ASSERT_TRUE(AdsStarted());
  int read = IndexOf("remoteConfig", "step", "read");
  int started = IndexOf("ad", "action", "start");
  // IndexOf gives -1 for a missing event, which would pass the comparison below, so the reading
  // has to be found first.
  ASSERT_GE(read, 0);
  EXPECT_LT(read, started);

  // The reading and the ad start happen once per run, whatever the remote says later.
  remote->SetRemoteValue("VForNextLevel", "9");
  // Longer than the 2 s delay, so a repeated check would have time to show up and bring in the 9.
  Seconds(3);
  EXPECT_EQ(awaited::PreLevelFail::requiredVideosToLC, 7);
  EXPECT_EQ(Events("remoteConfig").size(), 2u);  // one check, one reading
}

TEST_F(Start, FailedCheckLogsItsStatusAndStartsNothing) {
  remoteValues = {{"VForNextLevel", "7"}};
  Launch({.dependency = DependencyStatus::Missing});
  // A failed check is awaited by its log line, as no reading follows it for RemoteRead to wait on.
  ASSERT_TRUE(StepUntil([] { return Log::Contains("Could not resolve all Firebase dependencies"); }));
  // Leaves room for a retry or a late ad start, neither of which may come.
  Seconds(5);
  EXPECT_TRUE(Log::Contains("Could not resolve all Firebase dependencies: Missing"));
  EXPECT_FALSE(Firebase_Manager_kx::isInitDone);
  EXPECT_FALSE(Firebase_Manager_kx::firebaseInitialized);
  EXPECT_FALSE(Firebase_Manager_kx::mee->onTimeFireInit);
  // The target keeps 5 although the remote holds 7: the failed check ends the sequence before
  // anything is fetched.
  EXPECT_EQ(awaited::PreLevelFail::requiredVideosToLC, 5);
  EXPECT_FALSE(AdsStarted());
  EXPECT_TRUE(remote->FetchedValues().empty());
}

TEST_F(Start, FirstRunWithoutNetworkKeepsEveryTargetAndStillStartsTheAds) {
  // The path does not exist, so the fetch fails, and no earlier run has left values to fall back
  // on. The reading must still complete, because the ad start waits for it.
  Launch({.source = "/nonexistent/remote.json"});
  ASSERT_TRUE(RemoteRead());
  EXPECT_EQ(AdManager::instance->AdDelay, 90);
  EXPECT_EQ(AdManager::instance->NormalAdsRotationType, (std::vector<int>{1, 2, 3}));
  // With no remote delay applied, this stays at the negative of AdDelay.
  EXPECT_EQ(AdManager::instance->LastAdShownTime, -90.0f);
  EXPECT_TRUE(Firebase_Manager_kx::NeedtoWaitRate);
  EXPECT_EQ(awaited::AiCars_Manager_kx::xmlServerLink, "https://content.policecar.invalid/replays/");
  EXPECT_TRUE(AdsStarted());
}

TEST_F(Start, ValuesActivatedInAnEarlierRunServeARunWhoseFetchFails) {
  RemoteConfigSettings rs;
  // The remote that Launch creates gets no data folder. This one does, so what it activates
  // outlives the object.
  rs.dataFolder = folder;
  {
    // The inner scope destroys this object before another one opens the same folder.
    LocalRemoteConfig earlier(rs);
    earlier.SetRemoteValue("VForNextLevel", "8");
    auto task = earlier.FetchAsync(std::chrono::seconds(0));
    while (!task->IsCompleted()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_TRUE(task->Result().ok);
    ASSERT_TRUE(earlier.Activate());
  }
  Launch();
  rs.source = "/nonexistent/remote.json";
  // Swapped in after the single frame of Launch and well before the 2 s check, so the manager
  // meets this object when it asks. No frame may run between this line and the next, while
  // CloudServices still points at the object just replaced.
  remote = std::make_unique<LocalRemoteConfig>(rs);
  CloudServices::remoteConfig = remote.get();
  ASSERT_TRUE(RemoteRead());
  // The fetch of this run failed, so the 8 can only be the value activated by the earlier object.
  EXPECT_EQ(awaited::PreLevelFail::requiredVideosToLC, 8);
  EXPECT_TRUE(AdsStarted());
}

TEST_F(Start, AValueThatDoesNotParseFailsItsRowOnlyAndTheAdsStillStart) {
  // Two of the four do not parse: the middle entry of 3_x_12 is not a number, and 4x has a letter
  // after its digit.
  remoteValues = {{"rinlevels", "3_x_12"}, {"Addelay", "4x"}, {"VForNextLevel", "6"}, {"showLockCars", "0"}};
  Launch();
  ASSERT_TRUE(RemoteRead());
  EXPECT_TRUE(Log::Contains("Remote value rinlevels = \"3_x_12\" does not parse; AdManager.RatingPopInLevels keeps"));
  EXPECT_TRUE(Log::Contains("Remote value Addelay = \"4x\" does not parse"));
  // A row is refused as a whole: the 3 and the 12 around the bad entry are not kept, just as 4x is
  // not cut down to 4.
  EXPECT_TRUE(AdManager::instance->RatingPopInLevels.empty());
  EXPECT_EQ(AdManager::instance->AdDelay, 90);
  EXPECT_EQ(AdManager::instance->LastAdShownTime, -90.0f);
  EXPECT_EQ(awaited::PreLevelFail::requiredVideosToLC, 6);
  EXPECT_TRUE(CarSelection_Mini_kx::showLockedCarsFirst);
  EXPECT_TRUE(AdsStarted());
  // The reading is the last remote-config event of the run, and the two it refused are rinlevels
  // and Addelay.
  ASSERT_EQ(Events("remoteConfig").back().FieldText("refused"), "2");
}

TEST_F(Start, MissingAdObjectsFailTheirRowsAndTheStartWithAnErrorLine) {
  // The first two rows aim at AdManager and AdController, which this launch leaves out;
  // VForNextLevel aims at neither and must still be applied.
  remoteValues = {{"rcoins", "700"}, {"exita", "interstitial"}, {"VForNextLevel", "3"}};
  Launch({.ads = false});
  ASSERT_TRUE(RemoteRead());
  EXPECT_TRUE(Log::Contains("Remote value rcoins not applied to AdManager.RateCoins"));
  EXPECT_TRUE(Log::Contains("Remote value exita not applied to AdController.LoadIronSourceInterstitial"));
  EXPECT_TRUE(Log::Contains("AdController is missing: the ad networks are not started in this run"));
  EXPECT_EQ(awaited::PreLevelFail::requiredVideosToLC, 3);
}

// One way for the reminder texts to be missing, either no controller or one with fewer than the
// two texts the start needs, with the error it must log.
struct NotificationGap {
  const char* name;
  bool controller;
  std::vector<std::string> texts;
  const char* error;
};

class StartWithoutTexts : public LiveOpsTest, public ::testing::WithParamInterface<NotificationGap> {};

TEST_P(StartWithoutTexts, SkipsTheStartNotificationsWithAnErrorAndStillReadsAndStartsTheAds) {
  remoteValues = {{"VForNextLevel", "6"}};
  Launch({.notificationController = GetParam().controller, .texts = GetParam().texts});
  // The error is there as soon as Launch returns, so the gap is noticed at the start itself and
  // not at the check 2 s later.
  EXPECT_TRUE(Log::Contains(GetParam().error));
  EXPECT_TRUE(notifications->Scheduled().empty());
  EXPECT_TRUE(Events("notification").empty());
  ASSERT_TRUE(RemoteRead());
  EXPECT_EQ(awaited::PreLevelFail::requiredVideosToLC, 6);
  EXPECT_TRUE(AdsStarted());
  // The channels come before the texts, so the exit pop-up's return notification still has its channel.
  EXPECT_EQ(notifications->Channels().size(), 3u);
  Firebase_Manager_kx::emmediateNotification("Congratulations..! New Car Unlocked..!");
  // The immediate notification brings its own text, so the channel is all it needs from the start.
  EXPECT_EQ(notifications->Scheduled().size(), 1u);
}

// Zero texts and one text both lie below the two that are needed. The name field becomes the
// suffix of each test's name.
INSTANTIATE_TEST_SUITE_P(
    Gaps, StartWithoutTexts,
    ::testing::Values(NotificationGap{"NoController", false, {}, "NotificationController is missing"},
                      NotificationGap{"NoTexts", true, {}, "LocalNotifications holds 0 texts, 2 are needed"},
                      NotificationGap{"OneText", true, {"A"}, "LocalNotifications holds 1 texts, 2 are needed"}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(Start, LevelPlayedIsSetOnceAnInstallationAndTheTesterFlagComesFromThePrefs) {
  Launch();
  ASSERT_TRUE(RemoteRead());
  // This pref stays in the folder between launches and is what keeps the second one from setting
  // levelPlayed again.
  EXPECT_EQ(engine->prefs().GetIntValue("firstTimePlayingGame"), 100);
  auto props = Events("userProperty");
  ASSERT_EQ(props.size(), 1u);
  EXPECT_EQ(props[0].FieldText("name"), "levelPlayed");
  EXPECT_EQ(props[0].FieldText("value"), "0");
  EXPECT_FALSE(Firebase_Manager_kx::testerMode);
  engine->prefs().SetIntValue("qorvalund", 1000);
  engine->Step(1.0 / 60);

  Launch();
  // Looked at before any remote reading, so the flag must come from the pref the first launch left
  // behind.
  EXPECT_TRUE(Firebase_Manager_kx::testerMode);
  ASSERT_TRUE(RemoteRead());
  // Each launch has a new engine with its own trace, so the property set by the first launch is
  // not in this list.
  EXPECT_TRUE(Events("userProperty").empty());
}

TEST_F(Start, TheLighterStartObjectChecksAtOnceAndSchedulesItsTwoReminders) {
  Launch({.manager = false, .ads = false, .zvk = true});
  // Asked in the launch's first frame: the answer comes with no further frame.
  ASSERT_TRUE(AwaitWorker([] { return ZVK_2020_FirebaseManager::isInitDone.load(); }));
  engine->Step(1.0 / 60);
  EXPECT_TRUE(Log::Contains("RemoteConfig done..!"));
  auto all = notifications->Scheduled();
  ASSERT_EQ(all.size(), 2u);
  // The texts are used crosswise: B goes out on vaultrix2 and is due first, A follows on vaultrix.
  EXPECT_EQ(all[0].channelId, "vaultrix2");
  EXPECT_EQ(all[0].notification.title, "Rovex New Friend request..!");
  EXPECT_EQ(all[0].notification.text, "B");
  EXPECT_EQ(all[1].channelId, "vaultrix");
  EXPECT_EQ(all[1].notification.title, "Rovex New Challenge request from neighbour!");
  EXPECT_EQ(all[1].notification.text, "A");
  for (const auto& s : all) {
    EXPECT_EQ(s.notification.smallIcon, "");
    EXPECT_EQ(s.notification.largeIcon, "");
  }
  // Although the log reports the remote config as done, this object only checks the service: it
  // fetches no values and sets no user property.
  EXPECT_TRUE(remote->FetchedValues().empty());
  EXPECT_TRUE(Events("userProperty").empty());
}

TEST_F(Start, TheLighterStartObjectWithOneTextStillChecks) {
  Launch({.texts = {"A"}, .manager = false, .ads = false, .zvk = true});
  EXPECT_TRUE(Log::Contains("ZVK_2020_FirebaseManager.LocalNotifications holds 1 texts"));
  ASSERT_TRUE(StepUntil([] { return ZVK_2020_FirebaseManager::isInitDone.load(); }));
  // With a text short, neither reminder is scheduled, not even the one that would use A, while the
  // check and the three channels go ahead.
  EXPECT_TRUE(notifications->Scheduled().empty());
  EXPECT_EQ(notifications->Channels().size(), 3u);
}

}  // namespace
