#pragma once
// Small videos the tests make themselves with FFmpeg's encoders, held in
// memory: any picture size, any number of pictures, any container and any
// times, so a test shows a case no shipped file has.

#include <cstdint>
#include <optional>
#include <string>

namespace pc::testing {

struct VideoRecipe {
  int width = 16;
  int height = 16;
  int pictures = 1;
  const char* codec = "mpeg4";        // an encoder's name
  const char* container = "matroska";  // a muxer's name; "image2pipe" puts the pictures back to back
  // Every picture stamped with this time (in 1/25 s) instead of 0, 1, 2 ...
  std::optional<int64_t> sameTime;
};

// Every picture of a fixture is this one colour.
inline constexpr uint8_t kFixtureRgb[3] = {220, 40, 40};

// The file's bytes; empty (with the reason in `why`) when FFmpeg refuses to make it.
std::string MakeVideo(const VideoRecipe& recipe, std::string* why = nullptr);

}  // namespace pc::testing
