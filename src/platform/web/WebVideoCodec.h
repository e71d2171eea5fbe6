#pragma once
// The videos of the browser build, decoded by the browser: FFmpeg is not built
// for it, and the page's <video> element plays what the desktop's module does
// (an MP4 of H.264). Open hands the file to a <video> element of the page,
// which is sought picture by picture as its events come, each picture copied
// into memory; the decoder is loading until the last one is in. Next and
// Rewind then only copy, on any thread, never waiting for the page. Open and
// the destructor run on the page's thread.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "platform/video/VideoCodec.h"

namespace pc {

class WebVideoCodec final : public VideoCodec {
 public:
  // Every picture of a video is held: a longer or larger one is refused.
  static constexpr std::size_t kMaxPixelBytes = std::size_t{96} << 20;

  WebVideoCodec();
  ~WebVideoCodec() override;

  bool Open(std::string bytes) override;
  bool Next(VideoFrame& out) override;
  bool Rewind() override;

  int width() const override { return m_width; }
  int height() const override { return m_height; }
  double frameRate() const override { return m_frameRate; }
  double duration() const override { return m_frameRate > 0 ? m_frames / m_frameRate : 0; }
  const std::string& error() const override { return m_error; }

  // True from Open until every picture is in memory, or the page failed to decode them.
  bool loading() const { return m_loading.load(std::memory_order_acquire); }

  // The page's side: the size the video turned out to be (false: refused), where picture `index` goes,
  // and the end of loading (an error, or empty when every picture is in).
  static bool Sized(int id, int width, int height);
  static uint8_t* Picture(int id, int index);
  static void Loaded(int id, const char* error);

 private:
  int m_id;
  std::atomic<bool> m_loading{false};
  int m_width = 0;
  int m_height = 0;
  int m_frames = 0;
  double m_frameRate = 0;
  int m_next = 0;
  std::vector<uint8_t> m_pixels;  // every picture, one after another, RGBA rows top down
  std::string m_error;
};

}  // namespace pc
