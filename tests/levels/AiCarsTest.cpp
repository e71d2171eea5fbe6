/*
 * Checks how recorded traffic cars get from XML text to moving objects: parsing alone, then the
 * manager in a bare scene fed by a local HTTP server, then a shipped level with the player's car
 * in it. Data passes through static state of the manager: its link, its previous level and the
 * text of car 1's recording, which a download fills or a test sets by hand. Because that state
 * outlives a scene, ResetForLaunch has to run between cases that start a manager. RecordingXml
 * builds the hand-made recordings.
 */
#include "levels/AiCars_Manager_kx.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <thread>

#include "LevelTestSupport.h"
#include "cloud/CloudTestSupport.h"
#include "levels/M_GameManager.h"
#include "levels/M_PlayerController.h"
#include "levels/MissionController.h"
#include "levels/PreLevelFail.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/physics/Collider.h"
#include "scenes/LevelTable.h"
#include "scenes/TrackBuilder.h"

namespace pc {
namespace {

using namespace std::chrono_literals;

// Positions and rotations are separate lists and go in unescaped and unchecked, so a caller can
// make them differ in length or hold text that is no number.
std::string RecordingXml(const std::vector<std::string>& poses, const std::vector<std::string>& rots) {
  std::string xml = "<allparent><AllPOS>";
  for (const auto& p : poses) xml += "<p>" + p + "</p>";
  xml += "</AllPOS><AllROT>";
  for (const auto& r : rots) xml += "<r>" + r + "</r>";
  return xml + "</AllROT></allparent>";
}

TEST(AiCarsRecordingTest, ReadsFramesInOrderWhateverTheLocale) {
  // A comma-decimal locale must not change how "12.5" reads.
  const char* previous = std::setlocale(LC_NUMERIC, nullptr);
  // setlocale returns a pointer whose text a later call may overwrite, so the name is copied
  // before the switch. Where the German locale is not installed the call fails and changes
  // nothing, and the test runs under the current one.
  const std::string saved = previous ? previous : "C";
  std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
  std::string error;
  auto r = AiCars_Manager_kx::ParseRecording(
      RecordingXml({"12.5,3,-40.25", " 1e1 , +2 ,3,99"}, {"0,90,0", "0,180.5,0"}), error);
  // Restored before the first ASSERT, which returns from the test when it fails and would leave
  // the comma locale to the tests after it.
  std::setlocale(LC_NUMERIC, saved.c_str());
  ASSERT_TRUE(r) << error;
  ASSERT_EQ(r->positions.size(), 2u);
  EXPECT_EQ(r->positions[0], Vector3(12.5f, 3, -40.25f));
  EXPECT_EQ(r->positions[1], Vector3(10, 2, 3)) << "only the first three parts are read";
  EXPECT_EQ(r->rotations[1], Vector3(0, 180.5f, 0));
}

TEST(AiCarsRecordingTest, BadFilesMakeNoRecordingAndSayWhy) {
  struct Case {
    std::string text;
    std::string error;
  };
  // 3e99 is a well-formed number but beyond float's largest, about 3.4e38, so it counts as not
  // finite. The last text begins with a well-formed recording, and only the spaces after it take
  // it over the byte limit.
  const Case cases[] = {
      {"this is not xml <", "recording is not XML"},
      {"<other><AllPOS/><AllROT/></other>", "recording lacks \"allparent\""},
      {"<allparent><AllROT/></allparent>", "recording lacks \"AllPOS\""},
      {"<allparent><AllPOS/></allparent>", "recording lacks \"AllROT\""},
      {RecordingXml({"1,2,3", "1,2,3"}, {"0,0,0"}), "AiCars Pos and Rots mismatch..!"},
      {RecordingXml({"1,2,3", "1,2"}, {"0,0,0", "0,0,0"}), "AllPOS frame 1 does not give three finite numbers"},
      {RecordingXml({"1,2,3"}, {"0,nan,0"}), "AllROT frame 0 does not give three finite numbers"},
      {RecordingXml({"1,inf,3"}, {"0,0,0"}), "AllPOS frame 0 does not give"},
      {RecordingXml({"1,2,3e99"}, {"0,0,0"}), "AllPOS frame 0 does not give"},
      {RecordingXml({"1,2,x"}, {"0,0,0"}), "AllPOS frame 0 does not give"},
      {RecordingXml({"12,5,3"}, {"0,0,0"}) + std::string(AiCars_Manager_kx::kMaxRecordingBytes, ' '),
       "recording larger than"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(AiCars_Manager_kx::ParseRecording(c.text, error)) << c.text.substr(0, 80);
    EXPECT_EQ(error.rfind(c.error, 0), 0u) << "got: " << error;
  }
}

// The shipped recordings drive their own level's road: each begins clear of
// the player's start point, keeps to the road all the way and ends in the finish.
TEST(AiCarsRecordingTest, ShippedRecordingsDriveTheirLevelsRoadFromClearOfTheStart) {
  const std::filesystem::path content = std::filesystem::path(PC_SOURCE_DIR) / "content";
  const LevelTable table = LevelTable::Load(content);
  ASSERT_GE(table.count(), 10);
  for (int n = 1; n <= table.count(); ++n) {
    const LevelData& level = *table.level(n);
    ASSERT_TRUE(level.road);
    const Track laid = TrackBuilder::Lay(*level.road);
    const std::vector<DrivingPoint> line = TrackBuilder::DrivingLine(laid);
    for (int c = 1; c <= 4; ++c) {
      const std::string name = "aicardata" + std::to_string(n) + "c" + std::to_string(c) + ".xml";
      SCOPED_TRACE(name);
      std::ifstream in(content / "replays" / name, std::ios::binary);
      const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      std::string error;
      auto r = AiCars_Manager_kx::ParseRecording(text, error);
      ASSERT_TRUE(r) << error;
      ASSERT_GT(r->positions.size(), 600u);
      EXPECT_GT(Vector3::Distance(r->positions.front(), level.startPosition), 12) << "starts inside the player's car";
      // Near the middle wherever it is, for a frame in every 30.
      for (size_t i = 0; i < r->positions.size(); i += 30) {
        const Vector3 at = r->positions[i];
        float nearest = 1e9f;
        // Distance is measured on the ground plane to the line's points, not to the stretches
        // between them, so widely spaced points would make a car on the road look farther off.
        // Height is not checked.
        for (const DrivingPoint& p : line) nearest = std::min(nearest, std::hypot(at.x - p.at.x, at.z - p.at.z));
        ASSERT_LT(nearest, 3.5f) << "frame " << i << " at " << at.x << ", " << at.z << " is off the road";
      }
      const Vector3 end = r->positions.back();
      // Allows half the finish's depth plus 25 from its centre: a finish 10 deep accepts an end
      // less than 30 away, in whatever direction.
      EXPECT_LT(std::hypot(end.x - level.finish.position.x, end.z - level.finish.position.z),
                level.finish.size.z / 2 + 25)
          << "ends at " << end.x << ", " << end.z << ", short of the finish";
    }
  }
}

TEST(AiCarsRecordingTest, FileNamesTurnToC3C4WhenTheSameLevelIsPlayedAgain) {
  struct Case {
    int previous, level;
    const char *car1, *car2;
  };
  const Case cases[] = {
      {-1, 1, "aicardata1c1", "aicardata1c2"},
      {2, 4, "aicardata4c1", "aicardata4c2"},
      {4, 4, "aicardata4c3", "aicardata4c4"},
      {10, 10, "aicardata10c3", "aicardata10c4"},
  };
  for (const Case& c : cases) {
    // FileNamesFor compares its level with this static, so it is set before each call. With 4
    // before 4 the names end in c3 and c4; with 2 before 4, or with -1, which is no level, they
    // end in c1 and c2.
    AiCars_Manager_kx::previousLevel = c.previous;
    auto [a, b] = AiCars_Manager_kx::FileNamesFor(c.level);
    EXPECT_EQ(a, c.car1);
    EXPECT_EQ(b, c.car2);
  }
  AiCars_Manager_kx::ResetForLaunch();
}

// A scene started directly (no ad manager): the manager downloads the test
// level's recordings itself from the local server.
class AiCarsSceneTest : public ::testing::Test {
 public:
  void SetUp() override {
    AiCars_Manager_kx::ResetForLaunch();
    // The route is added before the server starts. A request without alt=media gets 400, so a
    // download that leaves the parameter out fails the tests that wait for data.
    server.http.Get(R"(/replays/(.+)\.xml)", [this](const httplib::Request& req, httplib::Response& res) {
      if (req.get_param_value("alt") != "media") {
        res.status = 400;
        return;
      }
      std::string body;
      {
        // Handlers run on the server's threads while a test changes the map, hence the lock. The
        // body is copied and the lock released before Hang, or a hanging reply would block Serve.
        std::lock_guard lock(mutex);
        auto it = files.find(req.matches[1]);
        if (it == files.end()) {
          res.status = 404;
          return;
        }
        body = it->second;
      }
      if (body == "hang") server.Hang();
      if (body == "status500") {
        res.status = 500;
        return;
      }
      res.set_content(body, "application/xml");
    });
    server.Start();
    savedLink = AiCars_Manager_kx::xmlServerLink;
    AiCars_Manager_kx::xmlServerLink = server.Url("/replays/");
    Log::Clear();
    engine.Step();
  }
  void TearDown() override {
    server.Stop();
    AiCars_Manager_kx::xmlServerLink = savedLink;
    AiCars_Manager_kx::ResetForLaunch();
  }
  void Serve(const std::string& name, const std::string& body) {
    std::lock_guard lock(mutex);
    files[name] = body;
  }
  AiCars_Manager_kx* MakeManager(int templates = 2) {
    GameObject* root = GameObject::Create("Level");
    GameObject* go = GameObject::Create("Traffic", root);
    // The object stays inactive while its fields are set, so the manager's start-up sees level 3
    // and its templates; on an active object it could start before they are filled in.
    go->SetActive(false);
    auto* m = go->AddComponent<AiCars_Manager_kx>();
    m->TestingSelectedLevel = 3;
    for (int i = 0; i < templates; ++i) {
      m->AICarsRefs.emplace_back("Look" + std::to_string(i), [](GameObject&) {});
    }
    go->SetActive(true);
    return m;
  }
  // Frames until `done`, giving the local server wall time between them.
  bool StepUntil(const std::function<bool()>& done) {
    return pc::testing::PollUntil(done, [this] { engine.Step(); });
  }

  test::LocalServer server;
  std::mutex mutex;
  std::map<std::string, std::string> files;
  std::string savedLink;
  Engine engine;
};

TEST_F(AiCarsSceneTest, CarsReplayOneFramePerFrameAndGoAtTheirLast) {
  const std::string four =
      RecordingXml({"0,0,1", "0,0,2", "0,0,3", "0,0,4"}, {"0,0,0", "0,90,0", "0,180,0", "0,0,0"});
  const std::string two = RecordingXml({"5,0,0", "6,0,0"}, {"0,0,0", "0,0,0"});
  Serve("aicardata3c1", four);
  Serve("aicardata3c2", two);
  GameObject* go = GameObject::Create("Traffic");
  go->SetActive(false);
  auto* m = go->AddComponent<AiCars_Manager_kx>();
  m->TestingSelectedLevel = 3;
  m->AICarsRefs = {Prefab("Look0", [](GameObject&) {}), Prefab("Look1", [](GameObject&) {})};
  // The editor's local recordings: both cars are made in the same frame.
  m->runningInEditor = true;
  m->testingTrackData1 = four;
  m->testingTrackData2 = two;
  go->SetActive(true);
  EXPECT_EQ(AiCars_Manager_kx::previousLevel, 3);
  engine.Step();
  ASSERT_TRUE(m->AiCar1AreReady && m->AiCar2AreReady);
  // The frame that made the cars already applied their first recorded frame.
  GameObject* car1 = m->AiCar1.get();
  EXPECT_EQ(car1->transform().parent(), &go->transform()) << "under the root of the manager's hierarchy";
  EXPECT_EQ(car1->transform().position(), Vector3(0, 0, 1));
  EXPECT_EQ(m->AiCar2->transform().position(), Vector3(5, 0, 0));
  engine.Step();
  EXPECT_EQ(car1->transform().position(), Vector3(0, 0, 2));
  EXPECT_NEAR(car1->transform().eulerAngles().y, 90, 1e-3);
  // Car 2 has two frames: the step that made it showed the first, this one showed the second and
  // cleared the flag. Car 1, with four, goes on for two more steps.
  EXPECT_FALSE(m->AiCar2AreReady) << "two frames shown, then removed";
  engine.Step();
  EXPECT_EQ(m->AiCar2.get(), nullptr);
  EXPECT_EQ(car1->transform().position(), Vector3(0, 0, 3));
  engine.Step();
  EXPECT_EQ(m->AiCar1.get(), nullptr) << "gone after its last recorded frame";
  // TestingSelectedLevel costs one error line per manager, so a run without trouble counts 1 here,
  // and a failed car makes it 2 in the next test.
  EXPECT_EQ(Log::Count(LogLevel::Error), 1) << "only the test-mode line";
}

TEST_F(AiCarsSceneTest, ABadOrMissingFileLeavesTheOtherCarAlone) {
  struct Case {
    const char* name;
    std::function<void(AiCarsSceneTest&)> serveCar1;
    const char* error;
  };
  const Case cases[] = {
      {"404", [](AiCarsSceneTest&) {}, "failed"},
      {"500", [](AiCarsSceneTest& t) { t.Serve("aicardata3c1", "status500"); }, "failed"},
      {"broken", [](AiCarsSceneTest& t) { t.Serve("aicardata3c1", "<allparent><AllPOS>"); }, "recording is not XML"},
      {"mismatch",
       [](AiCarsSceneTest& t) { t.Serve("aicardata3c1", RecordingXml({"1,2,3", "1,2,3"}, {"0,0,0"})); },
       "AiCars Pos and Rots mismatch..!"},
      {"one frame", [](AiCarsSceneTest& t) { t.Serve("aicardata3c1", RecordingXml({"1,2,3"}, {"0,0,0"})); }, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Starting a manager for level 3 leaves previousLevel at 3. Carried into the next round, that
    // would count as playing the same level again and ask for the c3 and c4 files, which this test
    // does not serve.
    AiCars_Manager_kx::ResetForLaunch();
    {
      // The lock has a block of its own because serveCar1 may call Serve, which takes the same
      // mutex, and one thread must not lock a std::mutex twice.
      std::lock_guard lock(mutex);
      files.clear();
    }
    c.serveCar1(*this);
    Serve("aicardata3c2", RecordingXml({"5,0,0", "6,0,0", "7,0,0"}, {"0,0,0", "0,0,0", "0,0,0"}));
    Log::Clear();
    AiCars_Manager_kx* m = MakeManager();
    ASSERT_TRUE(StepUntil([&] { return m->AiCar2AreReady; }));
    // Car 1's answer: read, or its error after the test-mode line.
    ASSERT_TRUE(StepUntil([&] { return !m->waitTillCar1XML || Log::Count(LogLevel::Error) > 1; }));
    // Holds for the single-frame file too, though it gives no error: one frame is not enough for a
    // car.
    EXPECT_FALSE(m->AiCar1AreReady);
    EXPECT_EQ(m->AiCar1.get(), nullptr);
    if (c.error) {
      EXPECT_EQ(Log::Count(LogLevel::Error), 2) << "the test-mode line and one for the car";
      EXPECT_TRUE(Log::Contains(c.error));
    }
    Destroy(m->gameObject()->transform().root()->gameObject());
    engine.Step();
  }
}

TEST_F(AiCarsSceneTest, DataArrivingLateStartsTheCarAtItsFirstFrame) {
  AiCars_Manager_kx* m = MakeManager();
  for (int i = 0; i < 30; ++i) engine.Step();
  EXPECT_TRUE(m->waitTillCar1XML);
  EXPECT_FALSE(m->AiCar1AreReady);
  // Nothing is served here, so the manager is still waiting after 30 frames. The text is put where
  // a download would leave it, and the car must start at (1, 1, 1), without skipping ahead by the
  // frames that passed.
  AiCars_Manager_kx::currentLV_Car1_XMLDATA = RecordingXml({"1,1,1", "2,2,2"}, {"0,0,0", "0,0,0"});
  engine.Step();
  ASSERT_TRUE(m->AiCar1AreReady);
  EXPECT_EQ(m->AiCar1->transform().position(), Vector3(1, 1, 1));
}

TEST_F(AiCarsSceneTest, ASingleTemplateMakesNoCar) {
  Serve("aicardata3c1", RecordingXml({"1,1,1", "2,2,2"}, {"0,0,0", "0,0,0"}));
  AiCars_Manager_kx* m = MakeManager(1);
  ASSERT_TRUE(StepUntil([&] { return !AiCars_Manager_kx::currentLV_Car1_XMLDATA.empty(); }));
  engine.Step();
  EXPECT_FALSE(m->waitTillCar1XML);
  EXPECT_FALSE(m->AiCar1AreReady);
  EXPECT_EQ(m->allAiPoses1.size(), 2u) << "parsed, but no look to give it";
}

TEST_F(AiCarsSceneTest, AReplyToAnOlderRequestIsDropped) {
  // The first level's download hangs until the server stops; the second's answers at once.
  Serve("aicardata1c1", "hang");
  Serve("aicardata2c1", RecordingXml({"2,2,2", "2,2,2"}, {"0,0,0", "0,0,0"}));
  GameObject* host = GameObject::Create("Downloads");
  auto* b = host->AddComponent<AiCars_Manager_kx>();  // any behaviour can run the routines
  b->setEnabled(false);
  const uint64_t first = AiCars_Manager_kx::BeginDownloads();
  b->StartRoutine(AiCars_Manager_kx::DownloadRecording(1, "aicardata1c1", first));
  // Both routines write to car 1. The second BeginDownloads makes the first number stale; without
  // that check the older reply, arriving last, would replace the newer data.
  const uint64_t second = AiCars_Manager_kx::BeginDownloads();
  b->StartRoutine(AiCars_Manager_kx::DownloadRecording(1, "aicardata2c1", second));
  ASSERT_TRUE(StepUntil([&] { return !AiCars_Manager_kx::currentLV_Car1_XMLDATA.empty(); }));
  const std::string wanted = AiCars_Manager_kx::currentLV_Car1_XMLDATA;
  server.Stop();  // releases the hanging reply
  ASSERT_TRUE(StepUntil([&] { return Log::Contains("dropped"); }));
  EXPECT_EQ(AiCars_Manager_kx::currentLV_Car1_XMLDATA, wanted);
}

// A shipped level whose traffic waits for its recordings: car 1 is then given a path relative
// to where the player's car stands.
struct LevelTraffic {
  Engine engine{testing::ShippedContent()};
  M_PlayerController* car = nullptr;
  AiCars_Manager_kx* traffic = nullptr;

  // gtest's ASSERT macros cannot be used in a constructor, so a level that does not come up within
  // 600 frames shows only as null pointers, which a test has to assert before it uses them.
  LevelTraffic() {
    AiCars_Manager_kx::ResetForLaunch();
    testing::OpenLevelFromMenu(engine, 1);
    for (int i = 0; i < 600 && !car; ++i) {
      Frame();
      car = M_PlayerController::max.get();
    }
    for (int i = 0; i < 60; ++i) Frame();
    traffic = AiCars_Manager_kx::mee.get();
  }
  ~LevelTraffic() { AiCars_Manager_kx::ResetForLaunch(); }
  void Frame() {
    // Refills the countdown before each step so the time limit cannot end the level while a test
    // watches for the effect of a collision. The controller may be null until the level is up.
    if (MissionController* m = MissionController::max.get()) m->missionValue = 999;
    engine.Step();
  }
  // Car 1 drives in frames from `from` to `to`, metres ahead of the player's car (and to its
  // right), facing the way it faces.
  void Drive(Vector3 from, Vector3 to, int frames) {
    const Transform& t = car->transform();
    std::vector<std::string> poses, rots;
    const Vector3 e = t.eulerAngles();
    // Gives frames + 1 poses, both ends included. From -25 to 25 in 250 frames is 0.2 m a frame,
    // or 12 m/s at 60 frames a second.
    for (int i = 0; i <= frames; ++i) {
      const Vector3 local = Vector3::Lerp(from, to, static_cast<float>(i) / static_cast<float>(frames));
      // The offsets use the car's place and axes at the time of the call, so the path stays fixed
      // in the world when the car is pushed.
      const Vector3 p = t.position() + t.right() * local.x + t.up() * local.y + t.forward() * local.z;
      poses.push_back(std::to_string(p.x) + "," + std::to_string(p.y) + "," + std::to_string(p.z));
      rots.push_back(std::to_string(e.x) + "," + std::to_string(e.y) + "," + std::to_string(e.z));
    }
    AiCars_Manager_kx::currentLV_Car1_XMLDATA = RecordingXml(poses, rots);
  }
  bool Ended() const {
    const M_GameManager* gm = M_GameManager::max.get();
    // Either sign is enough: the pre-fail page open, or an outcome in the trace. EventsOf takes a
    // non-const engine though it only reads the events, hence the cast.
    return (gm && gm->preLevel && gm->preLevel->gameObject()->activeInHierarchy()) ||
           !testing::EventsOf(const_cast<Engine&>(engine), "outcome").empty();
  }
};

TEST(AiCarsLevelTest, ATrafficCarDrivenIntoThePlayersCarShovesItAndTheLevelGoesOn) {
  LevelTraffic level;
  ASSERT_TRUE(level.car && level.traffic);
  ASSERT_TRUE(level.traffic->waitTillCar1XML) << "the test's level has no recordings to download";
  const Vector3 start = level.car->transform().position();
  // From 25 m behind, through it at 12 m/s.
  level.Drive({0, 0, -25}, {0, 0, 25}, 250);
  for (int i = 0; i < 250; ++i) level.Frame();
  const Vector3 shoved = level.car->transform().position() - start;
  EXPECT_GT(Vector3::Dot(shoved, level.car->transform().forward()), 3) << "the car was not pushed along";
  for (int i = 0; i < 120; ++i) level.Frame();
  EXPECT_FALSE(level.Ended()) << "the collision ended the level";
  EXPECT_TRUE(M_GameManager::PlayerCarAlive);
}

// Today's recordings start where the player's car starts: such a car drives out through it and
// is solid again once clear of it.
TEST(AiCarsLevelTest, ATrafficCarThatAppearsInsideThePlayersCarPassesThroughItUntilClear) {
  LevelTraffic level;
  ASSERT_TRUE(level.car && level.traffic);
  ASSERT_TRUE(level.traffic->waitTillCar1XML);
  const Vector3 start = level.car->transform().position();
  // Out to the lane on the right, then on ahead.
  level.Drive({0, 0, 0}, {4, 0, 20}, 120);
  // One frame makes the car and puts it at its first pose, exactly on the player's car, where its
  // collider has to be off.
  level.Frame();
  GameObject* traffic = level.traffic->AiCar1.get();
  ASSERT_NE(traffic, nullptr);
  EXPECT_FALSE(traffic->GetComponent<Collider>()->enabled()) << "solid inside the player's car";
  // After these frames pose 100 of 120 is shown, about 3.3 m to the right and 16.7 m ahead of
  // where the player's car stood.
  for (int i = 0; i < 100; ++i) level.Frame();
  EXPECT_LT(Vector3::Distance(level.car->transform().position(), start), 0.3f) << "the player's car was thrown";
  EXPECT_TRUE(traffic->GetComponent<Collider>()->enabled()) << "still passing through once clear";
}

}  // namespace
}  // namespace pc
