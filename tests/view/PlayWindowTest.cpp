// `policecar play` in a virtual display: scenario lines run in the window,
// the screenshot is checked by its pixels (not blank, the regions of the
// drawn objects differ as they should, text is there), never against a
// golden image.

#include <gtest/gtest.h>
#include <stb_image.h>
#include <sys/wait.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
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

std::string InDisplay(const std::string& args, int width = 1280, int height = 720) {
  return "xvfb-run -a -s '-screen 0 " + std::to_string(width) + "x" + std::to_string(height) + "x24' " +
         PC_POLICECAR + " --content " + Quote(std::string(PC_SOURCE_DIR) + "/content") + " play " + args;
}

struct Region {
  double r = 0, g = 0, b = 0;  // mean, 0..255
  double lumaSpread = 0;       // standard deviation of the brightness
  double bright = 0;           // share of pixels brighter than 200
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
    for (int y = std::max(0, y0); y < std::min(height, y0 + h); ++y) {
      for (int x = std::max(0, x0); x < std::min(width, x0 + w); ++x) {
        const unsigned char* p = &rgb[(static_cast<size_t>(y) * width + x) * 3];
        double l = 0.299 * p[0] + 0.587 * p[1] + 0.114 * p[2];
        out.r += p[0], out.g += p[1], out.b += p[2];
        sum += l, sq += l * l;
        bright += l > 200;
        ++count;
      }
    }
    if (!count) return out;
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

double Distance(const Region& a, const Region& b) {
  return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b);
}

class PlayWindowTest : public ::testing::Test {
 protected:
  TempDir dir{"pc-window"};
  Shot shot;

  // Plays the script in the window and loads the screenshot taken at `seconds`.
  void PlayAndShoot(const char* script, double seconds, int width = 1280, int height = 720) {
    const fs::path png = dir.path() / "shot.png";
    Outcome r = Command(InDisplay("--script " + Quote(Scenario(script)) + " --screenshot-after " + std::to_string(seconds) +
                                  " " + Quote(png.string()) + " --width " + std::to_string(width) + " --height " +
                                  std::to_string(height),
                              width, height),
                    dir.path());
    ASSERT_EQ(r.exit, 0) << r.output;
    ASSERT_TRUE(shot.Load(png)) << "no readable screenshot; output:\n" << r.output;
    ASSERT_EQ(shot.width, width);
    ASSERT_EQ(shot.height, height);
  }
};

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

TEST_F(PlayWindowTest, AWiderWindowKeepsTheLayoutCentredAndTheBackdropStretched) {
  PlayAndShoot("window_menu.scn", 1.2, 1600, 720);
  EXPECT_NEAR(shot.CentreX(kPanel), 800, 2);
  EXPECT_NEAR(shot.CentreX(kPanel + "/ClaimButton"), 800, 2);
  const auto& page = shot.rects.at(kPage);
  EXPECT_LE(static_cast<double>(page[0]), 0);
  EXPECT_GE(static_cast<double>(page[0]) + static_cast<double>(page[2]), 1600);
  // Both far edges are dimmed alike: the backdrop reaches them.
  Region left = shot.Measure(0, 300, 60, 100), right = shot.Measure(1540, 300, 60, 100);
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
}

TEST_F(PlayWindowTest, AFailedExpectationInTheWindowFailsTheRunAsHeadless) {
  std::ofstream(dir.path() / "wrong.scn") << "wait 1\nexpect scene == Nowhere\n";
  Outcome r = Command(InDisplay("--script " + Quote((dir.path() / "wrong.scn").string())), dir.path());
  EXPECT_EQ(r.exit, 1) << r.output;
  EXPECT_NE(r.output.find("FAILED: expect scene == Nowhere"), std::string::npos) << r.output;
}

// Closing the window (SDL hears a termination signal as the window's close)
// ends the run after the frame being drawn, with that frame's prefs committed.
TEST_F(PlayWindowTest, ClosingTheWindowKeepsTheProgressOfTheLastFrame) {
  const std::string data = Quote((dir.path() / "data").string());
  const std::string game = std::string(PC_POLICECAR) + " --content " + Quote(std::string(PC_SOURCE_DIR) + "/content") +
                           " --data-dir " + data;
  const std::string inner = game + " play & p=$!; sleep 4; kill -TERM $p; wait $p; echo exit=$?";
  Outcome r = Command("xvfb-run -a -s '-screen 0 1280x720x24' sh -c " + Quote(inner), dir.path());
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
