/*
 * Passes each call on to a single codec that Open makes anew: the browser's own under Emscripten,
 * otherwise one from the video module.
 */
#include "platform/engine/VideoDecoder.h"

#include "platform/engine/VideoModule.h"
#ifdef __EMSCRIPTEN__
#include "platform/web/WebVideoCodec.h"
#endif

namespace pc {

VideoDecoder::VideoDecoder() = default;
VideoDecoder::~VideoDecoder() = default;

#ifdef __EMSCRIPTEN__
bool VideoDecoder::Open(std::string bytes) {
  m_codec = std::make_unique<WebVideoCodec>();
  if (m_codec->Open(std::move(bytes))) return true;
  // Copied before the reset, because error() reads m_error once the codec is gone.
  m_error = m_codec->error();
  m_codec.reset();
  return false;
}

bool VideoDecoder::loading() const { return m_codec && static_cast<const WebVideoCodec&>(*m_codec).loading(); }
#else
// May wait for a Preload still running; the temporary shared_ptr keeps the module alive until the
// inner Open returns.
bool VideoDecoder::Open(std::string bytes) { return Open(std::move(bytes), *VideoModule::Shared()); }

bool VideoDecoder::loading() const { return false; }
#endif

bool VideoDecoder::Open(std::string bytes, const VideoModule& module) {
  m_codec = module.NewCodec();
  if (!m_codec) {
    m_error = module.ok() ? "no video decoder (out of memory)" : "no video decoder module (" + module.error() + ")";
    return false;
  }
  if (m_codec->Open(std::move(bytes))) return true;
  m_error = m_codec->error();
  m_codec.reset();
  return false;
}

// Without a codec this is false too, and error() then gives the failed Open's reason.
bool VideoDecoder::Next(VideoFrame& out) { return m_codec && m_codec->Next(out); }

bool VideoDecoder::Rewind() { return m_codec && m_codec->Rewind(); }

}  // namespace pc
