// The same build, seed, device and inputs give the same run: a whole
// autopilot car jump, from launch to the quit after the result screen, played
// twice on fresh data writes the same trace, byte for byte.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "app/Cli.h"
#include "support/TempDir.h"

using namespace pc;

namespace {

std::string Jump(const std::filesystem::path& data, const std::filesystem::path& trace, const char* seed) {
  std::filesystem::remove_all(data);
  std::filesystem::create_directories(data);
  CliEnvironment env;
  env.sourceDir = PC_SOURCE_DIR;
  std::ostringstream out, err;
  int code = RunCli({"run", "--data-dir", data.string(), "--start", "Zantorel_carJump", "--autopilot", "--seconds",
                     "120", "--quiet", "--seed", seed, "--trace", trace.string()},
                    out, err, env);
  EXPECT_EQ(code, 0) << err.str();
  std::ifstream in(trace);
  std::stringstream all;
  all << in.rdbuf();
  return all.str();
}

TEST(CarJumpDeterminism, AWholeAutopilotJumpTracesTheSameTwice) {
  pc::testing::TempDir dir;
  const auto data = dir.path() / "data";
  std::string first = Jump(data, dir.path() / "a.jsonl", "7");
  std::string second = Jump(data, dir.path() / "b.jsonl", "7");
  ASSERT_NE(first.find("\"kind\":\"outcome\""), std::string::npos) << "the jump reached its result";
  ASSERT_NE(first.find("\"kind\":\"quit\""), std::string::npos);
  EXPECT_TRUE(first == second) << "the traces differ (" << first.size() << " and " << second.size() << " bytes)";
}

}  // namespace
