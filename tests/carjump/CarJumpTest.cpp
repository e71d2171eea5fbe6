// The car-jump mode on its real scene: the start (upgrade levels, flyboost),
// upgrade press counts, the car's zone rules in order, the stop zones, the
// result screen, the ramp picker, the probe's sweep, and the mends for
// missing managers, out-of-range indices and a leaking time scale.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

#include "app/Autopilot.h"
#include "carjump/CarJump_GameManager.h"
#include "levels/GameOverController.h"
#include "levels/LevelWiseRamp.h"
#include "levels/M_PlayerController.h"
#include "levels/carStoppingTriggers_kx.h"
#include "levels/rotatetyre.h"
#include "levels/startEndTrigger_kx.h"
#include "menus/LevelSelection.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/engine/PrefsStore.h"
#include "platform/engine/Rendering.h"
#include "platform/engine/Time.h"
#include "platform/engine/Trace.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/vehicle/VehicleController.h"
#include "scenes/BuildList.h"
#include "scenes/CarJumpLayout.h"
#include "support/GroundClearance.h"
#include "support/TempDir.h"

using namespace pc;

namespace {

// Runs the car-jump scene in a headless-style loop of fixed 1/60 s steps and checks what it leaves
// behind in scene objects, stored values, the log and the trace. Most tests load the scene through
// the fixture, then either call trigger handlers and button methods directly, in an order the test
// picks, or let an autopilot drive a whole jump through physics. The scene must be loaded before
// the manager or the car is used, because both are reached through static references that the
// scene fills. Stored values last from one load to the next within a test, so loops over cases set
// what they depend on first. The plain tests build a small engine or a layout file of their own
// and need none of this.
std::filesystem::path Content() { return std::filesystem::path(PC_SOURCE_DIR) / "content"; }

// Sets the content directory alone; the other options keep the defaults of EngineOptions.
EngineOptions Options(std::filesystem::path content = Content()) {
  EngineOptions o;
  o.contentDir = std::move(content);
  return o;
}

// Googletest builds this fixture anew for each test, so each gets its own engine. The log is
// static and outlives it, which is why SetUp clears it: a line left by an earlier test could
// satisfy a Contains check or spoil the count of errors.
struct CarJumpScene : ::testing::Test {
  Engine engine{Options()};
  void SetUp() override {
    Log::Clear();
    engine.SetBuildList(GameBuildList());
  }
  // Loading is a game start with stored effects: "flyboost" goes up by 30 each time. Calling this
  // twice in a test is therefore not the same as calling it once.
  void Load() {
    engine.LoadScene("Zantorel_carJump");
    engine.Step(1.0 / 60);
    engine.Step(1.0 / 60);
  }
  // Counts in engine steps, not in game time: while the time scale is 0.6, half a second here is
  // 30 frames but only 0.3 s for the game. Rounding keeps a product such as 2.1 * 60 from losing a
  // frame when it lands just under 126.
  void Seconds(double s) {
    for (int i = 0; i < static_cast<int>(std::lround(s * 60)); ++i) engine.Step(1.0 / 60);
  }
  // Reads the static reference anew at each call, so after another Load it gives the manager
  // published then. It does not check for null, so Load has to come first; the same holds for
  // car().
  CarJump_GameManager& jump() { return *CarJump_GameManager::mee.get(); }
  M_PlayerController& car() { return *M_PlayerController::max.get(); }
  // The path must lead to an object with a Collider. A wrong path is named in the failure output,
  // since the helper returns a reference and cannot report the miss to its caller.
  Collider& At(const char* path) {
    GameObject* go = engine.FindPath(path);
    EXPECT_NE(go, nullptr) << path;
    return *go->GetComponent<Collider>();
  }
  // A running total over the engine's trace, not a flag. A test that plays several jumps compares
  // it with the count taken before the jump.
  int Outcomes() { return engine.trace().Count("outcome"); }
};

// With nothing stored, the first start already writes 130, which is a base of 100 plus one step of
// 30; the second start adds the next step and gives 160.
TEST_F(CarJumpScene, AFreshStartShowsLevelOneAndStoresFlyboost130AndEachStartAdds30) {
  Load();
  for (Text* t : {jump().BonusLevel.get(), jump().EngineLevel.get(), jump().BoostLevel.get()}) EXPECT_EQ(t->text, "Level  1");
  EXPECT_EQ(PrefsStore::GetInt("flyboost", 0), 130);
  EXPECT_EQ(car().flyboost, 130);
  EXPECT_FALSE(jump().GasButton->activeSelf());
  for (Button* b : {jump().bonusButton.get(), jump().engineButton.get(), jump().boostButton.get()}) {
    EXPECT_FALSE(b->interactable) << "no coins, no upgrade";
    int price = std::stoi(b->transform().Find("Cost")->gameObject()->GetComponent<Text>()->text);
    EXPECT_GE(price, 100);
    EXPECT_LT(price, 300);
  }
  // The object that carries the zone rules must also be the one registered as the player's
  // vehicle; the other tests drive one and read the other.
  EXPECT_EQ(VehicleController::Player(), car().GetComponent<VehicleController>());
  Load();
  EXPECT_EQ(PrefsStore::GetInt("flyboost", 0), 160);
  EXPECT_EQ(M_PlayerController::max->flyboost, 160);
  EXPECT_EQ(Log::Count(LogLevel::Error), 0);
}

// The video offer depends on the running count and on the button pressed last. Boost then bonus
// gives 1 + 2 = 3 and offers the video on bonus; engine then boost also gives 3 but offers it on
// boost; two boosts stop at 2 and offer nothing.
TEST_F(CarJumpScene, UpgradePressesCountTwiceForBonusAndEngineOnceForBoostAndTurnIntoVideoOffers) {
  struct Case {
    std::vector<int> presses;  // 0 bonus, 1 engine, 2 boost
    int count;
    int offered;  // the watch-video button shown, -1 none
  };
  const Case cases[] = {
      {{0}, 2, -1},
      {{2}, 1, -1},
      {{2, 0}, 3, 0},
      {{1, 2}, 3, 2},
      {{2, 2}, 2, -1},
  };
  for (const Case& c : cases) {
    // Refilled for each case, as the presses of the case before have spent coins from the same
    // store.
    PrefsStore::SetInt("InGameCoins", 100000);
    Load();
    for (int k : c.presses) {
      if (k == 0) jump().BonusButtonClicked();
      if (k == 1) jump().EngineButtonClicked();
      if (k == 2) jump().BoostButtonClicked();
    }
    EXPECT_EQ(jump().buttonPressCount, c.count) << c.presses.size() << " presses";
    for (int k = 0; k < 3; ++k) {
      EXPECT_EQ(jump().watchVideoButtons[static_cast<size_t>(k)]->activeSelf(), k == c.offered)
          << "offer " << k << " after " << c.presses.size() << " presses";
    }
    // On a fresh start the three prices are below 300 each, so they add up to 897 at most. A sum
    // of 1000 can only come from a price that has gone up.
    EXPECT_GE(jump().upgradeBonusCost + jump().upgradeEngineCost + jump().upgradeBoostCost, 1000)
        << "a pressed upgrade costs 1000 to 2990 next";
  }
  // Level 1 plus the two bonus presses, one in the first case and one in the third. Loading the
  // scene again does not reset it.
  EXPECT_EQ(PrefsStore::GetInt("BonusLevelNumber", 0), 3) << "stored across the cases";
}

// The balance counts to its new figure as the garage's does: down over the
// frames after an upgrade bought with coins, then up with the completed jump's
// 1000; the page's own amount counts up from nothing once it is on the page.
TEST_F(CarJumpScene, TheBalanceAndThePagesCoinsCountToTheirNewFigures) {
  PrefsStore::SetInt("InGameCoins", 5000);
  Load();
  Text& balance = *jump().IngameCoinsText;
  EXPECT_EQ(balance.text, "5000") << "written at once at the start";
  // Read before the press, because the press puts the price of the next upgrade in the same field.
  const int cost = jump().upgradeBonusCost;
  jump().BonusButtonClicked();
  const int paid = 5000 - cost;
  EXPECT_EQ(balance.text, "5000") << "the count starts from the figure shown";
  std::vector<int> shown;
  for (int i = 0; i < 40; ++i) {
    engine.Step(1.0 / 60);
    shown.push_back(std::stoi(balance.text));
  }
  // Sorting is checked from the back, so the figures may stand still between frames but may not
  // rise.
  EXPECT_TRUE(std::is_sorted(shown.rbegin(), shown.rend())) << "the balance does not count down";
  // Frames strictly between the two ends are what tells a count from a jump. With a price of at
  // least 100 there is room for more than ten of them in the 40 frames.
  EXPECT_GT(std::count_if(shown.begin(), shown.end(), [&](int v) { return v < 5000 && v > paid; }), 10)
      << "the balance jumps instead of counting";
  EXPECT_EQ(shown.back(), paid);

  // From here two counts run at different times: the balance is already moving after 0.5 s, while
  // the page's amount is checked halfway at 1 s and finished at 2 s.
  jump().gameOver->LevelCompleted();
  Text& amount = *jump().gameOver->RewardsText;
  EXPECT_EQ(amount.text, "0");
  Seconds(0.5);
  EXPECT_GT(std::stoi(balance.text), paid);
  Seconds(0.5);
  EXPECT_GT(std::stoi(amount.text), 0);
  EXPECT_LT(std::stoi(amount.text), 1000) << "the page's coins do not count";
  Seconds(1);
  EXPECT_EQ(amount.text, "1000");
  EXPECT_EQ(balance.text, std::to_string(paid + 1000));
}

// Tap To Play waits blinking, sliding up onto its place again and again, and
// goes with the tap; the result page's Next nudges onto its place the same way.
TEST_F(CarJumpScene, TapToPlayAndTheResultsNextBlinkAndSlideOntoTheirPlaces) {
  Load();
  // Tap To Play comes first, while the result page is still hidden; the second hint lives on that
  // page.
  for (GameObject* hint : {jump().taptoPlayButton.get(), jump().gameOver->LevelCompletedPage->transform().Find("Next")->gameObject()}) {
    SCOPED_TRACE(hint->path());
    // Shows the page directly instead of through LevelCompleted, so the blink can be watched
    // without a result being recorded or coins being paid.
    if (!hint->activeInHierarchy()) jump().gameOver->LevelCompletedPage->SetActive(true);
    engine.Step(1.0 / 60);
    // Taken one frame after the hint is on screen; the slide is measured as the distance from this
    // point.
    const Vector3 rest = hint->transform().position();
    float lowest = 1, highest = 0, farthest = 0;
    // Three seconds of frames, enough for the blink to reach both ends of its range, 0.7 and 1,
    // and for the slide to show its full length.
    for (int i = 0; i < 180; ++i) {
      engine.Step(1.0 / 60);
      const float a = hint->GetComponent<Image>()->color.a;
      lowest = std::min(lowest, a), highest = std::max(highest, a);
      farthest = std::max(farthest, Vector3::Distance(hint->transform().position(), rest));
    }
    EXPECT_NEAR(lowest, 0.7f, 0.05f) << "it does not blink";
    EXPECT_FLOAT_EQ(highest, 1);
    EXPECT_GT(farthest, 5) << "it does not slide";
    EXPECT_LE(farthest, 14.01f);
  }
  jump().Tap_to_Start();
  EXPECT_FALSE(jump().taptoPlayButton->activeSelf());
}

// The handlers are called by hand with the scene's own colliders, so the order is fixed and the
// car need not drive there.
TEST_F(CarJumpScene, ZoneRulesRunInOrder) {
  Load();
  // End plot: opens the second ramp once.
  car().OnTriggerEnter(At("World/LandingArea/endPlotFarm"));
  EXPECT_TRUE(jump().SecondLevelUnlockText->activeSelf());
  EXPECT_EQ(PrefsStore::GetInt("2ndLevel", 0), 1);
  // The unlock message takes itself down within 2.1 s. It has to be gone before the second entry,
  // or the check that nothing is shown again would see the first message.
  Seconds(2.1);
  EXPECT_FALSE(jump().SecondLevelUnlockText->activeSelf());
  car().OnTriggerEnter(At("World/LandingArea/endPlotFarm"));
  EXPECT_FALSE(jump().SecondLevelUnlockText->activeSelf()) << "already open: nothing shown";

  car().OnTriggerEnter(At("World/Ramps/Ramp0/RampEdge"));
  EXPECT_TRUE(jump().RaysForSpeed->activeSelf());
  EXPECT_FALSE(car().isStartPointTouched);

  // The start point does the launch: it slows time, takes the vehicle controller out of play, sets
  // the drag and begins the push. The ramp edge before it only shows the speed rays.
  car().OnTriggerEnter(At("World/Ramps/Ramp0/StartPoint"));
  EXPECT_TRUE(car().isStartPointTouched);
  EXPECT_FLOAT_EQ(Time::timeScale(), 0.6f);
  EXPECT_FALSE(car().GetComponent<VehicleController>()->enabled());
  EXPECT_FLOAT_EQ(car().myrig->drag, 0.5f);
  EXPECT_TRUE(car().flame1->isPlaying());
  EXPECT_TRUE(jump().cameraCut->activeSelf());
  EXPECT_TRUE(car().IsInvoking("boostImagefiller"));

  // A car that never reaches a stop zone keeps its push.
  Vector3 before = car().myrig->velocity();
  // Time already runs at 0.6, so these 30 frames are 0.3 s of game time in which the push has to
  // act.
  Seconds(0.5);
  // Only the gain along the car's forward direction counts, so speed picked up by falling cannot
  // pass for the push.
  EXPECT_GT(Vector3::Dot(car().myrig->velocity() - before, car().transform().forward()), 10);

  car().OnTriggerEnter(At("World/water"));
  EXPECT_EQ(Outcomes(), 1);
  // Keeps the latest matching event; the pointer is read before the engine steps again and the
  // trace can grow.
  const TraceEvent* last = nullptr;
  for (const TraceEvent& e : engine.trace().events()) {
    if (e.kind == "outcome") last = &e;
  }
  EXPECT_EQ(last->FieldText("cause"), "water");
  // Water is not a failure here: it ends the run on the same completed page as a landing, and the
  // trace's cause tells them apart.
  EXPECT_TRUE(jump().gameOver->LevelCompletedPage->activeSelf());
}

TEST_F(CarJumpScene, StopZonesEndThePushAndTheLastZoneEnteredGivesTheResult) {
  Load();
  // Stands for a collider that is not the player's. It separates the two jobs of a stop zone:
  // ending the push, which any collider does, and giving a result, which needs the car.
  GameObject* traffic = GameObject::Create("traffic");
  auto* trafficBox = traffic->AddComponent<BoxCollider>();
  // Puts the car in the launched state by hand, without the ramp, so that the zone has a push to
  // end.
  car().isStartPointTouched = true;
  Time::setTimeScale(0.6f);
  At("World/LandingArea/StopZone_200").GetComponent<carStoppingTriggers_kx>()->OnTriggerEnter(*trafficBox);
  EXPECT_FALSE(car().isStartPointTouched) << "any collider ends the push";
  Seconds(10);
  EXPECT_EQ(Outcomes(), 0) << "but only the player gives a result";

  Collider& body = *car().GetComponent<Collider>();
  // Three zones are entered a second apart, as by a car rolling on through them. The result below
  // must be measured to StopZone_220, not to the first one touched.
  for (const char* zone : {"StopZone_200", "StopZone_210", "StopZone_220"}) {
    std::string path = std::string("World/LandingArea/") + zone;
    At(path.c_str()).GetComponent<carStoppingTriggers_kx>()->OnTriggerEnter(body);
    Seconds(1);
  }
  Seconds(2.05 / 0.6);
  EXPECT_FLOAT_EQ(Time::timeScale(), 1) << "3 s of game time after the last zone";
  Seconds(2.1);
  // The car itself was never moved to the zones, so the expected figure is the straight line from
  // the launch object to the zone object, height difference included.
  Vector3 launch = LevelWiseRamp::mee->startObject->transform().position();
  Vector3 last = engine.FindPath("World/LandingArea/StopZone_220")->transform().position();
  EXPECT_FLOAT_EQ(jump().distance, Vector3::Distance(launch, last));
  EXPECT_EQ(jump().distanceText->text, std::to_string(static_cast<int>(std::lround(jump().distance))) + "m");
  EXPECT_TRUE(jump().finishTower->activeSelf());
  Seconds(3.1);
  EXPECT_EQ(Outcomes(), 1);
  EXPECT_EQ(jump().gameOver->DistanceText->text, jump().distanceText->text);
  // The store holds the full reward as soon as the screen is up; the texts on the page and in the
  // balance only catch up with it afterwards.
  EXPECT_EQ(PrefsStore::GetInt("InGameCoins", 0), 1000);
  EXPECT_EQ(jump().gameOver->RewardsText->text, "0") << "the page counts its coins up once they are on it";
  Seconds(2);
  EXPECT_EQ(jump().gameOver->RewardsText->text, "1000");
  EXPECT_EQ(jump().IngameCoinsText->text, "1000");
}

// A car come to rest on a zone's edge enters that zone over and over: its
// result still comes 5 s after the first entry, the screen 3 s later.
TEST_F(CarJumpScene, AZoneEnteredAgainAndAgainKeepsItsResultOnTime) {
  Load();
  Collider& body = *car().GetComponent<Collider>();
  auto* zone = At("World/LandingArea/StopZone_300").GetComponent<carStoppingTriggers_kx>();
  // Ten entries a second apart. Were the wait to restart on each one, the last entry at 9 s would
  // put the distance at 14 s, past the end of the loop; counted from the first, the screen comes
  // at 5 + 3 = 8 s.
  for (int i = 0; i < 10; ++i) {
    zone->OnTriggerEnter(body);
    Seconds(1);
  }
  EXPECT_EQ(jump().distanceText->text, "300m");
  EXPECT_EQ(Outcomes(), 1);
}

// "flyboost" grows by 30 at every start and the jumps with it. Whatever it has
// grown to, on either ramp, the jump comes down in the stop zones and the
// distance shown is the one the car reached, to a zone's length.
TEST_F(CarJumpScene, EveryStartsJumpShowsTheDistanceTheCarReached) {
  // Loaded from the same content as the scene, so the tolerance and the flyboost limit below
  // follow the layout when it is edited.
  const CarJumpLayout layout = CarJumpLayout::Load(Content());
  Autopilot pilot;
  pilot.on = true;
  engine.AddSystem(&pilot);
  // Plays one jump on the given ramp from the start just loaded, checking first that the car has
  // the boost the caller worked out.
  auto jumpAndCheck = [&](int ramp, int boost) {
    jump().levelSelection->gotoLevel(ramp);
    ASSERT_EQ(car().flyboost, boost);
    const int before = Outcomes();
    // Gives up after 90 s, or 5400 frames, so a car that gets stuck fails the test instead of
    // hanging it.
    for (int frame = 0; frame < 90 * 60 && Outcomes() == before; ++frame) engine.Step(1.0 / 60);
    ASSERT_EQ(Outcomes(), before + 1) << "no result";
    const TraceEvent* outcome = nullptr;
    for (const TraceEvent& e : engine.trace().events()) {
      if (e.kind == "outcome") outcome = &e;
    }
    // A jump that ended in the water would also give a result, so the cause is checked and not
    // just the count.
    EXPECT_EQ(outcome->FieldText("cause"), "landed");
    const Vector3 launch = LevelWiseRamp::mee->startObject->transform().position();
    const float reached = Vector3::Distance(launch, car().transform().position());
    const std::string& shown = jump().gameOver->DistanceText->text;
    EXPECT_EQ(jump().distanceText->text, shown);
    // The label holds the distance of a zone, while the car stops somewhere near it, so the two
    // may differ by up to one zone spacing. stof reads the digits and stops at the "m".
    EXPECT_NEAR(std::stof(shown), reached, layout.spacing) << shown;
  };
  for (int ramp : {0, 1}) {
    // Starting each ramp from 100 makes the boost a plain function of the start: 130 at n = 1,
    // 1300 at n = 40.
    PrefsStore::SetInt("flyboost", 100);
    for (int n = 1; n <= 40; ++n) {
      SCOPED_TRACE("ramp " + std::to_string(ramp) + ", start " + std::to_string(n));
      Load();
      jumpAndCheck(ramp, 100 + 30 * n);
    }
    // Far later starts keep growing "flyboost"; the car flies as on the 40th.
    PrefsStore::SetInt("flyboost", 100 + 30 * 499);
    // The stored value goes from 15070 to 15100 and is not limited. The limit applies to the car,
    // whose flyboost is checked against maxFlyboost.
    Load();
    EXPECT_EQ(PrefsStore::GetInt("flyboost", 0), 100 + 30 * 500);
    SCOPED_TRACE("ramp " + std::to_string(ramp) + ", start 500");
    jumpAndCheck(ramp, static_cast<int>(layout.maxFlyboost));
  }
  // The pilot is a local while the engine belongs to the fixture and outlives it, so it must be
  // taken out first. A failed ASSERT inside the lambda leaves only the lambda, and this line still
  // runs.
  engine.RemoveSystem(&pilot);
}

// From the launch to the result the camera in use (the intro shots, zoomed, then the chase
// camera) sees the car and stays over the ground, and the distance label counts up with the
// flight; the landing area carries a marker every 50 m from its start.
TEST_F(CarJumpScene, FromLaunchToResultTheCameraSeesTheCarAndTheDistanceCountsUp) {
  Load();
  const CarJumpLayout layout = CarJumpLayout::Load(Content());
  const float launchZ = LevelWiseRamp::mee->startObject->transform().position().z;
  // Markers are measured along z only, from the launch object and not from the start of the
  // landing area, so Marker_100 stands 100 m past the launch.
  for (int metres = 100; metres <= static_cast<int>(layout.farthest); metres += 50) {
    GameObject* marker = engine.FindPath("World/LandingArea/Marker_" + std::to_string(metres));
    ASSERT_NE(marker, nullptr) << metres;
    EXPECT_NEAR(marker->transform().position().z - launchZ, static_cast<float>(metres), 1e-3f);
  }
  EXPECT_EQ(engine.FindPath("World/LandingArea/Marker_50"), nullptr) << "short of the landing area";

  Autopilot pilot;
  pilot.on = true;
  engine.AddSystem(&pilot);
  bool launched = false;
  int unseen = 0, flightFrames = 0, shown = 0, fell = 0;
  float lowest = 1e9f, narrowest = 1e9f;
  for (int frame = 0; frame < 90 * 60 && Outcomes() == 0; ++frame) {
    engine.Step(1.0 / 60);
    // Latched, because a stop zone clears isStartPointTouched before the result is out; without it
    // the last part of the run would go unchecked.
    launched = launched || car().isStartPointTouched;
    if (!launched) continue;
    ++flightFrames;
    Camera* cam = Camera::main();
    ASSERT_NE(cam, nullptr);
    if (!cam->Sees(Bounds{car().transform().position(), {0.9f, 0.7f, 2.3f}})) ++unseen;
    // The lowest height and the narrowest view are kept over the whole run, so a single bad frame
    // is enough to show up at the end.
    lowest = std::min(lowest, pc::testing::HeightOverGround(cam->transform().position()));
    narrowest = std::min(narrowest, cam->fieldOfView);
    // atoi gives 0 for a label without digits, where stoi would throw.
    const int now = std::atoi(jump().distanceText->text.c_str());
    // Compared with the highest figure so far, so a frame that shows less than an earlier one is
    // counted even if the label recovers later.
    if (now < shown) ++fell;
    shown = std::max(shown, now);
  }
  engine.RemoveSystem(&pilot);
  ASSERT_TRUE(launched);
  ASSERT_EQ(Outcomes(), 1);
  EXPECT_GT(flightFrames, 120);
  EXPECT_EQ(unseen, 0) << "frames of " << flightFrames << " without the car in view";
  EXPECT_GT(lowest, 0.5f) << "the camera went into the ground";
  EXPECT_LT(narrowest, 20) << "the intro shots never zoomed in on the car far off";
  EXPECT_EQ(fell, 0) << "the distance went down";
  EXPECT_GT(shown, 150);
  // The label ends on the distance measured to the zone, rounded to whole metres, in place of the
  // live count.
  EXPECT_EQ(jump().distanceText->text, std::to_string(static_cast<int>(std::lround(jump().distance))) + "m")
      << "the measured distance stands at the end";
}

TEST_F(CarJumpScene, TheCompletedPageSlidesItsPiecesInAndGrowsItsButtons) {
  Load();
  // Both pieces are found while their page is still hidden.
  GameObject* rewards = engine.FindPath("Canvas/GameOver/LevelCompletedPage/Rewards");
  GameObject* next = engine.FindPath("Canvas/GameOver/LevelCompletedPage/Next");
  ASSERT_NE(rewards, nullptr);
  ASSERT_NE(next, nullptr);
  // Taken before completion, as the piece is then moved off to x = 2000 and has to slide back to
  // exactly this place.
  const Vector3 rest = rewards->transform().position();
  jump().gameOver->LevelCompleted();
  Seconds(0.1);
  EXPECT_NEAR(rewards->transform().position().x, 2000, 1) << "held at its start until its 0.5 s delay";
  EXPECT_LT(next->transform().localScale().x, 1);
  Seconds(2);
  EXPECT_NEAR(Vector3::Distance(rewards->transform().position(), rest), 0, 0.01);
  EXPECT_FLOAT_EQ(next->transform().localScale().x, 1);
}

// The result screen takes the driving controls and the skip with it: none is
// left over the page to be pressed.
TEST_F(CarJumpScene, TheResultScreenHidesThePedalsAndSkip) {
  // The controls are first checked to be visible, or the check that they are hidden later would
  // pass for controls that had never appeared. activeInHierarchy also covers a control hidden
  // through its parent.
  Load();
  jump().Tap_to_Start();
  const char* controls[] = {"Canvas/Controls/Gas", "Canvas/Controls/Brake", "Canvas/Controls/Left",
                            "Canvas/Controls/Right", "Canvas/Controls/Skip"};
  for (const char* path : controls) {
    GameObject* go = engine.FindPath(path);
    ASSERT_NE(go, nullptr) << path;
    EXPECT_TRUE(go->activeInHierarchy()) << path << " is not shown while driving";
  }
  jump().gameOver->LevelCompleted();
  engine.Step(1.0 / 60);
  EXPECT_TRUE(jump().gameOver->LevelCompletedPage->activeInHierarchy());
  for (const char* path : controls) EXPECT_FALSE(engine.FindPath(path)->activeInHierarchy()) << path;
}

// The label rounds but the rule does not: 349.6 m is shown as 350m and still leaves the second
// ramp closed.
TEST_F(CarJumpScene, TheSecondRampOpensAt350MetresByTheUnroundedDistance) {
  struct Case {
    float distance;
    const char* shown;
    int opened;
  };
  for (Case c : {Case{349.6f, "350m", 0}, Case{350.0f, "350m", 1}, Case{612.3f, "612m", 1}}) {
    // An opened ramp stays in the store, so without this reset the order of the cases would
    // matter.
    PrefsStore::SetInt("2ndLevel", 0);
    Load();
    jump().distance = c.distance;
    jump().gameOver->LevelCompleted();
    jump().gameOver->LevelCompleted();  // a second request is ignored
    EXPECT_EQ(jump().gameOver->DistanceText->text, c.shown);
    EXPECT_EQ(PrefsStore::GetInt("2ndLevel", 0), c.opened) << c.distance;
    // The bar fills 0.001 a frame up to distance / 500.
    Seconds(1);
    EXPECT_NEAR(jump().gameOver->DistanceCalculationImage->fillAmount, 0.06f, 0.002f);
    // With the first second this makes 1260 frames, enough for 1.26 at 0.001 a frame. 349.6 m
    // stops at 0.699; 612.3 m would be 1.22 and is held at 1. The repeating call must have ended
    // by then.
    Seconds(20);
    EXPECT_NEAR(jump().gameOver->DistanceCalculationImage->fillAmount, std::min(1.0f, c.distance / 500), 0.002f);
    EXPECT_FALSE(jump().gameOver->IsInvoking("DistanceCalculationProcess"));
  }
  // Three cases at 1000 each, so the second request in each case paid nothing.
  EXPECT_EQ(PrefsStore::GetInt("InGameCoins", 0), 3000);
}

TEST_F(CarJumpScene, ThePickerShowsTheChosenRampAndItsLaunchObjectCountsAgain) {
  // Stored before the load, so the scene starts with the second ramp already open.
  PrefsStore::SetInt("2ndLevel", 1);
  Load();
  LevelSelection& picker = *jump().levelSelection.get();
  EXPECT_TRUE(picker.LevelButtons[1]->GetComponent<Button>()->interactable);
  jump().LevelSelectionButtonClick();
  engine.Step(1.0 / 60);
  EXPECT_EQ(picker.LevelButtons[1]->transform().GetChild(1)->gameObject()->GetComponent<Image>()->sprite, "rampOpen");
  picker.gotoLevel(1);
  EXPECT_FALSE(picker.gameObject()->activeSelf());
  EXPECT_TRUE(engine.FindPath("World/Ramps/Ramp1")->activeSelf());
  EXPECT_FALSE(engine.FindPath("World/Ramps/Ramp0")->activeSelf());
  // Only one ramp is active, and the static reference has to follow it, since the launch point and
  // the measured distance are taken from it.
  EXPECT_EQ(LevelWiseRamp::mee->gameObject()->name(), "Ramp1");
  picker.gotoLevel(0);
  EXPECT_EQ(LevelWiseRamp::mee->gameObject()->name(), "Ramp0") << "published again on enable";
  car().OnTriggerEnter(At("World/Ramps/Ramp0/StartPoint"));
  EXPECT_TRUE(car().isStartPointTouched);
  // An index outside the list falls back to ramp 0 and says so in the log, instead of leaving no
  // ramp shown.
  picker.gotoLevel(7);
  EXPECT_TRUE(Log::Contains("LevelSelection: ramp 7 is outside the 2 ramps; ramp 0 is shown"));
  EXPECT_TRUE(engine.FindPath("World/Ramps/Ramp0")->activeSelf());
}

TEST_F(CarJumpScene, AStoredCarBeyondTheListPlacesCarZeroAndTheTimeScaleNeverLeaks) {
  PrefsStore::SetInt("Selected_Car", 40);
  // Set before the load, as if the last run had ended in slow motion; the scene's start has to
  // bring it back to 1.
  Time::setTimeScale(0.6f);
  Load();
  EXPECT_TRUE(Log::Contains("Selected_Car 40 is outside the 6 cars of this scene; car 0 is placed"));
  ASSERT_NE(VehicleController::Player(), nullptr);
  EXPECT_FLOAT_EQ(Time::timeScale(), 1);
  EXPECT_EQ(PrefsStore::GetInt("Selected_Car", 0), 40) << "nothing stored is changed";
}

TEST_F(CarJumpScene, ReleasingGasBrakesAtOnce) {
  Load();
  jump().Tap_to_Start();
  engine.input().SetHeld(Control::Gas, true);
  Seconds(4);
  VehicleController& v = *VehicleController::Player();
  float fast = v.speed();
  EXPECT_GT(fast, 15);
  // The brake control is not touched in this test, so the loss of speed and the brake input of 10
  // come from letting go of the gas alone.
  engine.input().SetHeld(Control::Gas, false);
  Seconds(0.5);
  EXPECT_LT(v.speed(), fast - 3);
  EXPECT_FLOAT_EQ(v.brakeInput, 10);
}

// No scene is loaded, so there is no manager to give a distance. The screen falls back to 0m with
// a line in the log, and the reward is paid all the same.
TEST(CarJumpRules, WithoutACarJumpManagerCompletionShowsZeroAndStillPays) {
  Engine engine;
  Log::Clear();
  GameObject* screen = GameObject::Create("GameOver");
  auto* over = screen->AddComponent<GameOverController>();
  GameObject* text = GameObject::Create("Distance", screen);
  over->DistanceText = text->AddComponent<Text>();
  over->LevelCompleted();
  EXPECT_EQ(over->DistanceText->text, "0m");
  EXPECT_EQ(PrefsStore::GetInt("InGameCoins", 0), 1000);
  EXPECT_TRUE(Log::Contains("no car-jump manager"));
  // A rule that needs the manager skips only that step.
  GameObject* carObject = GameObject::Create("car");
  auto* rules = carObject->AddComponent<M_PlayerController>();
  // Nothing but its name marks this object as water, and the rule is still picked.
  GameObject* water = GameObject::Create("water");
  auto* box = water->AddComponent<BoxCollider>();
  rules->OnTriggerEnter(*box);
  EXPECT_TRUE(Log::Contains("water: no car-jump result screen"));
}

// The sweep runs by time, so 300 steps of 0.02 s give it 6 s; the count must stand at 31 and the
// probe be back at its parking height, not still circling.
TEST(CarJumpRules, TheProbeSweeps31StepsAndKeepsTheFirstAndFarthestContacts) {
  Engine engine;
  GameObject* probe = GameObject::Create("probe");
  auto* p = probe->AddComponent<startEndTrigger_kx>();
  engine.Step(0.02);
  startEndTrigger_kx::findStartAndEndNow({5, 0, 5});
  for (int i = 0; i < 300; ++i) engine.Step(0.02);
  EXPECT_EQ(p->steps, 31);
  EXPECT_EQ(probe->transform().position(), (Vector3{0, 5000, 0}));

  // Measured from the start at (1, 0, 0), the later contacts lie 5, 11, 4 and 20 m away: only 11
  // and then 20 become the end. A zero end means that none has been found yet.
  struct Contact {
    Vector3 at;
    Vector3 start, end;  // after this contact
  };
  const Contact contacts[] = {
      {{1, 0, 0}, {1, 0, 0}, {}},     // the first contact is the start
      {{6, 0, 0}, {1, 0, 0}, {}},     // 5 m from it: not beyond the radius
      {{12, 0, 0}, {1, 0, 0}, {12, 0, 0}},
      {{5, 0, 0}, {1, 0, 0}, {12, 0, 0}},  // nearer than the end
      {{1, 0, 20}, {1, 0, 0}, {1, 0, 20}},
  };
  GameObject* other = GameObject::Create("other");
  auto* c = other->AddComponent<SphereCollider>();
  // One collider is moved from place to place and handed over directly, with no engine step
  // between, so the handler sees just these contacts in this order.
  for (const Contact& k : contacts) {
    other->transform().setPosition(k.at);
    p->OnTriggerEnter(*c);
    EXPECT_EQ(p->startPoint, k.start);
    EXPECT_EQ(p->endPoint, k.end);
  }
}

TEST_F(CarJumpScene, TheSceneCarriesTheProbeParkedAndASweepThereTouchesTheWorld) {
  Load();
  startEndTrigger_kx* p = startEndTrigger_kx::mee.get();
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->gameObject()->path(), "World/startEndTrigger");
  // A thirtieth of a full turn (30 * 0.2094395 = 6.283185), so 31 steps go once round and land on
  // the first point again.
  EXPECT_FLOAT_EQ(p->angleDelta, 0.2094395f);
  Seconds(1);
  EXPECT_EQ(p->startPoint, Vector3{}) << "parked, it touches nothing";
  EXPECT_FALSE(p->IsInvoking("loopCircle")) << "nothing in the game starts a sweep";

  // Swept at road level around the start, its trigger meets the road through the physics world.
  startEndTrigger_kx::findStartAndEndNow({0, 0, 0});
  Seconds(6);
  EXPECT_EQ(p->steps, 31);
  EXPECT_EQ(p->transform().position(), (Vector3{0, 5000, 0}));
  // The contact is recorded as the position of the object touched, not as the point where the
  // probe met it.
  EXPECT_EQ(p->startPoint, engine.FindPath("World/Road")->transform().position());
  EXPECT_EQ(p->endPoint, Vector3{}) << "one overlap of one road: no farther contact";
  // A sweep close to the start must not set off the car's own launch rule.
  EXPECT_FALSE(car().isStartPointTouched);
}

TEST(CarJumpLayoutTest, ABadFieldIsNamedAndKeepsItsDefault) {
  pc::testing::TempDir dir;
  std::filesystem::create_directories(dir.path() / "scenes");
  // The temporary stream is destroyed at the end of the statement, which writes the file out
  // before Load reads it.
  std::ofstream(dir.path() / "scenes" / "Zantorel_carJump.json")
      << R"({"spacing": -3, "farthest": "far", "ramps": [{"height": 1e9}, {"length": 60}], "shot1": [1, 2]})";
  Log::Clear();
  CarJumpLayout layout = CarJumpLayout::Load(dir.path());
  CarJumpLayout defaults;
  EXPECT_EQ(layout.spacing, defaults.spacing);
  EXPECT_EQ(layout.farthest, defaults.farthest);
  EXPECT_EQ(layout.ramps[0].height, defaults.ramps[0].height);
  // Refusal goes field by field: the valid length is taken over although the other ramp's height
  // and three more fields in the same file are turned down.
  EXPECT_EQ(layout.ramps[1].length, 60);
  EXPECT_TRUE(Log::Contains("Zantorel_carJump.json: spacing is -3"));
  EXPECT_TRUE(Log::Contains("Zantorel_carJump.json: farthest is not a number"));
  EXPECT_TRUE(Log::Contains("Zantorel_carJump.json: ramps[0].height is"));
  EXPECT_TRUE(Log::Contains("Zantorel_carJump.json: shot1 is not three numbers"));
  // Not JSON, not an object, or nested far deeper than a layout can be: the built-in layout.
  const std::pair<std::string, const char*> refused[] = {
      {"{ not json", "Zantorel_carJump.json: not valid JSON"},
      {"[1, 2]", "Zantorel_carJump.json: not a JSON object"},
      {std::string(100000, '[') + std::string(100000, ']'), "Zantorel_carJump.json: nested deeper than 16 levels"},
  };
  for (const auto& [text, line] : refused) {
    std::ofstream(dir.path() / "scenes" / "Zantorel_carJump.json", std::ios::trunc) << text;
    // Without this, the closing line logged for one refused file would also satisfy the check for
    // the next.
    Log::Clear();
    layout = CarJumpLayout::Load(dir.path());
    EXPECT_TRUE(Log::Contains(line)) << line;
    EXPECT_TRUE(Log::Contains("; the built-in car-jump layout is used")) << line;
    EXPECT_EQ(layout.firstZone, defaults.firstZone);
  }
}

}  // namespace

namespace {

// The spin hangs on the scene's name alone. Three frames at weelspeed 20 give 60 degrees, so the
// speed is in degrees per frame; taken per second it would be 1 degree.
TEST(CarJumpRules, WheelModelsSpinOnlyInTheRampLevelScene) {
  for (const char* scene : {"Zantorel", "Zantorel_carJump"}) {
    Engine engine;
    Ref<rotatetyre> wheel;
    // "Boot" fills index 0, so index 1 loads the scene under test. Its builder hands the wheel out
    // through the captured reference, as no other object in the scene points to it.
    engine.SetBuildList({{"Boot", [] {}}, {scene, [&wheel] {
                            GameObject* go = GameObject::Create("Wheel_FL");
                            wheel = go->AddComponent<rotatetyre>();
                            wheel->weelspeed = 20;
                          }}});
    engine.LoadScene(1);
    for (int i = 0; i < 3; ++i) engine.Step(1.0 / 60);
    bool spins = std::string(scene) == "Zantorel";
    EXPECT_EQ(wheel->needtorotate, spins) << scene;
    EXPECT_NEAR(wheel->transform().localEulerAngles().x, spins ? 60 : 0, 0.05f) << scene;
  }
}

}  // namespace
