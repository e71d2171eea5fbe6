#pragma once
// What the engine and the video decoder module share. FFmpeg's libraries,
// which bind a few hundred relocations in each of their many dependencies, are
// linked into the module only, so a process that never plays a video never
// loads them; the engine opens the module when the first video is prepared
// (platform/engine/VideoModule.h) and reaches the decoder through this
// interface. Both sides are built from the same tree; kVideoCodecAbi tells a
// module left from an older build.

#include <cstdint>
#include <string>
#include <vector>

namespace pc {

struct VideoFrame {
  int width = 0;
  int height = 0;
  double seconds = 0;  // presentation time from the start of the video
  std::vector<uint8_t> rgba;  // width * height * 4 bytes, rows top down
};

// Decodes a video file held in memory, one picture at a time, into RGBA
// pixels. Errors come back as text, never as exceptions.
class VideoCodec {
 public:
  // Larger pictures are refused: the house video is a small banner.
  static constexpr int kMaxSide = 4096;

  virtual ~VideoCodec() = default;

  // Takes the whole file; false with error() when it holds no decodable video.
  virtual bool Open(std::string bytes) = 0;
  // The next picture; false at the end of the video or on a decode error
  // (error() then says which).
  virtual bool Next(VideoFrame& out) = 0;
  // Back to the first picture.
  virtual bool Rewind() = 0;

  virtual int width() const = 0;
  virtual int height() const = 0;
  virtual double frameRate() const = 0;
  virtual double duration() const = 0;  // seconds, 0 when unknown
  virtual const std::string& error() const = 0;
};

// Raised whenever VideoCodec or VideoFrame change shape.
inline constexpr int kVideoCodecAbi = 1;

// The module's one exported function: a new decoder, or null when the module
// was built for another kVideoCodecAbi. The caller owns the decoder.
using NewVideoCodecFn = VideoCodec* (*)(int abi);
inline constexpr const char* kNewVideoCodecSymbol = "pc_new_video_codec";

}  // namespace pc
