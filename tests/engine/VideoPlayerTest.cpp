// The video player on a local server: prepared means the first picture is
// decoded, playing advances pictures on game time, and every way a download
// or a file can fail, and a missing decoder module, is the error event, with a
// line saying why.
#include "platform/engine/VideoPlayer.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <thread>

#include "engine/VideoFixtures.h"
#include "platform/engine/Log.h"
#include "platform/engine/VideoModule.h"
#include "platform/net/WebRequests.h"
#include "support/WaitFor.h"

using namespace pc;
using namespace std::chrono_literals;

namespace {

// Reads the whole file as bytes. A file that cannot be opened gives an empty string, not an error,
// which is why SetUp checks the size first.
std::string HouseVideo() {
  std::ifstream in(std::string(PC_SOURCE_DIR) + "/content/video/house_video.mp4", std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Each test gets its own server, listening on a second thread, and its own engine stepped by the
// test. The handlers read `video` and `fixtures` without a lock, which holds only while both are
// filled before the thread starts and left alone after. `released` changes while handlers run, so
// it needs `mutex`.
class VideoPlayerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    video = HouseVideo();
    ASSERT_GT(video.size(), 1000u);
    // One request per connection, so no server worker sits on an idle connection when TearDown
    // stops the server.
    server.set_keep_alive_max_count(1);
    server.Get("/house.mp4", [this](const httplib::Request&, httplib::Response& res) {
      res.set_content(video, "video/mp4");
    });
    server.Get("/missing.mp4", [](const httplib::Request&, httplib::Response& res) { res.status = 404; });
    server.Get("/broken.mp4", [](const httplib::Request&, httplib::Response& res) { res.status = 500; });
    server.Get("/page.mp4", [](const httplib::Request&, httplib::Response& res) {
      res.set_content("<html>not a video</html>", "text/html");
    });
    // The first 1000 bytes only; the size check at the top of SetUp guarantees that this is less
    // than the whole file.
    server.Get("/cut.mp4", [this](const httplib::Request&, httplib::Response& res) {
      res.set_content(video.substr(0, 1000), "video/mp4");
    });
    // A still picture served as the video, and videos whose pictures all carry time 0.
    using pc::testing::VideoRecipe;
    // `{}` leaves the time unset, so pictures are stamped 0, 1, 2 ...; 0 is a set value that
    // stamps all three pictures of /still.mkv alike. The other two hold a single picture, the
    // recipe's default.
    const std::pair<const char*, VideoRecipe> made[] = {
        {"/one.png", VideoRecipe{.width = 16, .height = 16, .codec = "png", .container = "image2pipe", .sameTime = {}}},
        {"/one.mkv", VideoRecipe{.width = 16, .height = 16, .sameTime = {}}},
        {"/still.mkv", VideoRecipe{.width = 16, .height = 16, .pictures = 3, .sameTime = 0}},
    };
    for (const auto& [path, recipe] : made) {
      std::string why;
      fixtures[path] = pc::testing::MakeVideo(recipe, &why);
      ASSERT_FALSE(fixtures[path].empty()) << path << ": " << why;
      // The handler keeps its own copy of the path and looks it up with at(), which, unlike [],
      // can never insert into the map from a server thread.
      server.Get(path, [this, name = std::string(path)](const httplib::Request&, httplib::Response& res) {
        res.set_content(fixtures.at(name), "application/octet-stream");
      });
    }
    // Holds the request open until TearDown sets `released`, or for 10 s at most, so a client with
    // a shorter timeout gives up first.
    server.Get("/silent.mp4", [this](const httplib::Request&, httplib::Response& res) {
      std::unique_lock lock(mutex);
      release.wait_for(lock, 10s, [this] { return released; });
      res.status = 204;
    });
    // The system picks a free port, so test runs side by side do not collide. Binding before the
    // thread starts means Url() has the port from then on.
    port = server.bind_to_any_port("127.0.0.1");
    ASSERT_GT(port, 0);
    thread = std::thread([this] { server.listen_after_bind(); });
    while (!server.is_running()) std::this_thread::sleep_for(1ms);
    // Set through a static call, so it would outlast this fixture; TearDown puts it back to 0. The
    // tests below count on a download being done within two or three frames.
    WebRequests::SetSettle(2000ms);
  }
  // The waiting /silent.mp4 handler is let go before the server stops; otherwise the join could
  // wait out the rest of its 10 s.
  void TearDown() override {
    {
      // Changed under the lock, so a handler that has just found it false cannot miss the notify
      // that follows.
      std::lock_guard lock(mutex);
      released = true;
    }
    release.notify_all();
    server.stop();
    thread.join();
    WebRequests::SetSettle(0ms);
  }
  std::string Url(const char* path) const { return "http://127.0.0.1:" + std::to_string(port) + path; }

  // The listeners are added before the caller can prepare or play, so no event is missed. The
  // object's name, "Player", turns up again in the log line one test looks for.
  VideoPlayer* MakePlayer(const char* path) {
    auto* player = GameObject::Create("Player")->AddComponent<VideoPlayer>();
    player->url = Url(path);
    player->errorReceived.AddListener([this](const std::string& why) { errors.push_back(why); });
    player->prepareCompleted.AddListener([this] { ++prepared; });
    return player;
  }
  // Game time moves by exactly 1/60 s a step however long the step really takes: 60 frames are one
  // second of video.
  void Frames(int n) {
    for (int i = 0; i < n; ++i) engine.Step(1.0 / 60);
  }

  std::string video;
  std::map<std::string, std::string> fixtures;
  httplib::Server server;
  std::thread thread;
  int port = 0;
  std::mutex mutex;
  std::condition_variable release;
  bool released = false;
  Engine engine;
  std::vector<std::string> errors;
  int prepared = 0;
};

TEST_F(VideoPlayerTest, PreparedMeansTheFirstPictureAndPlayingFollowsGameTime) {
  VideoPlayer* player = MakePlayer("/house.mp4");
  player->Prepare();
  EXPECT_EQ(player->state(), VideoPlayer::State::Preparing);
  EXPECT_FALSE(player->isPrepared());
  Frames(2);
  ASSERT_TRUE(player->isPrepared()) << player->lastError();
  EXPECT_EQ(prepared, 1);
  EXPECT_EQ(player->picture().width, 320);
  EXPECT_EQ(player->picture().height, 180);
  ASSERT_EQ(player->picture().rgba.size(), 320u * 180u * 4u);
  EXPECT_EQ(player->frame(), 0);
  // A copy, because the player's own picture is replaced as it plays.
  const std::vector<uint8_t> first = player->picture().rgba;

  // Prepared but not playing: the picture holds.
  Frames(30);
  EXPECT_EQ(player->frame(), 0);

  player->Play();
  Frames(60);  // one second at 24 pictures a second
  EXPECT_NEAR(static_cast<double>(player->frame()), 24.0, 2.0);
  EXPECT_NEAR(player->time(), 1.0, 0.1);
  EXPECT_NE(player->picture().rgba, first) << "the test pattern moves";

  // A paused game holds the video; so does Pause.
  Time::setTimeScale(0);
  const int64_t held = player->frame();
  Frames(30);
  EXPECT_EQ(player->frame(), held);
  // Time runs again before the next 30 frames, so only Pause can be what holds the picture.
  Time::setTimeScale(1);
  player->Pause();
  Frames(30);
  EXPECT_EQ(player->frame(), held);
  EXPECT_EQ(player->state(), VideoPlayer::State::Paused);

  // Past the 6 s end it starts over.
  player->Play();
  // With the second already played this makes about 7 s, so the 6 s video has wrapped once and
  // stands near 1 s.
  Frames(60 * 6);
  EXPECT_EQ(player->state(), VideoPlayer::State::Playing);
  EXPECT_LT(player->time(), 6.0);
  EXPECT_TRUE(errors.empty());

  player->Stop();
  EXPECT_EQ(player->state(), VideoPlayer::State::Stopped);
  EXPECT_FALSE(player->isPrepared());
  EXPECT_EQ(VideoPlayer::FromTexture(player->texture()), player);
  // Drops the six characters of "video:". Only the exact spelling may find the player: were the
  // digits 3, then "video:03", "video:3x", "video:+3" and "video:30" must all find nothing.
  const std::string digits = player->texture().substr(6);
  for (const std::string& wrong : {std::string("video:"), "video:0" + digits, "video:" + digits + "x", "video:+" + digits,
                                   "video:" + digits + "0", "audio:" + digits, digits}) {
    EXPECT_EQ(VideoPlayer::FromTexture(wrong), nullptr) << wrong;
  }
  // Kept by value, since the player may not be touched once its object is destroyed.
  const std::string texture = player->texture();
  Destroy(player->gameObject());
  Frames(1);
  EXPECT_EQ(VideoPlayer::FromTexture(texture), nullptr);
}

TEST_F(VideoPlayerTest, WithoutLoopingTheLastPictureHolds) {
  VideoPlayer* player = MakePlayer("/house.mp4");
  player->isLooping = false;
  player->Play();
  Frames(60 * 7);
  EXPECT_EQ(player->state(), VideoPlayer::State::Paused);
  EXPECT_NEAR(player->time(), 6.0, 0.1);
  const int64_t last = player->frame();
  // 6 s at 24 pictures a second is 144, give or take two.
  EXPECT_NEAR(static_cast<double>(last), 6.0 * 24, 2.0);
  player->Play();
  Frames(30);
  EXPECT_EQ(player->frame(), last);
  EXPECT_EQ(player->state(), VideoPlayer::State::Paused);
  EXPECT_TRUE(errors.empty());

  // Stopped, it prepares and plays from the start again.
  player->Stop();
  player->Play();
  Frames(30);
  EXPECT_TRUE(player->isPlaying()) << player->lastError();
  EXPECT_LT(player->time(), 1.0);
}

TEST_F(VideoPlayerTest, AVideoWhosePicturesAllCarryOneTimeNeverHoldsTheFrame) {
  for (const char* path : {"/one.png", "/one.mkv", "/still.mkv"}) {
    VideoPlayer* player = MakePlayer(path);
    player->Play();
    Frames(3);
    ASSERT_TRUE(player->isPlaying()) << path << ": " << player->lastError();
    // Each frame ends, takes a bounded number of pictures and still moves the video on.
    const int64_t before = player->frame();
    Frames(30);
    EXPECT_TRUE(player->isPlaying()) << path;
    // At least one picture a frame, even from a file that holds only one: the count goes on rising
    // when the video starts over, while time() stays at 0.
    EXPECT_GE(player->frame() - before, 30) << path;
    EXPECT_LE(player->frame() - before, 30 * VideoPlayer::kMaxPicturesPerUpdate) << path;
    EXPECT_EQ(player->time(), 0.0) << path;
    ASSERT_EQ(player->picture().rgba.size(), 16u * 16u * 4u) << path;
    for (int c = 0; c < 3; ++c) {
      EXPECT_NEAR(player->picture().rgba[c], pc::testing::kFixtureRgb[c], 24) << path << " channel " << c;
    }
    Destroy(player->gameObject());
    Frames(1);
  }
  EXPECT_TRUE(errors.empty());
}

TEST_F(VideoPlayerTest, EveryFailureIsTheErrorEvent) {
  struct Case {
    const char* path;
    const char* why;
  };
  const Case cases[] = {
      {"/missing.mp4", "404"},
      {"/broken.mp4", "500"},
      {"/page.mp4", "not a video file"},
      {"/cut.mp4", "cut.mp4: "},
  };
  for (const Case& c : cases) {
    // Players of earlier cases are still alive, so the count of one below also shows that they do
    // not report again.
    errors.clear();
    VideoPlayer* player = MakePlayer(c.path);
    player->Play();
    Frames(3);
    EXPECT_EQ(player->state(), VideoPlayer::State::Error) << c.path;
    ASSERT_EQ(errors.size(), 1u) << c.path;
    EXPECT_NE(errors[0].find(c.why), std::string::npos) << c.path << ": " << errors[0];
    EXPECT_FALSE(player->isPlaying());
  }
  EXPECT_EQ(prepared, 0);
}

TEST_F(VideoPlayerTest, WithoutTheDecoderModuleAVideoIsAnErrorUntilItIsBack) {
  const std::filesystem::path missing = std::filesystem::temp_directory_path() / "pc-no-such-folder" / "decoder.so";
  // Puts the shared module back even when an ASSERT leaves the test early, so later tests do not
  // inherit the missing path.
  struct Restore {
    ~Restore() { VideoModule::SetSharedPathForTests({}); }
  } restore;
  VideoModule::SetSharedPathForTests(missing);

  VideoPlayer* player = MakePlayer("/house.mp4");
  // Counted as a difference, because the log may already hold errors from before.
  const int logged = Log::Count(LogLevel::Error);
  player->Play();
  Frames(3);
  EXPECT_EQ(player->state(), VideoPlayer::State::Error);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("no video decoder module (" + missing.string()), std::string::npos) << errors[0];
  EXPECT_EQ(Log::Count(LogLevel::Error), logged + 1);
  EXPECT_TRUE(Log::Contains("VideoPlayer Player: " + errors[0]));
  EXPECT_EQ(prepared, 0);

  // The module beside the executable again: the same player prepares.
  VideoModule::SetSharedPathForTests({});
  player->Play();
  Frames(3);
  EXPECT_TRUE(player->isPlaying()) << player->lastError();
  EXPECT_EQ(prepared, 1);
}

TEST_F(VideoPlayerTest, AServerThatNeverAnswersTimesOut) {
  VideoPlayer* player = MakePlayer("/silent.mp4");
  player->downloadTimeout = 0.3f;
  player->Prepare();
  // The timeout is not tied to a fixed number of frames, so the engine is stepped until the state
  // changes.
  pc::testing::PollUntil([&] { return player->state() != VideoPlayer::State::Preparing; }, [&] { Frames(1); });
  EXPECT_EQ(player->state(), VideoPlayer::State::Error);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("download of"), std::string::npos) << errors[0];
}

}  // namespace
