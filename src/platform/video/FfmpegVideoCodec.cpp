// The video decoder module: FFmpeg (libavformat, libavcodec, libswscale)
// behind the engine's VideoCodec interface. Built as a module of its own and
// opened by the engine on first use; the one symbol it exports is the
// function that makes a decoder.
#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "platform/video/VideoCodec.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

namespace pc {
namespace {

// The buffer starts zeroed and av_strerror writes a generic text even for a code it does not know,
// so the result is a terminated string either way.
std::string AvError(int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, text, sizeof text);
  return text;
}

constexpr int kIoBuffer = 32 * 1024;
// The scaler stores whole blocks of pixels, past a row's end when the width is
// not a multiple of the block (16 pixels at 4 bytes each): it writes into rows
// of this alignment, with as much again after the last, and the picture is
// copied out row by row.
constexpr int kScaleAlign = 64;

// What one opened file needs; freed as a whole when opening fails or the
// decoder goes.
struct Decoding {
  // The io context reads out of this string through Read and Seek, so it has to stay unchanged for
  // as long as the demuxer lives.
  std::string bytes;
  int64_t position = 0;
  AVIOContext* io = nullptr;
  AVFormatContext* format = nullptr;
  AVCodecContext* codec = nullptr;
  SwsContext* scale = nullptr;
  AVPacket* packet = nullptr;
  AVFrame* frame = nullptr;
  uint8_t* scaled = nullptr;  // what the scaler writes, kept while the picture size stays
  int scaledStride = 0;
  int scaledHeight = 0;
  int stream = -1;
  bool draining = false;

  // Also runs on a half-built object, as when Open fails midway: the pointers start null, which
  // the FFmpeg free calls accept, and the rest is guarded. The demuxer goes before the io context
  // it reads through. The buffer is freed by way of io->buffer because libavformat may have
  // replaced the one allocated in Open.
  ~Decoding() {
    av_free(scaled);
    sws_freeContext(scale);
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&codec);
    if (format) avformat_close_input(&format);
    if (io) {
      av_freep(&io->buffer);
      avio_context_free(&io);
    }
  }

  // Fills libavformat's buffer from bytes and moves position on. Near the end it hands over less
  // than was asked: with 100000 bytes and position 98304, a request for 32768 copies 1696. Past
  // that it reports AVERROR_EOF, since a read callback must not signal the end with 0.
  static int Read(void* opaque, uint8_t* buffer, int size) {
    auto* self = static_cast<Decoding*>(opaque);
    const int64_t left = static_cast<int64_t>(self->bytes.size()) - self->position;
    if (left <= 0) return AVERROR_EOF;
    const int n = static_cast<int>(std::min<int64_t>(left, size));
    std::memcpy(buffer, self->bytes.data() + self->position, static_cast<size_t>(n));
    self->position += n;
    return n;
  }

  // AVSEEK_SIZE asks for the length and must not move position; AVSEEK_FORCE is only a hint,
  // masked off before the switch. A target equal to size is allowed, and the next Read then
  // reports the end. Outside 0..size the call fails and position stays.
  static int64_t Seek(void* opaque, int64_t offset, int whence) {
    auto* self = static_cast<Decoding*>(opaque);
    const auto size = static_cast<int64_t>(self->bytes.size());
    if (whence & AVSEEK_SIZE) return size;
    int64_t target = offset;
    switch (whence & ~AVSEEK_FORCE) {
      case SEEK_SET: break;
      case SEEK_CUR: target += self->position; break;
      case SEEK_END: target += size; break;
      default: return -1;
    }
    if (target < 0 || target > size) return -1;
    self->position = target;
    return target;
  }
};

}  // namespace

// Once Open has returned, m_impl is either null, and the getters answer 0, or complete, with
// codec, format and stream index set. The getters rely on this and check nothing but m_impl.
class FfmpegVideoCodec final : public VideoCodec {
 public:
  bool Open(std::string bytes) override;
  bool Next(VideoFrame& out) override;
  bool Rewind() override;
  int width() const override { return m_impl ? m_impl->codec->width : 0; }
  int height() const override { return m_impl ? m_impl->codec->height : 0; }
  double frameRate() const override;
  double duration() const override;
  const std::string& error() const override { return m_error; }

 private:
  std::unique_ptr<Decoding> m_impl;
  std::string m_error;
};

// Drops whatever was open before, even when the new file then fails. The steps follow FFmpeg's
// order: io, demuxer, stream, decoder, then the packet and frame that Next reuses.
bool FfmpegVideoCodec::Open(std::string bytes) {
  m_impl = std::make_unique<Decoding>();
  Decoding& d = *m_impl;
  d.bytes = std::move(bytes);
  // Resetting m_impl frees the Decoding, so d dangles afterwards: the text has to be built before
  // the call, and the caller returns at once.
  auto fail = [this](std::string why) {
    m_error = std::move(why);
    m_impl.reset();
    return false;
  };
  if (d.bytes.empty()) return fail("the file is empty");
  auto* buffer = static_cast<unsigned char*>(av_malloc(kIoBuffer));
  if (!buffer) return fail("out of memory");
  // io keeps &d for its callbacks, so the Decoding must not move; it sits on the heap under
  // m_impl. The 0 makes the context read-only. If the call fails, the buffer still has no owner
  // and is freed by hand.
  d.io = avio_alloc_context(buffer, kIoBuffer, 0, &d, &Decoding::Read, nullptr, &Decoding::Seek);
  if (!d.io) {
    av_free(buffer);
    return fail("out of memory");
  }
  d.format = avformat_alloc_context();
  if (!d.format) return fail("out of memory");
  d.format->pb = d.io;
  // Marks pb as the caller's, so libavformat does not close it and ~Decoding has to.
  d.format->flags |= AVFMT_FLAG_CUSTOM_IO;
  if (int rc = avformat_open_input(&d.format, nullptr, nullptr, nullptr); rc < 0) {
    d.format = nullptr;  // freed by the failed open
    return fail("not a video file (" + AvError(rc) + ")");
  }
  if (int rc = avformat_find_stream_info(d.format, nullptr); rc < 0) return fail("unreadable video (" + AvError(rc) + ")");
  const AVCodec* decoder = nullptr;
  d.stream = av_find_best_stream(d.format, AVMEDIA_TYPE_VIDEO, -1, -1, &decoder, 0);
  if (d.stream < 0 || !decoder) return fail("the file holds no video stream");
  AVStream* stream = d.format->streams[d.stream];
  d.codec = avcodec_alloc_context3(decoder);
  if (!d.codec) return fail("out of memory");
  if (int rc = avcodec_parameters_to_context(d.codec, stream->codecpar); rc < 0) return fail(AvError(rc));
  d.codec->thread_count = 1;  // a small banner; the game's own threads stay free
  if (int rc = avcodec_open2(d.codec, decoder, nullptr); rc < 0) return fail("no decoder (" + AvError(rc) + ")");
  if (d.codec->width <= 0 || d.codec->height <= 0 || d.codec->width > kMaxSide || d.codec->height > kMaxSide) {
    return fail("picture size " + std::to_string(d.codec->width) + "x" + std::to_string(d.codec->height) +
                " is out of range");
  }
  d.packet = av_packet_alloc();
  d.frame = av_frame_alloc();
  if (!d.packet || !d.frame) return fail("out of memory");
  m_error.clear();
  return true;
}

// Asks the decoder for a picture first and feeds it only when it answers EAGAIN, since one packet
// may yield no picture or several. Packets of other streams, such as sound, are read and dropped.
bool FfmpegVideoCodec::Next(VideoFrame& out) {
  if (!m_impl) return false;
  Decoding& d = *m_impl;
  while (true) {
    int rc = avcodec_receive_frame(d.codec, d.frame);
    if (rc == 0) break;
    if (rc == AVERROR_EOF) return false;
    if (rc != AVERROR(EAGAIN)) {
      m_error = "decode error (" + AvError(rc) + ")";
      return false;
    }
    if (d.draining) return false;
    rc = av_read_frame(d.format, d.packet);
    if (rc < 0) {
      d.draining = true;
      // The null packet puts the decoder into draining: pictures held back for reordering come out
      // on the next rounds, then AVERROR_EOF ends the loop. The flag keeps further packets from
      // being read until Rewind clears it.
      avcodec_send_packet(d.codec, nullptr);  // flush what the decoder still holds
      continue;
    }
    if (d.packet->stream_index == d.stream) {
      rc = avcodec_send_packet(d.codec, d.packet);
      if (rc < 0 && rc != AVERROR(EAGAIN)) {
        av_packet_unref(d.packet);
        m_error = "decode error (" + AvError(rc) + ")";
        return false;
      }
    }
    av_packet_unref(d.packet);
  }
  const int w = d.frame->width;
  const int h = d.frame->height;
  if (w <= 0 || h <= 0 || w > kMaxSide || h > kMaxSide) {
    m_error = "picture size out of range";
    av_frame_unref(d.frame);
    return false;
  }
  // Returns the same context while size and pixel format stay as they were, otherwise frees it and
  // makes another, so the old pointer must be overwritten. Width and height are equal on both
  // sides: only the pixel format changes.
  d.scale = sws_getCachedContext(d.scale, w, h, static_cast<AVPixelFormat>(d.frame->format), w, h, AV_PIX_FMT_RGBA,
                                 SWS_BILINEAR, nullptr, nullptr, nullptr);
  if (!d.scale) {
    m_error = "no conversion to RGBA";
    av_frame_unref(d.frame);
    return false;
  }
  // For a width of 100 a row holds 400 bytes and the stride is 448; a width of 16 needs exactly 64
  // and gets no padding.
  const int stride = FFALIGN(w * 4, kScaleAlign);
  if (stride != d.scaledStride || h != d.scaledHeight) {
    av_freep(&d.scaled);
    d.scaled = static_cast<uint8_t*>(av_malloc(static_cast<size_t>(stride) * h + kScaleAlign));
    // Zeroed when the allocation fails, so the next call does not match the old size and tries
    // again.
    d.scaledStride = d.scaled ? stride : 0;
    d.scaledHeight = d.scaled ? h : 0;
    if (!d.scaled) {
      m_error = "out of memory";
      av_frame_unref(d.frame);
      return false;
    }
  }
  uint8_t* planes[4] = {d.scaled, nullptr, nullptr, nullptr};
  int strides[4] = {stride, 0, 0, 0};
  sws_scale(d.scale, d.frame->data, d.frame->linesize, 0, h, planes, strides);
  out.width = w;
  out.height = h;
  const size_t row = static_cast<size_t>(w) * 4;
  out.rgba.resize(row * h);
  // Drops the padding, so out.rgba is packed at w * 4 bytes a row as VideoFrame promises.
  for (int y = 0; y < h; ++y) std::memcpy(out.rgba.data() + row * y, d.scaled + static_cast<size_t>(stride) * y, row);
  const AVStream* stream = d.format->streams[d.stream];
  const int64_t pts = d.frame->best_effort_timestamp;
  // Streams may start at a timestamp other than 0, which is taken off. With a time base of
  // 1/12800, start 1024 and timestamp 1536, the picture is at 512 / 12800 = 0.04 s. A picture
  // without a timestamp gets 0.
  const int64_t start = stream->start_time == AV_NOPTS_VALUE ? 0 : stream->start_time;
  out.seconds = pts == AV_NOPTS_VALUE ? 0 : static_cast<double>(pts - start) * av_q2d(stream->time_base);
  av_frame_unref(d.frame);
  return true;
}

bool FfmpegVideoCodec::Rewind() {
  if (!m_impl) return false;
  Decoding& d = *m_impl;
  if (av_seek_frame(d.format, d.stream, 0, AVSEEK_FLAG_BACKWARD) < 0) {
    m_error = "cannot go back to the start";
    return false;
  }
  // The decoder still holds pictures and references from before the seek, and after draining it
  // accepts no packets until it is flushed.
  avcodec_flush_buffers(d.codec);
  d.draining = false;
  return true;
}

double FfmpegVideoCodec::frameRate() const {
  if (!m_impl) return 0;
  const AVStream* stream = m_impl->format->streams[m_impl->stream];
  // The average rate is 0/0 when the demuxer could not tell it; then the stream's base rate
  // serves. 30000/1001 gives about 29.97.
  const AVRational rate = stream->avg_frame_rate.num ? stream->avg_frame_rate : stream->r_frame_rate;
  return rate.den ? av_q2d(rate) : 0;
}

double FfmpegVideoCodec::duration() const {
  if (!m_impl || m_impl->format->duration == AV_NOPTS_VALUE) return 0;
  return static_cast<double>(m_impl->format->duration) / AV_TIME_BASE;
}

}  // namespace pc

// C linkage keeps the name unmangled, so it can be looked up by kNewVideoCodecSymbol; the two must
// be changed together. Null also comes back when memory runs out.
extern "C" __attribute__((visibility("default"))) pc::VideoCodec* pc_new_video_codec(int abi) {
  if (abi != pc::kVideoCodecAbi) return nullptr;
  return new (std::nothrow) pc::FfmpegVideoCodec();
}
