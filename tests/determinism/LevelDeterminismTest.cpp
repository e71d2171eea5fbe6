// A whole ramp level played twice with the same seed and device gives the
// same trace, byte for byte, traffic downloads included.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "app/Cli.h"
#include "support/TempDir.h"

namespace pc {
namespace {

// The data folder is wiped before each run, so the second run cannot pick up progress or downloads
// stored by the first. The trace is read back whole, as one string, only after RunCli has
// returned.
std::string PlayTraced(const std::filesystem::path& data, const std::filesystem::path& trace) {
  std::filesystem::remove_all(data);
  std::filesystem::create_directories(data);
  CliEnvironment env;
  env.sourceDir = PC_SOURCE_DIR;
  std::ostringstream out, err;
  const int code = RunCli({"run", "--data-dir", data.string(), "--start", "Zantorel", "--level", "4", "--autopilot",
                           "--seconds", "50", "--quiet", "--seed", "7", "--trace", trace.string()},
                          out, err, env);
  EXPECT_EQ(code, 0) << err.str();
  std::ifstream in(trace);
  std::stringstream all;
  all << in.rdbuf();
  return all.str();
}

TEST(LevelDeterminismTest, ALevelRepeatsByteForByte) {
  testing::TempDir dir;
  // Both runs use the same data path and differ only in the trace file's name, so the second trace
  // does not overwrite the first.
  const std::string first = PlayTraced(dir.path() / "data", dir.path() / "a.jsonl");
  const std::string second = PlayTraced(dir.path() / "data", dir.path() / "b.jsonl");
  EXPECT_NE(first.find("\"kind\":\"outcome\""), std::string::npos) << "the level reached its outcome";
  EXPECT_NE(first.find("\"kind\":\"traffic\""), std::string::npos) << "the recordings came over HTTP and made cars";
  if (first != second) {
    // The four-iterator form stops at the end of the shorter trace. When one trace is a prefix of
    // the other, the position is the shorter one's length.
    const size_t at = static_cast<size_t>(
        std::mismatch(first.begin(), first.end(), second.begin(), second.end()).first - first.begin());
    // Steps back to the start of the line that differs. For "aaa\nbbb" and a difference at byte 5,
    // the newline at 3 gives 4. The traces agree up to the difference, so the same start serves
    // both.
    const size_t from = first.rfind('\n', at) == std::string::npos ? 0 : first.rfind('\n', at) + 1;
    ADD_FAILURE() << "the traces part at byte " << at << ":\n  " << first.substr(from, first.find('\n', at) - from)
                  << "\n  " << second.substr(from, second.find('\n', at) - from);
  }
}

}  // namespace
}  // namespace pc
