// The video decoder module as the engine opens it: the one built beside the
// executables decodes the shipped house video; a module that is missing, is
// not a shared object or cannot be found is a clear error that every decoder
// made from it reports, and nothing crashes.
#include "platform/engine/VideoModule.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "platform/engine/VideoDecoder.h"
#include "support/TempDir.h"

using namespace pc;
namespace fs = std::filesystem;

namespace {

std::string HouseVideo() {
  std::ifstream in(std::string(PC_SOURCE_DIR) + "/content/video/house_video.mp4", std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(VideoModuleTest, TheModuleBesideTheExecutableDecodesTheHouseVideo) {
  const fs::path path = VideoModule::BesideExecutable();
  ASSERT_EQ(path.filename(), VideoModule::kFileName);
  EXPECT_EQ(path.parent_path(), fs::read_symlink("/proc/self/exe").parent_path());
  const VideoModule module(path);
  ASSERT_TRUE(module.ok()) << module.error();

  VideoDecoder decoder;
  ASSERT_TRUE(decoder.Open(HouseVideo(), module)) << decoder.error();
  VideoFrame picture;
  ASSERT_TRUE(decoder.Next(picture)) << decoder.error();
  EXPECT_EQ(picture.width, 320);
  EXPECT_EQ(picture.height, 180);
  EXPECT_EQ(picture.rgba.size(), 320u * 180u * 4u);
  EXPECT_NEAR(decoder.frameRate(), 24.0, 0.01);

  // The shared module is that same file.
  EXPECT_EQ(VideoModule::Shared()->path(), path);
  EXPECT_TRUE(VideoModule::Shared()->ok());
}

TEST(VideoModuleTest, AMissingOrBrokenModuleIsAnErrorOfEveryDecoder) {
  pc::testing::TempDir dir("pc-video-module");
  const fs::path notElf = dir.path() / "text" / VideoModule::kFileName;
  fs::create_directories(notElf.parent_path());
  std::ofstream(notElf) << "not a shared object\n";
  const fs::path empty = dir.path() / "empty" / VideoModule::kFileName;
  fs::create_directories(empty.parent_path());
  std::ofstream{empty};

  struct Case {
    fs::path path;
    std::string why;  // a part of the error
  };
  const Case cases[] = {
      {dir.path() / "none" / VideoModule::kFileName, (dir.path() / "none" / VideoModule::kFileName).string()},
      {notElf, notElf.string()},
      {empty, empty.string()},
      {fs::path(), "the executable's folder is unknown"},
  };
  for (const Case& c : cases) {
    const VideoModule module(c.path);
    EXPECT_FALSE(module.ok()) << c.path;
    EXPECT_NE(module.error().find(c.why), std::string::npos) << c.path << ": " << module.error();
    EXPECT_EQ(module.NewCodec(), nullptr) << c.path;

    VideoDecoder decoder;
    EXPECT_FALSE(decoder.Open(HouseVideo(), module)) << c.path;
    EXPECT_NE(decoder.error().find("no video decoder module (" + module.error() + ")"), std::string::npos) << decoder.error();
    VideoFrame picture;
    EXPECT_FALSE(decoder.Next(picture));
    EXPECT_FALSE(decoder.Rewind());
    EXPECT_EQ(decoder.width(), 0);
  }
}

}  // namespace
