#pragma once
// The engine's video player: plays a video file from a URL into a texture
// that a raw image shows. Preparing downloads the file with an engine request
// and decodes the first picture; it is asynchronous, and "prepared" means that
// picture is there. Playing advances pictures on game time (a paused game
// holds the video). A failed download or decode is the error event. After the
// first picture, decoding runs ahead on a thread of its own, so a frame of a
// playing video allocates nothing on the game thread.

#include <cstdint>
#include <memory>
#include <string>

#include "platform/engine/Behaviour.h"
#include "platform/engine/Object.h"
#include "platform/engine/VideoDecodeThread.h"
#include "platform/engine/VideoDecoder.h"
#include "platform/ui/Widgets.h"

namespace pc {

class VideoPlayer final : public Behaviour {
 public:
  const char* typeName() const override { return "VideoPlayer"; }

  enum class State { Idle, Preparing, Prepared, Playing, Paused, Stopped, Error };

  static constexpr std::size_t kMaxFileBytes = std::size_t{16} << 20;
  // Pictures one frame takes at most, whatever the stream's times say: a third
  // of a second of a 24-picture video, the longest frame the clock allows.
  static constexpr int kMaxPicturesPerUpdate = 8;

  std::string url;
  // Read when the decoder, a few pictures ahead of the screen, reaches the end.
  bool isLooping = true;
  // How long a download may take before it is an error.
  float downloadTimeout = 10;

  // Starts preparing (again after Stop or an error); does nothing while
  // preparing or prepared.
  void Prepare();
  // Prepares first when needed, then plays.
  void Play();
  void Pause();
  // Stops and lets go of the video; the next Play prepares it again.
  void Stop();

  State state() const { return m_state; }
  bool isPrepared() const { return m_state == State::Prepared || m_state == State::Playing || m_state == State::Paused; }
  bool isPlaying() const { return m_state == State::Playing; }
  // Seconds into the video of the picture shown.
  double time() const { return m_frame.seconds; }
  int64_t frame() const { return m_frameIndex; }
  const VideoFrame& picture() const { return m_frame; }
  const std::string& lastError() const { return m_error; }
  // The name of the output texture, for a raw image's texture.
  std::string texture() const;
  // The player whose output a raw image names, or null.
  static VideoPlayer* FromTexture(std::string_view texture);

  UIEvent<> prepareCompleted;
  UIEvent<const std::string&> errorReceived;

  void Update() override;
  void OnDestroy() override;

  static const char* ToString(State s);

 private:
  Routine PrepareRoutine(uint64_t generation);
  void Fail(std::string why);
  void SetState(State s);

  State m_state = State::Idle;
  bool m_playWhenPrepared = false;
  uint64_t m_generation = 0;  // a Stop or new Prepare makes an older download moot
  std::unique_ptr<VideoDecodeThread> m_pictures;
  VideoFrame m_frame;
  VideoFrame m_next;
  bool m_haveNext = false;
  bool m_nextStartsOver = false;  // m_next begins the video again
  double m_clock = 0;
  int64_t m_frameIndex = 0;
  std::string m_error;
};

}  // namespace pc
