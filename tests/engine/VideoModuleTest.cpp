// The video decoder module as the engine opens it: the one built beside the
// executables decodes the shipped house video; a module that is missing, is
// not a shared object or cannot be found is a clear error that every decoder
// made from it reports, and nothing crashes.
#include "platform/engine/VideoModule.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "engine/VideoFixtures.h"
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

TEST(VideoModuleTest, EveryPictureSizeDecodesIntoItsOwnPixelsOnly) {
  // Narrow pictures are where the scaler's block stores ran past the picture.
  const VideoModule module(VideoModule::BesideExecutable());
  ASSERT_TRUE(module.ok()) << module.error();
  for (int height : {1, 2, 3, 9, 17}) {
    for (int width = 1; width <= 32; ++width) {
      SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
      std::string why;
      std::string file = pc::testing::MakeVideo({.width = width, .height = height, .pictures = 2, .sameTime = {}}, &why);
      ASSERT_FALSE(file.empty()) << why;
      VideoDecoder decoder;
      ASSERT_TRUE(decoder.Open(std::move(file), module)) << decoder.error();
      VideoFrame picture;
      for (int n = 0; n < 2; ++n) {  // the second reuses the first one's buffers
        ASSERT_TRUE(decoder.Next(picture)) << decoder.error();
        EXPECT_EQ(picture.width, width);
        EXPECT_EQ(picture.height, height);
        ASSERT_EQ(picture.rgba.size(), static_cast<size_t>(width) * height * 4);
        for (size_t i = 0; i < picture.rgba.size(); i += 4) {
          for (int c = 0; c < 3; ++c) ASSERT_NEAR(picture.rgba[i + c], pc::testing::kFixtureRgb[c], 12) << "byte " << i + c;
          ASSERT_EQ(picture.rgba[i + 3], 255) << "byte " << i + 3;
        }
      }
    }
  }
}

}  // namespace
