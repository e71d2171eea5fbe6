#pragma once
// Decodes a video ahead of the game on a thread of its own, into a fixed ring
// of pictures. FFmpeg allocates for every packet it reads and every picture it
// decodes; here that happens on this thread, and the game thread only swaps a
// finished picture's pixels with the buffer it hands back, so a frame of a
// playing video allocates nothing on the game thread.

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "platform/engine/VideoDecoder.h"

namespace pc {

class VideoDecodeThread {
 public:
  // Pictures decoded ahead: enough to ride over a slow picture, few enough to stay small.
  static constexpr std::size_t kRing = 4;

  enum class Result {
    Picture,  // the next picture, in order
    End,      // the video ended and does not loop; stays so
    Error,    // decoding failed; error() says why; stays so
  };

  // Takes an opened decoder, whose pictures up to now the caller has taken,
  // and starts decoding after them.
  explicit VideoDecodeThread(std::unique_ptr<VideoDecoder> decoder, bool looping);
  // Stops the thread and waits for it (at most one picture's decode).
  ~VideoDecodeThread();
  VideoDecodeThread(const VideoDecodeThread&) = delete;
  VideoDecodeThread& operator=(const VideoDecodeThread&) = delete;

  // Read at the end of the video: start over, or end.
  void SetLooping(bool looping) { m_looping.store(looping, std::memory_order_relaxed); }

  // The next picture into `out`, whose pixel buffer goes back to the ring;
  // waits when the thread is behind. `restarted` tells a picture that begins
  // the video again after its end.
  Result Take(VideoFrame& out, bool& restarted);
  // Why decoding failed, once Take said Error.
  const std::string& error() const { return m_error; }

 private:
  struct Slot {
    VideoFrame picture;
    Result result = Result::Picture;
    bool restarted = false;
  };

  void Run();
  // Decodes the next picture (starting over at the end when looping) into
  // the slot; false when the video ended or failed and the thread is done.
  bool Fill(Slot& slot);

  std::unique_ptr<VideoDecoder> m_decoder;
  std::atomic<bool> m_looping;
  std::array<Slot, kRing> m_ring;
  std::size_t m_head = 0;   // the next slot the game takes
  std::size_t m_count = 0;  // filled slots from m_head on
  bool m_stop = false;
  std::string m_error;  // written by the thread before it publishes its Error slot
  std::mutex m_mutex;
  std::condition_variable m_filled;
  std::condition_variable m_freed;
  std::thread m_thread;  // last: starts once everything above exists
};

}  // namespace pc
