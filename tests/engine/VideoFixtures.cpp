#include "engine/VideoFixtures.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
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
  AVFrame* picture = nullptr;
  AVPacket* packet = nullptr;

  ~Encoding() {
    av_packet_free(&packet);
    av_frame_free(&picture);
    avcodec_free_context(&codec);
    avformat_free_context(format);
    if (io) {
      av_freep(&io->buffer);
      avio_context_free(&io);
    }
  }
};

}  // namespace

std::string MakeVideo(const VideoRecipe& recipe, std::string* why) {
  auto fail = [why](std::string reason) {
    if (why) *why = std::move(reason);
    return std::string();
  };
  Encoding e;
  Sink sink;
  const AVCodec* encoder = avcodec_find_encoder_by_name(recipe.codec);
  if (!encoder || !encoder->pix_fmts) return fail(std::string("no encoder ") + recipe.codec);
  if (avformat_alloc_output_context2(&e.format, nullptr, recipe.container, nullptr) < 0) {
    return fail(std::string("no muxer ") + recipe.container);
  }
  e.codec = avcodec_alloc_context3(encoder);
  e.codec->width = recipe.width;
  e.codec->height = recipe.height;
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
    return fail(std::string(recipe.codec) + " refuses " + std::to_string(recipe.width) + "x" + std::to_string(recipe.height));
  }
  AVStream* stream = avformat_new_stream(e.format, nullptr);
  avcodec_parameters_from_context(stream->codecpar, e.codec);
  stream->time_base = e.codec->time_base;

  constexpr int kIoBuffer = 4096;
  e.io = avio_alloc_context(static_cast<unsigned char*>(av_malloc(kIoBuffer)), kIoBuffer, 1, &sink, nullptr,
                            &Sink::Write, &Sink::Seek);
  e.format->pb = e.io;
  e.format->flags |= AVFMT_FLAG_CUSTOM_IO;
  if (avformat_write_header(e.format, nullptr) < 0) return fail(std::string(recipe.container) + " refuses the stream");

  e.picture = av_frame_alloc();
  e.picture->width = recipe.width;
  e.picture->height = recipe.height;
  e.picture->format = e.codec->pix_fmt;
  if (av_frame_get_buffer(e.picture, 0) < 0) return fail("out of memory");
  // Filled by hand: converted by the scaler, an odd width's last columns came out another colour.
  const auto fill = [&](int plane, int width, int height, auto&& pixel) {
    for (int y = 0; y < height; ++y) {
      uint8_t* row = e.picture->data[plane] + static_cast<ptrdiff_t>(y) * e.picture->linesize[plane];
      for (int x = 0; x < width; ++x) pixel(row, x);
    }
  };
  if (e.codec->pix_fmt == AV_PIX_FMT_RGB24) {
    fill(0, recipe.width, recipe.height, [](uint8_t* row, int x) { std::memcpy(row + 3 * x, kFixtureRgb, 3); });
  } else if (e.codec->pix_fmt == AV_PIX_FMT_YUV420P) {
    // BT.601 in video range, as the decoder reads an untagged stream.
    const double r = kFixtureRgb[0], g = kFixtureRgb[1], b = kFixtureRgb[2];
    const auto luma = static_cast<uint8_t>(16 + (65.481 * r + 128.553 * g + 24.966 * b) / 255 + 0.5);
    const auto cb = static_cast<uint8_t>(128 + (-37.797 * r - 74.203 * g + 112.0 * b) / 255 + 0.5);
    const auto cr = static_cast<uint8_t>(128 + (112.0 * r - 93.786 * g - 18.214 * b) / 255 + 0.5);
    const int cw = (recipe.width + 1) / 2;
    const int ch = (recipe.height + 1) / 2;
    fill(0, recipe.width, recipe.height, [luma](uint8_t* row, int x) { row[x] = luma; });
    fill(1, cw, ch, [cb](uint8_t* row, int x) { row[x] = cb; });
    fill(2, cw, ch, [cr](uint8_t* row, int x) { row[x] = cr; });
  } else {
    return fail(std::string(recipe.codec) + " takes pictures the fixture cannot fill");
  }

  e.packet = av_packet_alloc();
  for (int i = 0; i <= recipe.pictures; ++i) {
    const bool last = i == recipe.pictures;
    if (!last) e.picture->pts = i;
    if (avcodec_send_frame(e.codec, last ? nullptr : e.picture) < 0) return fail("the encoder fails");
    while (avcodec_receive_packet(e.codec, e.packet) == 0) {
      if (recipe.sameTime) e.packet->pts = e.packet->dts = *recipe.sameTime;
      e.packet->stream_index = stream->index;
      av_packet_rescale_ts(e.packet, e.codec->time_base, stream->time_base);
      if (av_interleaved_write_frame(e.format, e.packet) < 0) return fail(std::string(recipe.container) + " refuses a packet");
    }
  }
  if (av_write_trailer(e.format) < 0) return fail(std::string(recipe.container) + " cannot finish the file");
  avio_flush(e.io);
  return std::move(sink.bytes);
}

}  // namespace pc::testing
