// `policecar play` in a virtual display: scenario lines run in the window,
// the screenshot is checked by its pixels (not blank, the regions of the
// drawn objects differ as they should, text is there), never against a
// golden image.

#include <gtest/gtest.h>
#include <stb_image.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using pc::testing::TempDir;

const std::string kPage = "DontDestroyOnLoad/PopUpCanvas/WelcomeGiftPage/Page";
const std::string kPanel = kPage + "/PopUp";

struct Outcome {
  int exit = -1;
  std::string output;
};

std::string Quote(const std::string& s) { return "'" + s + "'"; }

// Mesa's software renderer and D-Bus keep a few blocks to the end of the
// process, which the leak checker of a sanitizer build would call the game's;
// the game's own leaks are checked by the in-process tests.
constexpr const char* kEnvironment = "LIBGL_ALWAYS_SOFTWARE=1 SDL_AUDIODRIVER=dummy ASAN_OPTIONS=detect_leaks=0 ";

Outcome Command(const std::string& line, const fs::path& dir) {
  const fs::path log = dir / "output.txt";
  int status = std::system((kEnvironment + line + " >" + Quote(log.string()) + " 2>&1").c_str());
  Outcome r;
  r.exit = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  std::ifstream in(log);
  r.output.assign(std::istreambuf_iterator<char>(in), {});
  return r;
}

std::string Scenario(const char* name) { return std::string(PC_SOURCE_DIR) + "/tests/scenarios/" + name; }

// The words that run a command in a screen of its own of that size.
std::string Xvfb(int width = 1280, int height = 720) {
  return "sh " + Quote(std::string(PC_SOURCE_DIR) + "/tests/view/with_xvfb.sh") + " " + std::to_string(width) + "x" +
         std::to_string(height) + " ";
}

std::string InDisplay(const std::string& args, int width = 1280, int height = 720) {
  return Xvfb(width, height) + PC_POLICECAR + " --content " + Quote(std::string(PC_SOURCE_DIR) + "/content") +
         " play " + args;
}

struct Region {
  double r = 0, g = 0, b = 0;  // mean, 0..255
  double lumaSpread = 0;       // standard deviation of the brightness
  double bright = 0;           // share of pixels brighter than 200
  double even = 0;             // share of pixels within 8 of the median brightness
};

struct Shot {
  int width = 0, height = 0;
  std::vector<unsigned char> rgb;
  nlohmann::json rects;

  bool Load(const fs::path& png) {
    int n = 0;
    unsigned char* data = stbi_load(png.c_str(), &width, &height, &n, 3);
    if (!data) return false;
    rgb.assign(data, data + static_cast<size_t>(width) * height * 3);
    stbi_image_free(data);
    std::ifstream in(png.string() + ".json");
    rects = nlohmann::json::parse(in, nullptr, false);
    return !rects.is_discarded();
  }
  Region Measure(int x0, int y0, int w, int h) const {
    Region out;
    double sum = 0, sq = 0;
    size_t count = 0, bright = 0;
    std::vector<double> lumas;
    for (int y = std::max(0, y0); y < std::min(height, y0 + h); ++y) {
      for (int x = std::max(0, x0); x < std::min(width, x0 + w); ++x) {
        const unsigned char* p = &rgb[(static_cast<size_t>(y) * width + x) * 3];
        double l = 0.299 * p[0] + 0.587 * p[1] + 0.114 * p[2];
        out.r += p[0], out.g += p[1], out.b += p[2];
        sum += l, sq += l * l;
        bright += l > 200;
        lumas.push_back(l);
        ++count;
      }
    }
    if (!count) return out;
    std::nth_element(lumas.begin(), lumas.begin() + static_cast<long>(lumas.size() / 2), lumas.end());
    const double median = lumas[lumas.size() / 2];
    out.even = static_cast<double>(std::count_if(lumas.begin(), lumas.end(),
                                                 [median](double l) { return std::abs(l - median) <= 8; })) /
               static_cast<double>(count);
    const double n = static_cast<double>(count);
    out.r /= n, out.g /= n, out.b /= n;
    out.lumaSpread = std::sqrt(std::max(0.0, sq / n - (sum / n) * (sum / n)));
    out.bright = static_cast<double>(bright) / n;
    return out;
  }
  // The drawn rect of the object at `path`, shrunk by `inset` pixels on each side.
  Region Of(const std::string& path, int inset = 0) const {
    const auto& r = rects.at(path);
    return Measure(static_cast<int>(r[0]) + inset, static_cast<int>(r[1]) + inset,
                   static_cast<int>(r[2]) - 2 * inset, static_cast<int>(r[3]) - 2 * inset);
  }
  double CentreX(const std::string& path) const {
    const auto& r = rects.at(path);
    return static_cast<double>(r[0]) + static_cast<double>(r[2]) / 2;
  }
};

// Where the placeholder puts its skip control, bottom-right.
Region SkipControl(const Shot& s) { return s.Measure(s.width - 250, s.height - 100, 200, 50); }

double Distance(const Region& a, const Region& b) {
  return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b);
}

class PlayWindowTest : public ::testing::Test {
 protected:
  TempDir dir{"pc-window"};
  Shot shot;

  // Plays the script in the window and loads the screenshot taken at `seconds`.
  void PlayAndShoot(const char* script, double seconds, int width = 1280, int height = 720) {
    Shoot(script, seconds, shot, width, height);
  }
  void Shoot(const char* script, double seconds, Shot& into, int width = 1280, int height = 720) {
    const fs::path png = dir.path() / ("shot-" + std::to_string(seconds) + ".png");
    Outcome r = Command(InDisplay("--script " + Quote(Scenario(script)) + " --screenshot-after " + std::to_string(seconds) +
                                  " " + Quote(png.string()) + " --width " + std::to_string(width) + " --height " +
                                  std::to_string(height),
                              width, height),
                    dir.path());
    ASSERT_EQ(r.exit, 0) << r.output;
    ASSERT_TRUE(into.Load(png)) << "no readable screenshot; output:\n" << r.output;
    ASSERT_EQ(into.width, width);
    ASSERT_EQ(into.height, height);
  }
};

// Mean difference of two pictures of one size over a region, 0..255 a channel.
double Change(const Shot& a, const Shot& b, int x0, int y0, int w, int h) {
  double sum = 0;
  size_t n = 0;
  for (int y = y0; y < y0 + h; ++y) {
    for (int x = x0; x < x0 + w; ++x) {
      const size_t i = (static_cast<size_t>(y) * a.width + x) * 3;
      for (int c = 0; c < 3; ++c) sum += std::abs(int(a.rgb[i + c]) - int(b.rgb[i + c]));
      ++n;
    }
  }
  return n ? sum / (3.0 * static_cast<double>(n)) : 0;
}

// The middle of the screen, where the driving scenes keep the road in view.
constexpr int kWorldX = 380, kWorldY = 150, kWorldW = 520, kWorldH = 330;

TEST_F(PlayWindowTest, TheMenuShowsTheWelcomePageWithItsTextAndButton) {
  PlayAndShoot("window_menu.scn", 1.2);
  Region whole = shot.Measure(0, 0, shot.width, shot.height);
  EXPECT_GT(whole.lumaSpread, 15) << "the picture is (nearly) one colour";

  Region panel = shot.Of(kPanel, 30);
  Region outside = shot.Measure(0, shot.height - 120, 120, 120);
  EXPECT_GT(panel.b, panel.r + 30) << "the panel is not drawn in its own colour";
  EXPECT_GT(Distance(panel, outside), 40) << "the panel does not stand out of the dimmed backdrop";

  Region button = shot.Of(kPanel + "/ClaimButton", 8);
  EXPECT_GT(button.r, button.b + 80) << "the claim button is not drawn in its warm colour";
  EXPECT_GT(Distance(button, panel), 100);

  // The welcome text: light letters on the dark panel.
  Region text = shot.Of(kPanel + "/Desc");
  EXPECT_GT(text.bright, 0.03);
  EXPECT_LT(text.bright, 0.6);
  EXPECT_GT(text.lumaSpread, 40);
  Region label = shot.Of(kPanel + "/ClaimButton/Text", 10);
  EXPECT_GT(label.bright, 0.02) << "the button has no label";
}

TEST_F(PlayWindowTest, AScreenshotThatCannotBeWrittenWholeIsAnError) {
  // A device that is always full: the file opens, and its writes fail with ENOSPC.
  const fs::path png = dir.path() / "full.png";
  fs::create_symlink("/dev/full", png);
  Outcome r = Command(InDisplay("--script " + Quote(Scenario("window_menu.scn")) + " --screenshot-after 0.5 " +
                                Quote(png.string())),
                      dir.path());
  EXPECT_EQ(r.exit, 2) << r.output;
  EXPECT_NE(r.output.find("cannot write the screenshot " + png.string() + ": No space left on device"),
            std::string::npos)
      << r.output;
  EXPECT_EQ(r.output.find("screenshot: "), std::string::npos) << r.output;
}

TEST_F(PlayWindowTest, AFifoAsTheScriptIsRefusedWithoutWaitingForAWriter) {
  const fs::path fifo = dir.path() / "script";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  Outcome r = Command(InDisplay("--script " + Quote(fifo.string())), dir.path());
  EXPECT_EQ(r.exit, 2) << r.output;
  EXPECT_NE(r.output.find("cannot read the scenario " + fifo.string() + ": not a regular file"), std::string::npos)
      << r.output;
}

TEST_F(PlayWindowTest, AWiderWindowKeepsTheLayoutCentredAndTheBackdropStretched) {
  PlayAndShoot("window_menu.scn", 1.2, 1600, 720);
  EXPECT_NEAR(shot.CentreX(kPanel), 800, 2);
  EXPECT_NEAR(shot.CentreX(kPanel + "/ClaimButton"), 800, 2);
  const auto& page = shot.rects.at(kPage);
  EXPECT_LE(static_cast<double>(page[0]), 0);
  EXPECT_GE(static_cast<double>(page[0]) + static_cast<double>(page[2]), 1600);
  // Both far edges are dimmed alike: the backdrop reaches them.
  Region left = shot.Measure(0, 535, 60, 70), right = shot.Measure(1540, 535, 60, 70);  // below the garage's statistics
  EXPECT_LT(Distance(left, right), 30);
}

TEST_F(PlayWindowTest, AShownAdCoversTheWindowWithItsNetworkAndCountdown) {
  PlayAndShoot("window_ad.scn", 7.0);
  // Nothing of the game shows through: the placeholder's dark violet everywhere but its texts.
  Region corner = shot.Measure(0, shot.height - 100, 100, 100);
  EXPECT_GT(corner.b, corner.g + 5) << "the placeholder does not cover the window";
  EXPECT_LT(corner.lumaSpread, 8);
  EXPECT_FALSE(shot.rects.empty());
  // The network's name across the middle, the countdown in the top-right corner.
  Region title = shot.Measure(0, shot.height * 30 / 100, shot.width, shot.height * 15 / 100);
  EXPECT_GT(title.bright, 0.02) << "no network name";
  Region countdown = shot.Measure(shot.width - 120, 20, 100, 100);
  EXPECT_GT(countdown.bright, 0.05) << "no countdown";
  EXPECT_GT(Distance(countdown, corner), 30);
  EXPECT_LT(SkipControl(shot).bright, 0.002) << "the default profile lets no ad be skipped";
}

// A profile whose players may skip: the placeholder offers the skip once its
// time has come, and the skip (the scenario's "ads skip", which the window's
// control calls) closes the video at once without its reward.
TEST_F(PlayWindowTest, AnAdThePlayerMaySkipShowsItsSkipControlAndTheSkipClosesIt) {
  const fs::path profile = dir.path() / "skippable.json";
  {
    std::ifstream in(std::string(PC_SOURCE_DIR) + "/content/ads/default.json");
    nlohmann::json p = nlohmann::json::parse(in);
    for (const char* network : {"mediation", "second"}) {
      for (const char* placement : {"interstitial", "rewarded"}) p[network][placement]["outcome"] = {{"finished", 1}, {"skipped", 1}};
    }
    std::ofstream(profile) << p.dump();
  }
  const std::string shown = "wait 6\nads outcome finished\nads show rewarded\nframes 2\n"
                            "expect log contains \"RewardedVideoAdOpenedEvent\"\n";
  const fs::path tooEarly = dir.path() / "early.scn", script = dir.path() / "skip.scn";
  std::ofstream(tooEarly) << shown << "ads skip\n";
  std::ofstream(script) << shown << "wait 5.5\nads skip\nframes 2\n"
                        << "expect log contains \"RewardedVideoAdClosedEvent\"\nwait 20\n"
                        << "expect log !contains \"RewardedVideoAdRewardedEvent\"\n";
  const std::string game = std::string(PC_POLICECAR) + " --content " + Quote(std::string(PC_SOURCE_DIR) + "/content") +
                           " --ads " + Quote(profile.string());
  Outcome early = Command(game + " scenario " + Quote(tooEarly.string()), dir.path());
  EXPECT_EQ(early.exit, 1) << early.output;
  EXPECT_NE(early.output.find("can be skipped after 5 s"), std::string::npos) << early.output;
  Outcome skipped = Command(game + " scenario " + Quote(script.string()), dir.path());
  EXPECT_EQ(skipped.exit, 0) << skipped.output;

  const fs::path png = dir.path() / "skip.png";
  Outcome r = Command(Xvfb() + game + " play --script " + Quote(script.string()) +
                          " --screenshot-after 11.3 " + Quote(png.string()),
                      dir.path());
  ASSERT_EQ(r.exit, 0) << r.output;
  ASSERT_TRUE(shot.Load(png)) << r.output;
  Region skip = SkipControl(shot);
  EXPECT_GT(skip.bright, 0.02) << "no skip control once the ad may be skipped";
  EXPECT_GT(skip.lumaSpread, 30);
}

// A ramp level: the world fills the window under the HUD, which sits at its
// anchors (countdown at the top, pedals in the bottom corners), the ground
// rises beside the road, and the world moves on as the car drives.
TEST_F(PlayWindowTest, ARampLevelShowsTheMovingRoadUnderItsHud) {
  Shot early;
  Shoot("window_level.scn", 4.0, early);
  PlayAndShoot("window_level.scn", 7.5);
  EXPECT_GT(Change(early, shot, kWorldX, kWorldY, kWorldW, kWorldH), 6) << "the world stands still or is covered";

  const auto& timer = shot.rects.at("Canvas/TimeText");
  EXPECT_NEAR(shot.CentreX("Canvas/TimeText"), 640, 2);
  EXPECT_LT(static_cast<double>(timer[1]), 60) << "the countdown sits at the top";
  Region time = shot.Of("Canvas/TimeText");
  EXPECT_GT(time.bright, 0.02) << "no countdown digits";
  EXPECT_GT(time.lumaSpread, 12);

  Region gas = shot.Of("Canvas/Controls/Gas", 4), brake = shot.Of("Canvas/Controls/Brake", 4);
  EXPECT_GT(gas.g, gas.r + 20) << "the gas pedal is not drawn green";
  EXPECT_GT(brake.r, brake.g + 20) << "the brake pedal is not drawn red";
  const auto& g = shot.rects.at("Canvas/Controls/Gas");
  EXPECT_NEAR(static_cast<double>(g[0]) + static_cast<double>(g[2]), 1260, 2) << "gas is in the bottom-right corner";
  EXPECT_NEAR(static_cast<double>(g[1]) + static_cast<double>(g[3]), 700, 2);
  EXPECT_GT(shot.Of("Canvas/Controls/PauseButton/Label", 10).bright, 0.02) << "the pause button has no label";

  // The level's ground rises into the valley's sides beside the road, up past the horizon.
  for (const Region& side : {shot.Measure(220, 60, 160, 40), shot.Measure(960, 40, 100, 40)}) {
    EXPECT_GT(side.g, side.b + 20) << "sky where the ground should rise beside the road";
  }

  // The sun shines from the right: the car, in the middle of the view, shades the road just by its left side.
  auto brightness = [](const Region& r) { return (r.r + r.g + r.b) / 3; };
  const Region left = shot.Measure(503, 470, 16, 40), right = shot.Measure(765, 470, 16, 40);
  EXPECT_LT(brightness(left), brightness(right) * 0.8) << "no shadow of the car on the road";
}

// The car jump in flight (the scenario checks the launch's slowed time): the
// world seen from the chase camera changed from the start, the pedals and the
// coin counter are drawn over it and the start button has gone.
TEST_F(PlayWindowTest, TheCarJumpInFlightDrawsTheWorldUnderTheControls) {
  Shot start;
  Shoot("window_carjump.scn", 2.5, start);
  PlayAndShoot("window_carjump.scn", 13.4);
  EXPECT_GT(Change(start, shot, kWorldX, kWorldY, kWorldW, kWorldH), 6);
  EXPECT_TRUE(start.rects.contains("Canvas/TapToPlay"));
  EXPECT_FALSE(shot.rects.contains("Canvas/TapToPlay")) << "the start button is still drawn in flight";
  Region tap = start.Of("Canvas/TapToPlay", 8);
  EXPECT_GT(tap.r, tap.b + 80) << "the start button is not drawn in its warm colour";

  Region sky = shot.Measure(kWorldX, 140, kWorldW, 60);
  EXPECT_GT(sky.b, sky.r + 40) << "no sky above the road in flight";
  Region gas = shot.Of("Canvas/Controls/Gas", 4);
  EXPECT_GT(gas.g, gas.r + 20);
  // The landing area's stripes: drawn near the camera, blended to an even grey far off, where
  // many fall in one pixel, instead of a shimmering moire. Nearly all of the far band is
  // one grey; a speed line rushing across it is a few pixels of it.
  EXPECT_GT(shot.Measure(600, 640, 200, 70).lumaSpread, 10) << "no stripes near the camera";
  EXPECT_GT(shot.Measure(400, 442, 240, 14).even, 0.9) << "the far stripes shimmer";
  Region coins = shot.Of("Canvas/Coins");
  EXPECT_GT(coins.bright, 0.01) << "no coin count";
  EXPECT_LT(static_cast<double>(shot.rects.at("Canvas/Coins")[0]), 100) << "the coins sit top-left";
}

// The police car's own dark blue: the sky, the ground, the markers and the speed lines are
// all lighter or less blue. Counted in the world's middle band, under the distance and the
// boost bar and over the pedals, where no screen control is drawn.
struct CarPixels {
  int count = 0;
  int x0 = INT_MAX, y0 = INT_MAX, x1 = -1, y1 = -1;
};
constexpr int kBandTop = 160, kBandBottom = 545;
CarPixels FindCar(const Shot& s) {
  CarPixels c;
  for (int y = kBandTop; y < kBandBottom; ++y) {
    for (int x = 0; x < s.width; ++x) {
      const unsigned char* p = &s.rgb[(static_cast<size_t>(y) * s.width + x) * 3];
      const double luma = 0.299 * p[0] + 0.587 * p[1] + 0.114 * p[2];
      if (p[2] > p[0] + 30 && p[2] > p[1] + 20 && luma < 75) {
        ++c.count;
        c.x0 = std::min(c.x0, x), c.x1 = std::max(c.x1, x), c.y0 = std::min(c.y0, y), c.y1 = std::max(c.y1, y);
      }
    }
  }
  return c;
}

// A whole car jump, from the launch to the car at rest: the intro shots' zoom and then the chase
// camera keep the car in the middle of the view, at a size one makes out, at every moment. The
// moments are spread over the jump as a headless run of the same script times it (the launch's
// sound, the result), so a car that drives up the ramp sooner or flies farther is followed too.
TEST_F(PlayWindowTest, TheCarJumpKeepsTheCarInTheMiddleOfTheViewFromLaunchToRest) {
  const fs::path trace = dir.path() / "trace.jsonl";
  Outcome headless = Command(std::string(PC_POLICECAR) + " --content " + Quote(std::string(PC_SOURCE_DIR) + "/content") +
                                 " scenario " + Quote(Scenario("window_carjump_flight.scn")) + " --trace " +
                                 Quote(trace.string()),
                             dir.path());
  ASSERT_EQ(headless.exit, 0) << headless.output;
  double launch = -1, result = -1;
  std::ifstream in(trace);
  for (std::string line; std::getline(in, line);) {
    const nlohmann::json e = nlohmann::json::parse(line, nullptr, false);
    if (e.is_discarded()) continue;
    if (launch < 0 && e.value("kind", "") == "sound" && e.value("clip", "") == "Boost_start") launch = e["time"];
    if (result < 0 && e.value("kind", "") == "outcome") result = e["time"];
  }
  ASSERT_GT(launch, 0) << "no launch in the trace";
  ASSERT_GT(result, launch + 2) << "no result after the launch";

  const double span = result - launch;
  const std::vector<double> moments = {launch + 0.5, launch + 0.2 * span, launch + 0.4 * span, launch + 0.6 * span,
                                       launch + 0.85 * span};
  // Side by side, each in a folder and a display of its own.
  std::vector<Shot> shots(moments.size());
  std::vector<Outcome> outcomes(moments.size());
  std::vector<std::thread> runs;
  for (size_t i = 0; i < moments.size(); ++i) {
    runs.emplace_back([&, i] {
      const fs::path own = dir.path() / ("moment" + std::to_string(i));
      fs::create_directories(own);
      const fs::path png = own / "shot.png";
      outcomes[i] = Command(InDisplay("--script " + Quote(Scenario("window_carjump_flight.scn")) +
                                      " --screenshot-after " + std::to_string(moments[i]) + " " + Quote(png.string())),
                            own);
      if (outcomes[i].exit == 0 && !shots[i].Load(png)) outcomes[i].exit = -2;
    });
  }
  for (std::thread& t : runs) t.join();
  for (size_t i = 0; i < moments.size(); ++i) {
    SCOPED_TRACE("at " + std::to_string(moments[i]) + " s, " + std::to_string(moments[i] - launch) + " s after the launch");
    ASSERT_EQ(outcomes[i].exit, 0) << outcomes[i].output;
    ASSERT_EQ(shots[i].width, 1280);
    const CarPixels car = FindCar(shots[i]);
    EXPECT_GT(car.count, 2500) << "the car is too small to make out, or not in view";
    // Wholly inside the band and away from the sides, its middle near the view's.
    EXPECT_GT(car.x0, 200);
    EXPECT_LT(car.x1, 1080);
    EXPECT_GT(car.y0, kBandTop);
    EXPECT_LT(car.y1, kBandBottom - 1);
    EXPECT_NEAR((car.x0 + car.x1) / 2.0, 640, 160);
    EXPECT_NEAR((car.y0 + car.y1) / 2.0, 360, 140);
  }
  EXPECT_GT(shots[1].Of("Canvas/Distance").bright, 0.005) << "no distance shown in flight";
  EXPECT_GT(shots[1].Of("Canvas/BoostCaption").bright, 0.005) << "the boost bar has no name";
}

// The house video on a level's outcome screen: its decoded pictures fill the
// placement (not the dark stand-in of a raw image without a picture) and move on.
TEST_F(PlayWindowTest, TheHouseVideoPlaysItsPicturesInItsPlacement) {
  const std::string placement = "Canvas/LevelCompleted/LevelCompletedPage/ZVKVideoAd";
  Shot first;
  Shoot("window_house_video.scn", 5.6, first);
  PlayAndShoot("window_house_video.scn", 6.5);
  Region video = shot.Of(placement, 4);
  EXPECT_GT(video.lumaSpread, 40) << "no picture in the placement";
  EXPECT_GT(video.bright, 0.1);
  const auto& r = shot.rects.at(placement);
  EXPECT_GT(Change(first, shot, static_cast<int>(r[0]), static_cast<int>(r[1]), static_cast<int>(r[2]),
                   static_cast<int>(r[3])),
            1)
      << "the video stands still";
}

// The level-complete page reads at a glance: its title in light letters, the
// coins in gold beside a gold coin, the row of stars against the dark panel.
TEST_F(PlayWindowTest, TheLevelCompletePageShowsItsTitleCoinsAndStars) {
  const std::string page = "Canvas/LevelCompleted/LevelCompletedPage";
  PlayAndShoot("window_house_video.scn", 6.5);
  const auto& corner = shot.rects.at(page);
  Region panel = shot.Measure(static_cast<int>(corner[0]) + 20, static_cast<int>(corner[1]) + 20, 40, 40);
  Region title = shot.Of(page + "/Title");
  EXPECT_GT(title.bright, 0.05) << "no title";
  EXPECT_GT(title.lumaSpread, 40);
  Region icon = shot.Of(page + "/Rewards/CoinIcon", 8);
  EXPECT_GT(icon.r, icon.b + 100) << "the coin is not gold";
  EXPECT_GT(icon.g, icon.b + 60);
  Region unit = shot.Of(page + "/Rewards/Unit");
  EXPECT_GT(unit.bright, 0.05) << "the coins have no unit";
  for (const char* star : {"/Stars/Star0", "/Stars/Star1", "/Stars/Star2"}) {
    Region drawn = shot.Of(page + star);
    EXPECT_GT(drawn.lumaSpread, 25) << star << " is not drawn";
    EXPECT_GT(drawn.r - drawn.b, panel.r - panel.b + 15) << star << " has no gold in it";
  }
}

// Level 3's share marker: its floating buttons are drawn, with their labels,
// where the view puts them for the pointer (their own colour against the sky above them), and the
// window's mouse pressed there presses them (the script's expectations).
TEST_F(PlayWindowTest, TheShareMarkersFloatingButtonsAreClickedWhereTheyAreDrawn) {
  PlayAndShoot("window_share_marker.scn", 7.0);
  for (const char* name : {"Share", "WatchVideo"}) {
    const std::string path = std::string("GameManager/Levels/Level3(Clone)/ShareTargetButtons/") + name;
    SCOPED_TRACE(path);
    ASSERT_TRUE(shot.rects.contains(path)) << "not drawn in the last frame";
    const auto& r = shot.rects.at(path);
    const int x = static_cast<int>(r[0]), y = static_cast<int>(r[1]), w = static_cast<int>(r[2]),
              h = static_cast<int>(r[3]);
    EXPECT_GT(w, 8) << "too small to click";
    Region button = shot.Measure(x + w / 3, y + h / 3, w / 3, h / 3);
    Region above = shot.Measure(x, y - h - 2, w, h);
    EXPECT_GT(Distance(button, above), 40) << "the rect does not hold the drawn button";
    Region label = shot.Measure(x, y, w, h);
    EXPECT_GT(label.bright, 0.05) << "no label on the button";
    // Its white words stand as tall as a screen label a player reads, seen from the level's start.
    int rows = 0;
    for (int row = y; row < y + h; ++row) {
      bool white = false;
      for (int col = x; col < x + w && !white; ++col) {
        const unsigned char* p = &shot.rgb[(static_cast<size_t>(row) * shot.width + col) * 3];
        white = std::min({p[0], p[1], p[2]}) > 235;
      }
      rows += white;
    }
    EXPECT_GE(rows, 8) << "the label is too small to read";
  }
}

// The level page slides in: frames taken during its entrance find its grid
// at different places right of where it comes to rest, in the middle.
TEST_F(PlayWindowTest, TheLevelPageSlidesInFromTheRight) {
  const std::string grid = "Canvas/LevelSelection/Levels";
  const fs::path script = dir.path() / "levels.scn";
  std::ofstream(script) << "wait 1\ntap " << kPanel << "/ClaimButton\nwait 1\n"
                        << "tap Canvas/CarSelection/LevelsButton\nwait 3\n";
  Shot early, later, rest;
  auto shoot = [&](double at, Shot& into) {
    const fs::path png = dir.path() / ("levels-" + std::to_string(at) + ".png");
    Outcome r = Command(InDisplay("--script " + Quote(script.string()) + " --screenshot-after " + std::to_string(at) +
                                  " " + Quote(png.string())),
                        dir.path());
    ASSERT_EQ(r.exit, 0) << r.output;
    ASSERT_TRUE(into.Load(png)) << r.output;
  };
  shoot(2.3, early);
  shoot(2.5, later);
  shoot(4.0, rest);
  const double a = early.CentreX(grid), b = later.CentreX(grid), c = rest.CentreX(grid);
  EXPECT_NEAR(c, 640, 2) << "the grid does not come to rest in the middle";
  EXPECT_GT(a, b + 20) << "the grid does not move during the entrance";
  EXPECT_GT(b, c + 5) << "the grid is not yet in place";
}

// The spin's wheel turns under its pointer: two frames of the turn differ
// over the wheel, in the colours of its segments, and it stands still once
// the prize is paid.
TEST_F(PlayWindowTest, TheSpinWheelTurnsAndComesToRest) {
  const std::string wheel = "Canvas/SpinWheel/Page/Panel/Wheel";
  const fs::path script = dir.path() / "spin.scn";
  std::ofstream(script) << "wait 1\ntap " << kPanel << "/ClaimButton\nwait 1\n"
                        << "tap Canvas/CarSelection/SpinButton\nwait 5.5\n";
  Shot a, b, c, d;
  auto shoot = [&](double at, Shot& into) {
    const fs::path png = dir.path() / ("spin-" + std::to_string(at) + ".png");
    Outcome r = Command(InDisplay("--script " + Quote(script.string()) + " --screenshot-after " + std::to_string(at) +
                                  " " + Quote(png.string())),
                        dir.path());
    ASSERT_EQ(r.exit, 0) << r.output;
    ASSERT_TRUE(into.Load(png)) << r.output;
  };
  shoot(2.5, a);
  shoot(2.6, b);
  shoot(6.8, c);
  shoot(7.2, d);
  const auto& r = a.rects.at(wheel);
  const int x = static_cast<int>(r[0]), y = static_cast<int>(r[1]);
  const int w = static_cast<int>(r[2]), h = static_cast<int>(r[3]);
  Region face = a.Measure(x, y, w, h);
  EXPECT_GT(face.lumaSpread, 30) << "no segments drawn";
  EXPECT_GT(face.r, face.b) << "not in the wheel's warm colours";
  EXPECT_GT(Change(a, b, x, y, w, h), 8) << "the wheel does not turn";
  EXPECT_LT(Change(c, d, x, y, w, h), 1) << "the wheel does not come to rest";
}

// The level page comes back the way it came: opened again after the garage,
// its grid slides in from the right once more.
TEST_F(PlayWindowTest, TheLevelPageSlidesInAgainWhenItOpensASecondTime) {
  const std::string grid = "Canvas/LevelSelection/Levels";
  const fs::path script = dir.path() / "levels-again.scn";
  std::ofstream(script) << "wait 1\ntap " << kPanel << "/ClaimButton\nwait 1\n"
                        << "tap Canvas/CarSelection/LevelsButton\nwait 2\n"
                        << "tap Canvas/LevelSelection/BackButton\nwait 2\n"
                        << "tap Canvas/CarSelection/LevelsButton\nwait 3\n";
  Shot early, later, rest;
  auto shoot = [&](double at, Shot& into) {
    const fs::path png = dir.path() / ("again-" + std::to_string(at) + ".png");
    Outcome r = Command(InDisplay("--script " + Quote(script.string()) + " --screenshot-after " + std::to_string(at) +
                                  " " + Quote(png.string())),
                        dir.path());
    ASSERT_EQ(r.exit, 0) << r.output;
    ASSERT_TRUE(into.Load(png)) << r.output;
  };
  shoot(6.1, early);
  shoot(6.3, later);
  shoot(8.5, rest);
  const double a = early.CentreX(grid), b = later.CentreX(grid), c = rest.CentreX(grid);
  EXPECT_NEAR(c, 640, 2) << "the grid does not come to rest in the middle";
  EXPECT_GT(a, b + 20) << "the grid does not move during the second entrance";
  EXPECT_GT(b, c + 5) << "the grid is not yet in place";
}

// The car bought is drawn in its own paint while its banner flies over the
// showroom: the white estate's body, between the banner's bands, stays white.
TEST_F(PlayWindowTest, TheShowroomCarKeepsItsPaintUnderThePurchaseBannerAndItsPopUpStandsClearOfIt) {
  const fs::path script = dir.path() / "banner.scn";
  std::ofstream(script) << "wait 1\ntap " << kPanel << "/ClaimButton\nwait 1\npref set InGameCoins 100000\n"
                        << "tap Canvas/CarSelection/MiniCars/Car2\nwait 1\ntap Canvas/CarSelection/BuyButton\n"
                        << "wait 5\n";
  const fs::path png = dir.path() / "banner.png";
  Outcome r = Command(InDisplay("--script " + Quote(script.string()) + " --screenshot-after 4.8 " + Quote(png.string())),
                      dir.path());
  ASSERT_EQ(r.exit, 0) << r.output;
  ASSERT_TRUE(shot.Load(png)) << r.output;
  ASSERT_TRUE(shot.rects.contains("Canvas/CarSelection/BuyAnimation/Top")) << "the banner is not up";
  // The body's flank and bonnet, under the dark band and over the gold one.
  Region body = shot.Measure(620, 330, 260, 85);
  EXPECT_GT(0.299 * body.r + 0.587 * body.g + 0.114 * body.b, 110) << "the car is drawn dark under the banner";
  EXPECT_GT(body.bright, 0.2) << "no white paint on the car";
  // "Car purchased" stands with the banner, whole and in sight, none of its pieces over it.
  const std::string popUp = "Canvas/CarSelection/Purchased";
  ASSERT_TRUE(shot.rects.contains(popUp)) << "the pop-up is not drawn while the banner stands";
  const auto& p = shot.rects.at(popUp);
  const double px = p[0], py = p[1], pw = p[2], ph = p[3];
  EXPECT_TRUE(px >= 0 && py >= 0 && px + pw <= shot.width && py + ph <= shot.height) << p.dump();
  for (const char* piece : {"Top", "Bottom", "Left", "Right"}) {
    const auto& b = shot.rects.at(std::string("Canvas/CarSelection/BuyAnimation/") + piece);
    const double bx = b[0], by = b[1], bw = b[2], bh = b[3];
    EXPECT_TRUE(bx >= px + pw || bx + bw <= px || by >= py + ph || by + bh <= py)
        << piece << " " << b.dump() << " covers the pop-up " << p.dump();
  }
  EXPECT_GT(shot.Of(popUp + "/Text", 4).lumaSpread, 20) << "no text on the pop-up";
}

// The back key in the window closes what is on top first: an open drop-down's
// list, then the settings page; only on the garage does it ask about leaving.
TEST_F(PlayWindowTest, TheBackKeyClosesAnOpenDropDownThenTheSettingsPage) {
  const std::string exit = "expect active DontDestroyOnLoad/ExitPopUp/ExitInNoNet == ";
  const fs::path script = dir.path() / "back.scn";
  std::ofstream(script) << "wait 1\ntap " << kPanel << "/ClaimButton\nwait 1\ntap Canvas/CarSelection/SettingsButton\n"
                        << "wait 2\nclick Canvas/SettingsPanel/QualityDropDown\nframes 2\npress back\nframes 2\n"
                        << "expect active Canvas/SettingsPanel == true\n" << exit << "false\npress back\nframes 2\n"
                        << "expect active Canvas/SettingsPanel == false\nexpect active Canvas/CarSelection == true\n"
                        << exit << "false\npress back\nframes 2\n" << exit << "true\n";
  Outcome r = Command(InDisplay("--script " + Quote(script.string()) + " --screenshot-after 0 " +
                                Quote((dir.path() / "back.png").string())),
                      dir.path());
  EXPECT_EQ(r.exit, 0) << r.output;
  EXPECT_NE(r.output.find("passed"), std::string::npos) << r.output;
}

// A display without OpenGL 3.3 (a context that cannot be made, or shaders
// older than 3.30): a clear message and the headless run, never a crash.
TEST_F(PlayWindowTest, WithoutOpenGl33ItSaysWhyAndRunsHeadless) {
  struct Case {
    const char* environment;
    const char* says;
  };
  const Case cases[] = {
      {"MESA_GL_VERSION_OVERRIDE=3.0", "no OpenGL 3.3 core context"},
      {"MESA_GL_VERSION_OVERRIDE=3.3 MESA_GLSL_VERSION_OVERRIDE=130", "the game needs 3.30"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.environment);
    Outcome r = Command(std::string(c.environment) + " " + InDisplay("--script " + Quote(Scenario("window_menu.scn"))),
                        dir.path());
    EXPECT_EQ(r.exit, 0) << r.output;
    EXPECT_NE(r.output.find(c.says), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("running headless instead"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("passed"), std::string::npos) << r.output;
  }
}

// The player's keyboard in a ramp level: the back key always works, the level's
// debug keys (L completes, F fails) only with --debug-keys; a script's own
// `key L` works either way (the house video's window test completes its level so).
TEST_F(PlayWindowTest, TheKeyboardWorksTheDebugKeysOnlyWhenAskedTo) {
  const std::string start = "wait 1\ntap " + kPanel + "/ClaimButton\nlevel 1\nwait 3\n";
  const std::string completed = "expect active Canvas/LevelCompleted/LevelCompletedPage == ";
  struct Case {
    const char* flags;
    std::string lines;
  };
  const Case cases[] = {
      {"", "press L\npress F\n" + completed + "false\nexpect active Canvas/PreLevelFail == false\npress back\n"
           "expect text DontDestroyOnLoad/ExitPopUp/ExitInNoNet/PopUp/Description == \"Are you sure you want to give up ?\"\n"},
      {" --debug-keys", "press L\n" + completed + "true\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flags);
    const fs::path script = dir.path() / "keys.scn";
    std::ofstream(script) << start << c.lines;
    // A screenshot at once: the window closes after the script's last line.
    Outcome r = Command(InDisplay("--script " + Quote(script.string()) + " --screenshot-after 0 " +
                                  Quote((dir.path() / "keys.png").string()) + c.flags),
                        dir.path());
    EXPECT_EQ(r.exit, 0) << r.output;
    EXPECT_NE(r.output.find("passed"), std::string::npos) << r.output;
  }
}

// A screenshot taken before the failing line does not end the run before it either.
TEST_F(PlayWindowTest, AFailedExpectationInTheWindowFailsTheRunAsHeadless) {
  std::ofstream(dir.path() / "wrong.scn") << "wait 1\nexpect scene == Nowhere\n";
  const fs::path png = dir.path() / "early.png";
  for (const std::string& screenshot : {std::string(), " --screenshot-after 0.5 " + Quote(png.string())}) {
    SCOPED_TRACE(screenshot);
    Outcome r = Command(InDisplay("--script " + Quote((dir.path() / "wrong.scn").string()) + screenshot), dir.path());
    EXPECT_EQ(r.exit, 1) << r.output;
    EXPECT_NE(r.output.find("FAILED: expect scene == Nowhere"), std::string::npos) << r.output;
  }
  EXPECT_TRUE(fs::exists(png));
}

// Closing the window (SDL hears a termination signal as the window's close)
// ends the run after the frame being drawn, with that frame's prefs committed.
TEST_F(PlayWindowTest, ClosingTheWindowKeepsTheProgressOfTheLastFrame) {
  const std::string data = Quote((dir.path() / "data").string());
  const std::string game = std::string(PC_POLICECAR) + " --content " + Quote(std::string(PC_SOURCE_DIR) + "/content") +
                           " --data-dir " + data;
  // Closed once the first frame's progress is on the disk, which a reader beside the game sees.
  const std::string inner = game + " play & p=$!; until " + game +
                            " prefs get SessionCount >/dev/null 2>&1 || ! kill -0 $p 2>/dev/null; do sleep 0.1; done; "
                            "kill -TERM $p; wait $p; echo exit=$?";
  Outcome r = Command(Xvfb() + "sh -c " + Quote(inner), dir.path());
  EXPECT_NE(r.output.find("exit=0"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("--- summary ---"), std::string::npos) << r.output;
  Outcome prefs = Command(game + " prefs get SessionCount", dir.path());
  EXPECT_EQ(prefs.exit, 0) << prefs.output;
  EXPECT_EQ(prefs.output, "1\n");
  Outcome gift = Command(game + " prefs get IsGotWelcomeGift", dir.path());
  EXPECT_EQ(gift.output, "true\n") << "the first launch's marks are kept";
}

TEST_F(PlayWindowTest, WithoutADisplayItSaysSoAndRunsHeadless) {
  Outcome r = Command(std::string("env -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER=x11 ") + PC_POLICECAR +
                      " --content " + Quote(std::string(PC_SOURCE_DIR) + "/content") + " play --script " +
                      Quote(Scenario("window_menu.scn")),
                  dir.path());
  EXPECT_EQ(r.exit, 0) << r.output;
  EXPECT_NE(r.output.find("running headless instead"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("passed"), std::string::npos) << r.output;
}

}  // namespace
