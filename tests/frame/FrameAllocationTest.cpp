// A steady frame of the whole game allocates nothing, in every scene of the
// build list: the malloc family is counted, so what SQLite, Bullet or the C
// library allocate counts as much as operator new.
#include <gtest/gtest.h>

#include <LinearMath/btAlignedAllocator.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "platform/engine/GameObject.h"
#include "platform/engine/VideoPlayer.h"
#include "platform/net/ContentServer.h"
#include "platform/net/WebRequests.h"
#include "support/MallocCounter.h"
#include "app/LevelAutopilot.h"
#include "levels/M_GameManager.h"
#include "levels/MissionController.h"
#include "levels/PreLevelFail.h"
#include "support/SteadyFrames.h"
#include "support/WholeRun.h"

namespace pc::testing {
namespace {

// The ramp level with the longest time limit.
constexpr int kLongestLevel = 10;

// Pointers go through a volatile slot so the compiler keeps each allocation.
void* volatile g_sink;
void* Keep(void* p) {
  g_sink = p;
  return p;
}

TEST(MallocCounterTest, CountsEveryFormOfTheFamily) {
  MallocCounter::WatchThisThread();
  const uint64_t before = MallocCounter::watched();
  void* a = Keep(std::malloc(24));
  void* b = Keep(std::calloc(3, 8));
  b = Keep(std::realloc(b, 4096));
  void* c = Keep(std::aligned_alloc(64, 128));
  auto* d = static_cast<int*>(Keep(new int(7)));
  EXPECT_EQ(MallocCounter::watched() - before, 5u);
  delete d;
  std::free(c);
  std::free(b);
  std::free(a);
}

TEST(MallocCounterTest, CountsBulletsBlocksApartAndInTheTotal) {
  MallocCounter::WatchThisThread();
  const uint64_t watched = MallocCounter::watched();
  const uint64_t bullet = MallocCounter::watchedBullet();
  void* block = Keep(btAlignedAlloc(100, 64));
  void* other = Keep(std::malloc(16));
  EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % 64, 0u);
  EXPECT_EQ(MallocCounter::watchedBullet() - bullet, 1u);
  EXPECT_EQ(MallocCounter::watched() - watched, 2u);
  std::free(other);
  btAlignedFree(block);
}

TEST(MallocCounterTest, CountsAnotherThreadOnlyInTheTotal) {
  MallocCounter::WatchThisThread();
  std::atomic<int> step{0};
  std::thread other([&step] {
    while (step.load() != 1) {
    }
    std::free(Keep(std::malloc(8)));
    step.store(2);
  });
  const uint64_t watched = MallocCounter::watched();
  const uint64_t all = MallocCounter::all();
  step.store(1);
  while (step.load() != 2) {
  }
  EXPECT_EQ(MallocCounter::watched() - watched, 0u);
  EXPECT_GE(MallocCounter::all() - all, 1u);
  other.join();
}

struct Zone : Behaviour {
  int fired = 0;
  void showResult() { ++fired; }
  void delayCallGameOver() { ++fired; }
};

// What a stop zone does each time the car enters it: cancel a pending call by
// name, then schedule two, by method and by a callable holding `this`; names
// longer than a short string's room included. Warm, none of it allocates.
TEST(DelayedCallTest, SchedulingRunningAndCancellingByNameAllocateNothing) {
  Engine engine;
  std::vector<Zone*> zones;
  for (int i = 0; i < 8; ++i) zones.push_back(GameObject::Create("Zone")->AddComponent<Zone>());
  auto enterAll = [&] {
    for (Zone* z : zones) {
      z->CancelInvoke("showResult");
      z->Invoke("showResult", 0.05f, &Zone::showResult);
      z->Invoke("delayCallGameOver", 0.02f, [z] { z->delayCallGameOver(); });
    }
  };
  enterAll();
  for (int i = 0; i < 10; ++i) engine.Step(1.0 / 60);
  MallocCounter::WatchThisThread();
  const uint64_t before = MallocCounter::watched();
  for (int round = 0; round < 20; ++round) {
    enterAll();
    for (int i = 0; i < 5; ++i) engine.Step(1.0 / 60);
  }
  EXPECT_EQ(MallocCounter::watched() - before, 0u);
  EXPECT_EQ(zones[0]->fired, 42);
}

class SteadyFrameTest : public ::testing::TestWithParam<int> {};

TEST_P(SteadyFrameTest, AllocatesNothing) {
  SteadyFrames game(GetParam());
  const std::string scene = GameBuildList()[static_cast<size_t>(GetParam())].name;
  ASSERT_EQ(game.engine().activeScene().name, scene) << "the scene did not stay loaded to settle";
  const FrameAllocations f = game.Count(600);
  EXPECT_EQ(f.scene, scene);
  EXPECT_EQ(f.frames, 600);
  EXPECT_EQ(f.allocations, 0u) << f.allocatingFrames << " of " << f.frames << " steady frames in \"" << f.scene
                               << "\" allocated, the first at frame " << f.firstAllocating;
}

// The level driven: the autopilot takes the car along its waypoints, hazards
// and traffic moving, for 15 s (short of the countdown's end, in the level
// with the longest limit). A frame in
// which the game reports something (a save point passed, an effect played)
// may create objects; in the others only Bullet may allocate, as two compound
// shapes first touch.
TEST(DrivenLevelTest, AllocatesOnlyInFramesWhereSomethingHappens) {
  int level = 0;
  while (GameBuildList()[static_cast<size_t>(level)].name != "Zantorel") ++level;
  SteadyFrames game(level, kLongestLevel);
  ASSERT_EQ(game.engine().activeScene().name, "Zantorel");
  LevelAutopilot& pilot = game.engine().System<LevelAutopilot>();
  // Its first frame lays out the level's line.
  game.Play(0.1);
  const FrameAllocations f = game.Count(900);
  EXPECT_EQ(f.frames, 900);
  EXPECT_GE(pilot.distanceDriven(), 50) << "the car hardly moved: the drive proves nothing";
  EXPECT_LT(f.eventFrames, f.frames / 4) << "hardly a quiet frame: the drive proves nothing";
  EXPECT_EQ(f.ownInQuietFrames, 0u) << "frames in which nothing was reported allocated outside Bullet";
}

// The level left standing into the countdown's last seconds: a warning beep
// (a sound and its trace line) each second, and at three seconds the pre-fail
// page, which takes the car out of the world and opens over the level.
TEST(LevelCountdownTest, TheLastSecondsAndThePreFailPageAllocateNothing) {
  int level = 0;
  while (GameBuildList()[static_cast<size_t>(level)].name != "Zantorel") ++level;
  SteadyFrames game(level, kLongestLevel);
  ASSERT_EQ(game.engine().activeScene().name, "Zantorel");
  MissionController* clock = MissionController::max.get();
  ASSERT_NE(clock, nullptr);
  for (int i = 0; i < 60 * 120 && clock->missionValue > 8; ++i) game.session().Step();
  ASSERT_EQ(clock->missionValue, 8) << "the countdown never came near its end";
  const int beepsBefore = game.engine().trace().Count("sound");
  const FrameAllocations f = game.Count(60 * 12);
  EXPECT_EQ(f.allocations, 0u) << f.allocatingFrames << " of " << f.frames << " frames allocated, the first at frame "
                               << f.firstAllocating;
  EXPECT_GE(game.engine().trace().Count("sound") - beepsBefore, 8) << "the warning beeps did not sound";
  PreLevelFail* page = M_GameManager::max ? M_GameManager::max->preLevel.get() : nullptr;
  ASSERT_NE(page, nullptr);
  EXPECT_TRUE(page->gameObject()->activeInHierarchy()) << "the pre-fail page did not open";
}

// Whole autopilot runs as `policecar run --autopilot` plays them, from the
// scene's load to the outcome: the car jump's launch, flight, landing and stop
// zones; the longest level's drive, save points and finish, the remote
// config's dependency check 2 s into the launch among them. Only Bullet may
// allocate in a frame in which the game reports nothing.
struct WholeRunCase {
  const char* scene;
  bool level;
};

class WholeRunTest : public ::testing::TestWithParam<WholeRunCase> {};

TEST_P(WholeRunTest, AllocatesOnlyInFramesWhereSomethingHappens) {
  const WholeRunCase c = GetParam();
  WholeRun run(c.scene, c.level ? std::optional<int>(LongestLevel()) : std::nullopt);
  ASSERT_TRUE(run.ReachScene()) << "never reached " << c.scene;
  const RunFrames f = run.PlayToOutcome(60 * 200);
  ASSERT_TRUE(f.outcome) << "no outcome in " << f.frames << " frames";
  EXPECT_LT(f.eventFrames, f.frames / 4) << "hardly a quiet frame: the run proves nothing";
  EXPECT_EQ(f.ownInQuietFrames, 0u) << f.ownAllocatingFrames << " of " << f.frames - f.eventFrames
                                     << " quiet frames allocated outside Bullet, the first at frame "
                                     << f.firstOwnAllocating;
}

void PrintTo(const WholeRunCase& c, std::ostream* os) { *os << c.scene; }

INSTANTIATE_TEST_SUITE_P(Autopilot, WholeRunTest,
                         ::testing::Values(WholeRunCase{"Zantorel_carJump", false}, WholeRunCase{"Zantorel", true}),
                         [](const ::testing::TestParamInfo<WholeRunCase>& p) {
                           return p.param.level ? std::string("LongestLevel") : std::string("CarJump");
                         });

// Every scene after boot; boot itself never stays (it loads the menu).
INSTANTIATE_TEST_SUITE_P(EveryScene, SteadyFrameTest,
                         ::testing::Range(1, static_cast<int>(GameBuildList().size())),
                         [](const ::testing::TestParamInfo<int>& p) {
                           return GameBuildList()[static_cast<size_t>(p.param)].name;
                         });

// FFmpeg allocates for every packet it reads and every picture it decodes;
// the player decodes on a thread of its own, so the game thread's frames of a
// playing house video, over its end and back to its start, allocate nothing.
TEST(VideoFrameTest, APlayingVideoAllocatesNothingOnTheGameThread) {
  ContentServer server;
  ASSERT_TRUE(server.Start(std::filesystem::path(PC_SOURCE_DIR) / "content")) << server.error();
  Engine engine;
  WebRequests::SetSettle(std::chrono::milliseconds(2000));
  auto* player = GameObject::Create("HouseVideo")->AddComponent<VideoPlayer>();
  player->url = server.BaseUrl() + "video/house_video.mp4";
  player->Play();
  for (int i = 0; i < 600 && !player->isPlaying(); ++i) engine.Step(1.0 / 60);
  WebRequests::SetSettle(std::chrono::milliseconds(0));
  ASSERT_TRUE(player->isPlaying()) << player->lastError();

  MallocCounter::WatchThisThread();
  const uint64_t before = MallocCounter::watched();
  const int64_t first = player->frame();
  // The window finds the player by its texture each frame it draws it.
  const std::string texture = player->texture();
  int found = 0;
  for (int i = 0; i < 60 * 8; ++i) {
    engine.Step(1.0 / 60);
    found += VideoPlayer::FromTexture(texture) == player;
  }
  EXPECT_EQ(MallocCounter::watched() - before, 0u);
  EXPECT_EQ(found, 60 * 8);
  EXPECT_TRUE(player->isPlaying()) << player->lastError();
  EXPECT_NEAR(static_cast<double>(player->frame() - first), 8.0 * 24, 4.0) << "24 pictures a second";
  EXPECT_LT(player->time(), 3.0) << "the 6 s video started over";
}

}  // namespace
}  // namespace pc::testing
