#pragma once
// Decodes a video file held in memory, one frame at a time, into RGBA pixels,
// with the decoder of the video module (FFmpeg, opened on the first Open; see
// VideoModule.h). Errors come back as text, never as exceptions; a module
// that cannot be loaded is an Open that fails with the reason.

#include <memory>
#include <string>

#include "platform/video/VideoCodec.h"

namespace pc {

class VideoModule;

class VideoDecoder {
 public:
  static constexpr int kMaxSide = VideoCodec::kMaxSide;

  VideoDecoder();
  ~VideoDecoder();
  VideoDecoder(const VideoDecoder&) = delete;
  VideoDecoder& operator=(const VideoDecoder&) = delete;

  // Takes the whole file; false with error() when it holds no decodable video
  // or there is no decoder.
  bool Open(std::string bytes);
  // The same with the decoder of a given module.
  bool Open(std::string bytes, const VideoModule& module);
  // The next picture; false at the end of the video or on a decode error
  // (error() then says which).
  bool Next(VideoFrame& out);
  // Back to the first picture.
  bool Rewind();
  // True while the decoder gets its pictures ready as the page's events come (the browser build's, see
  // platform/web/WebVideoCodec.h), before which there is no picture; never on a desktop.
  bool loading() const;

  int width() const { return m_codec ? m_codec->width() : 0; }
  int height() const { return m_codec ? m_codec->height() : 0; }
  double frameRate() const { return m_codec ? m_codec->frameRate() : 0; }
  double duration() const { return m_codec ? m_codec->duration() : 0; }  // seconds, 0 when unknown
  const std::string& error() const { return m_codec ? m_codec->error() : m_error; }

 private:
  std::unique_ptr<VideoCodec> m_codec;  // null until opened, and after a failed open
  std::string m_error;  // why there is no codec
};

}  // namespace pc
