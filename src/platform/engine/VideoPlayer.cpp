#include "platform/engine/VideoPlayer.h"

#include <map>

#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/engine/Time.h"
#include "platform/engine/Trace.h"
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
  if (texture.substr(0, kTexturePrefix.size()) != kTexturePrefix) return nullptr;
  auto& players = Players();
  for (auto it = players.begin(); it != players.end();) {
    if (!it->second) {
      it = players.erase(it);
    } else {
      if (it->second->texture() == texture) return it->second.get();
      ++it;
    }
  }
  return nullptr;
}

void VideoPlayer::SetState(State s) {
  if (m_state == s) return;
  m_state = s;
  Trace::Record("video", {{"object", gameObject()->name()}, {"state", ToString(s)}});
}

void VideoPlayer::Prepare() {
  if (m_state == State::Preparing || isPrepared()) return;
  Players()[instanceId()] = this;
  m_error.clear();
  m_decoder.reset();
  m_haveNext = false;
  SetState(State::Preparing);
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
  VideoFrame first;
  if (!decoder->Next(first)) {
    Fail(url + ": no picture (" + (decoder->error().empty() ? "empty video" : decoder->error()) + ")");
    co_return;
  }
  m_decoder = std::move(decoder);
  m_frame = std::move(first);
  m_frameIndex = 0;
  m_clock = m_frame.seconds;
  SetState(State::Prepared);
  prepareCompleted.Invoke();
  if (m_playWhenPrepared) Play();
}

void VideoPlayer::Fail(std::string why) {
  m_error = std::move(why);
  m_decoder.reset();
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
  m_decoder.reset();
  m_haveNext = false;
  m_frame = {};
  m_frameIndex = 0;
  SetState(State::Stopped);
}

void VideoPlayer::Update() {
  if (m_state != State::Playing || !m_decoder) return;
  m_clock += Time::deltaTime();
  // Decode up to the picture due now; only the last one is kept.
  while (true) {
    if (!m_haveNext) {
      if (!m_decoder->Next(m_next)) {
        if (!m_decoder->error().empty()) {
          Fail(url + ": " + m_decoder->error());
          return;
        }
        if (!isLooping) {
          SetState(State::Paused);
          return;
        }
        if (!m_decoder->Rewind() || !m_decoder->Next(m_next)) {
          Fail(url + ": cannot loop (" + m_decoder->error() + ")");
          return;
        }
        m_clock = m_next.seconds;
      }
      m_haveNext = true;
    }
    if (m_next.seconds > m_clock) return;
    std::swap(m_frame, m_next);
    m_haveNext = false;
    ++m_frameIndex;
  }
}

void VideoPlayer::OnDestroy() {
  ++m_generation;
  Players().erase(instanceId());
}

}  // namespace pc
