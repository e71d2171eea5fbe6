#pragma once
// Decodes a video file held in memory with FFmpeg (libavformat, libavcodec,
// libswscale), one frame at a time, into RGBA pixels. Errors come back as
// text, never as exceptions.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace pc {

struct VideoFrame {
  int width = 0;
  int height = 0;
  double seconds = 0;  // presentation time from the start of the video
  std::vector<uint8_t> rgba;  // width * height * 4 bytes, rows top down
};

class VideoDecoder {
 public:
  // Larger pictures are refused: the house video is a small banner.
  static constexpr int kMaxSide = 4096;

  VideoDecoder();
  ~VideoDecoder();
  VideoDecoder(const VideoDecoder&) = delete;
  VideoDecoder& operator=(const VideoDecoder&) = delete;

  // Takes the whole file; false with error() when it holds no decodable video.
  bool Open(std::string bytes);
  // The next picture; false at the end of the video or on a decode error
  // (error() then says which).
  bool Next(VideoFrame& out);
  // Back to the first picture.
  bool Rewind();

  int width() const;
  int height() const;
  double frameRate() const;
  double duration() const;  // seconds, 0 when unknown
  const std::string& error() const { return m_error; }

 private:
  struct Impl;
  std::unique_ptr<Impl> m_impl;
  std::string m_error;
};

}  // namespace pc
