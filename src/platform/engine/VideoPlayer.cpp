#include "platform/engine/VideoPlayer.h"

#include <charconv>
#include <map>

#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/engine/Time.h"
#include "platform/engine/Trace.h"
#include "platform/engine/VideoModule.h"
#include "platform/net/WebRequests.h"

namespace pc {
namespace {

constexpr std::string_view kTexturePrefix = "video:";

std::map<uint64_t, Ref<VideoPlayer>>& Players() {
  static std::map<uint64_t, Ref<VideoPlayer>> players;
  return players;
}

}  // namespace

const char* VideoPlayer::ToString(State s) {
  switch (s) {
    case State::Idle: return "idle";
    case State::Preparing: return "preparing";
    case State::Prepared: return "prepared";
    case State::Playing: return "playing";
    case State::Paused: return "paused";
    case State::Stopped: return "stopped";
    case State::Error: return "error";
  }
  return "?";
}

std::string VideoPlayer::texture() const { return std::string(kTexturePrefix) + std::to_string(instanceId()); }

VideoPlayer* VideoPlayer::FromTexture(std::string_view texture) {
  // Read back as the number texture() wrote, so the window's lookup each frame builds no text.
  if (texture.substr(0, kTexturePrefix.size()) != kTexturePrefix) return nullptr;
  const std::string_view digits = texture.substr(kTexturePrefix.size());
  uint64_t id = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), id);
  // Only the exact text of texture() passes: "video:42" is read as 42, while "video:", "video:42x"
  // and "video:042" are refused.
  if (error != std::errc() || end != digits.data() + digits.size() || (digits.size() > 1 && digits[0] == '0')) {
    return nullptr;
  }
  auto& players = Players();
  const auto it = players.find(id);
  if (it == players.end()) return nullptr;
  if (!it->second) {
    players.erase(it);
    return nullptr;
  }
  return it->second.get();
}

void VideoPlayer::SetState(State s) {
  if (m_state == s) return;
  m_state = s;
  Trace::Record("video", {{"object", gameObject()->name()}, {"state", ToString(s)}});
}

void VideoPlayer::Prepare() {
  if (m_state == State::Preparing || isPrepared()) return;
  std::erase_if(Players(), [](const auto& p) { return !p.second; });  // players destroyed since
  Players()[instanceId()] = this;
  m_error.clear();
  m_pictures.reset();
  m_haveNext = false;
  m_nextStartsOver = false;
  SetState(State::Preparing);
  if (!url.empty()) VideoModule::Preload();  // FFmpeg's libraries load while the file downloads
  StartRoutine(PrepareRoutine(++m_generation));
}

Routine VideoPlayer::PrepareRoutine(uint64_t generation) {
  if (url.empty()) {
    Fail("no video URL");
    co_return;
  }
  HttpOptions options;
  options.maxBodyBytes = kMaxFileBytes;
  options.timeout = std::chrono::milliseconds(static_cast<int64_t>(downloadTimeout * 1000));
  auto request = WebRequests::Get(url, options);
  co_await WaitForRequest(request);
  if (generation != m_generation) co_return;
  if (!request->ok()) {
    Fail("download of " + url + " failed: " + request->error());
    co_return;
  }
  auto decoder = std::make_unique<VideoDecoder>();
  if (!decoder->Open(request->body())) {
    Fail(url + ": " + decoder->error());
    co_return;
  }
  // The browser's decoder has its pictures only once the page's events have come: waited for a frame at a time.
  if (decoder->loading()) {
    VideoDecoder* loading = decoder.get();
    co_await WaitUntil([loading] { return !loading->loading(); });
    if (generation != m_generation) co_return;
  }
  VideoFrame first;
  if (!decoder->Next(first)) {
    Fail(url + ": no picture (" + (decoder->error().empty() ? "empty video" : decoder->error()) + ")");
    co_return;
  }
  m_pictures = std::make_unique<VideoDecodeThread>(std::move(decoder), isLooping);
  m_frame = std::move(first);
  m_frameIndex = 0;
  m_clock = m_frame.seconds;
  SetState(State::Prepared);
  prepareCompleted.Invoke();
  if (m_playWhenPrepared) Play();
}

// The event goes out last, so a listener finds the error text and the Error state in place.
void VideoPlayer::Fail(std::string why) {
  m_error = std::move(why);
  m_pictures.reset();
  m_playWhenPrepared = false;
  Debug::LogError("VideoPlayer " + gameObject()->name() + ": " + m_error);
  SetState(State::Error);
  errorReceived.Invoke(m_error);
}

void VideoPlayer::Play() {
  if (!isPrepared()) {
    m_playWhenPrepared = true;
    Prepare();
    return;
  }
  m_playWhenPrepared = false;
  SetState(State::Playing);
}

void VideoPlayer::Pause() {
  m_playWhenPrepared = false;
  if (m_state == State::Playing || m_state == State::Prepared) SetState(State::Paused);
}

void VideoPlayer::Stop() {
  m_playWhenPrepared = false;
  if (m_state == State::Idle || m_state == State::Stopped) return;
  ++m_generation;
  m_pictures.reset();
  m_haveNext = false;
  m_nextStartsOver = false;
  m_frame = {};
  m_frameIndex = 0;
  SetState(State::Stopped);
}

void VideoPlayer::Update() {
  if (m_state != State::Playing || !m_pictures) return;
  m_pictures->SetLooping(isLooping);
  m_clock += Time::deltaTime();
  // Take pictures up to the one due now; only the last one is kept. A video
  // starts over once a frame at most, so one whose pictures all carry one time
  // (a still picture served as the video) shows a picture a frame.
  bool startedOver = false;
  for (int taken = 0; taken < kMaxPicturesPerUpdate; ++taken) {
    if (!m_haveNext) {
      switch (m_pictures->Take(m_next, m_nextStartsOver)) {
        case VideoDecodeThread::Result::Picture: break;
        case VideoDecodeThread::Result::End: SetState(State::Paused); return;
        case VideoDecodeThread::Result::Error: Fail(url + ": " + m_pictures->error()); return;
      }
      m_haveNext = true;
    }
    if (m_nextStartsOver) {
      if (startedOver) return;
      startedOver = true;
      m_nextStartsOver = false;
      m_clock = m_next.seconds;
    }
    if (m_next.seconds > m_clock) return;
    std::swap(m_frame, m_next);
    m_haveNext = false;
    ++m_frameIndex;
  }
  // More pictures were due than a frame takes: the video runs late from here
  // rather than owing them to the next frames.
  m_clock = m_frame.seconds;
}

void VideoPlayer::OnDestroy() {
  ++m_generation;
  m_pictures.reset();
  Players().erase(instanceId());
}

}  // namespace pc
