#include "engine/VideoFixtures.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

namespace pc::testing {
namespace {

// A growing file in memory that the muxer may seek in (mp4 writes its index last).
struct Sink {
  std::string bytes;
  int64_t position = 0;

#if LIBAVFORMAT_VERSION_MAJOR >= 61
  static int Write(void* opaque, const uint8_t* data, int size) {
#else
  static int Write(void* opaque, uint8_t* data, int size) {
#endif
    auto* self = static_cast<Sink*>(opaque);
    const auto end = static_cast<size_t>(self->position) + static_cast<size_t>(size);
    if (end > self->bytes.size()) self->bytes.resize(end);
    std::memcpy(self->bytes.data() + self->position, data, static_cast<size_t>(size));
    self->position = static_cast<int64_t>(end);
    return size;
  }

  static int64_t Seek(void* opaque, int64_t offset, int whence) {
    auto* self = static_cast<Sink*>(opaque);
    if (whence & AVSEEK_SIZE) return static_cast<int64_t>(self->bytes.size());
    switch (whence & ~AVSEEK_FORCE) {
      case SEEK_SET: self->position = offset; break;
      case SEEK_CUR: self->position += offset; break;
      case SEEK_END: self->position = static_cast<int64_t>(self->bytes.size()) + offset; break;
      default: return -1;
    }
    return self->position;
  }
};

struct Encoding {
  AVCodecContext* codec = nullptr;
  AVFormatContext* format = nullptr;
  AVIOContext* io = nullptr;
  AVFrame* rgb = nullptr;
  AVFrame* picture = nullptr;
  AVPacket* packet = nullptr;
  SwsContext* scale = nullptr;

  ~Encoding() {
    sws_freeContext(scale);
    av_packet_free(&packet);
    av_frame_free(&picture);
    av_frame_free(&rgb);
    avcodec_free_context(&codec);
    avformat_free_context(format);
    if (io) {
      av_freep(&io->buffer);
      avio_context_free(&io);
    }
  }
};

}  // namespace

std::string MakeVideo(const VideoSpec& spec, std::string* why) {
  auto fail = [why](std::string reason) {
    if (why) *why = std::move(reason);
    return std::string();
  };
  Encoding e;
  Sink sink;
  const AVCodec* encoder = avcodec_find_encoder_by_name(spec.codec);
  if (!encoder || !encoder->pix_fmts) return fail(std::string("no encoder ") + spec.codec);
  if (avformat_alloc_output_context2(&e.format, nullptr, spec.container, nullptr) < 0) {
    return fail(std::string("no muxer ") + spec.container);
  }
  e.codec = avcodec_alloc_context3(encoder);
  e.codec->width = spec.width;
  e.codec->height = spec.height;
  e.codec->pix_fmt = encoder->pix_fmts[0];
  e.codec->time_base = {1, 25};
  e.codec->framerate = {25, 1};
  e.codec->gop_size = 1;
  e.codec->max_b_frames = 0;
  // Near-lossless, so a tiny picture still decodes to its colour.
  e.codec->flags |= AV_CODEC_FLAG_QSCALE;
  e.codec->global_quality = FF_QP2LAMBDA * 2;
  if (e.format->oformat->flags & AVFMT_GLOBALHEADER) e.codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  if (avcodec_open2(e.codec, encoder, nullptr) < 0) {
    return fail(std::string(spec.codec) + " refuses " + std::to_string(spec.width) + "x" + std::to_string(spec.height));
  }
  AVStream* stream = avformat_new_stream(e.format, nullptr);
  avcodec_parameters_from_context(stream->codecpar, e.codec);
  stream->time_base = e.codec->time_base;

  constexpr int kIoBuffer = 4096;
  e.io = avio_alloc_context(static_cast<unsigned char*>(av_malloc(kIoBuffer)), kIoBuffer, 1, &sink, nullptr,
                            &Sink::Write, &Sink::Seek);
  e.format->pb = e.io;
  e.format->flags |= AVFMT_FLAG_CUSTOM_IO;
  if (avformat_write_header(e.format, nullptr) < 0) return fail(std::string(spec.container) + " refuses the stream");

  e.rgb = av_frame_alloc();
  e.rgb->width = spec.width;
  e.rgb->height = spec.height;
  e.rgb->format = AV_PIX_FMT_RGB24;
  e.picture = av_frame_alloc();
  e.picture->width = spec.width;
  e.picture->height = spec.height;
  e.picture->format = e.codec->pix_fmt;
  if (av_frame_get_buffer(e.rgb, 0) < 0 || av_frame_get_buffer(e.picture, 0) < 0) return fail("out of memory");
  for (int y = 0; y < spec.height; ++y) {
    uint8_t* row = e.rgb->data[0] + static_cast<ptrdiff_t>(y) * e.rgb->linesize[0];
    for (int x = 0; x < spec.width; ++x) std::memcpy(row + 3 * x, kFixtureRgb, 3);
  }
  e.scale = sws_getContext(spec.width, spec.height, AV_PIX_FMT_RGB24, spec.width, spec.height, e.codec->pix_fmt,
                           SWS_POINT, nullptr, nullptr, nullptr);
  if (!e.scale) return fail("no conversion to the encoder's pictures");
  sws_scale(e.scale, e.rgb->data, e.rgb->linesize, 0, spec.height, e.picture->data, e.picture->linesize);

  e.packet = av_packet_alloc();
  for (int i = 0; i <= spec.pictures; ++i) {
    const bool last = i == spec.pictures;
    if (!last) e.picture->pts = i;
    if (avcodec_send_frame(e.codec, last ? nullptr : e.picture) < 0) return fail("the encoder fails");
    while (avcodec_receive_packet(e.codec, e.packet) == 0) {
      if (spec.sameTime) e.packet->pts = e.packet->dts = *spec.sameTime;
      e.packet->stream_index = stream->index;
      av_packet_rescale_ts(e.packet, e.codec->time_base, stream->time_base);
      if (av_interleaved_write_frame(e.format, e.packet) < 0) return fail(std::string(spec.container) + " refuses a packet");
    }
  }
  if (av_write_trailer(e.format) < 0) return fail(std::string(spec.container) + " cannot finish the file");
  avio_flush(e.io);
  return std::move(sink.bytes);
}

}  // namespace pc::testing
