/*
 * Passes each call on to a codec made by the video module, and reports failure when there is none.
 */
#include "platform/engine/VideoDecoder.h"

#include "platform/engine/VideoModule.h"

namespace pc {

VideoDecoder::VideoDecoder() = default;
VideoDecoder::~VideoDecoder() = default;

bool VideoDecoder::Open(std::string bytes) { return Open(std::move(bytes), *VideoModule::Shared()); }

bool VideoDecoder::Open(std::string bytes, const VideoModule& module) {
  m_codec = module.NewCodec();
  if (!m_codec) {
    m_error = module.ok() ? "no video decoder (out of memory)" : "no video decoder module (" + module.error() + ")";
    return false;
  }
  if (m_codec->Open(std::move(bytes))) return true;
  // The text belongs to the codec, so it is copied before the codec goes; error() reads m_error
  // from then on.
  m_error = m_codec->error();
  m_codec.reset();
  return false;
}

bool VideoDecoder::Next(VideoFrame& out) { return m_codec && m_codec->Next(out); }

bool VideoDecoder::Rewind() { return m_codec && m_codec->Rewind(); }

}  // namespace pc
