// A whole ramp level played twice with the same seed and device gives the
// same trace, byte for byte, traffic downloads included.
#include <gtest/gtest.h>

#include <sstream>

#include "app/Session.h"
#include "platform/engine/SceneManager.h"

namespace pc {
namespace {

// The output stream is declared before the session that holds its address, so it outlives every
// write to it. The loop asks for the level once, on the first frame that has the menu as its
// scene, and ends when the newest event is the outcome.
std::string PlayTraced(int level) {
  HostOptions h;
  h.contentDir = std::filesystem::path(PC_SOURCE_DIR) / "content";
  h.seed = 7;
  h.settings = {{"level", std::to_string(level)}, {"autopilot", ""}};
  std::ostringstream json;
  Session session(h, SessionOutput{nullptr, &json, true});
  bool started = false, ended = false;
  // A level that never ends stops here after 9000 frames, and the expectation below then fails
  // instead of the test hanging.
  for (int frame = 0; frame < 60 * 150 && !ended; ++frame) {
    session.Step();
    const std::string& scene = session.engine().activeScene().name;
    if (!started && scene == "MainMenu") {
      started = true;
      SceneManager::LoadSceneAsync("Zantorel");
    }
    ended = !session.events().empty() && session.events().back().kind == "outcome";
  }
  EXPECT_TRUE(ended) << "the level ends in its outcome";
  return json.str();
}

TEST(LevelDeterminismTest, ALevelRepeatsByteForByte) {
  const std::string first = PlayTraced(4);
  const std::string second = PlayTraced(4);
  EXPECT_NE(first.find("\"kind\":\"outcome\""), std::string::npos);
  EXPECT_NE(first.find("\"kind\":\"traffic\""), std::string::npos) << "the recordings came over HTTP and made cars";
  EXPECT_GT(first.size(), 1000u);
  // Compared as a bool so that a failure prints the offset of the first difference and not two
  // whole traces. The four-iterator mismatch also copes with traces of unequal length.
  EXPECT_TRUE(first == second) << "the traces part at byte "
                               << std::mismatch(first.begin(), first.end(), second.begin(), second.end()).first - first.begin();
}

}  // namespace
}  // namespace pc
