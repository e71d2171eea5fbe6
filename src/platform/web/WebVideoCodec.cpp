/*
 * Turns a whole MP4 into RGBA pictures in memory with the browser's video element, then hands them
 * out in order. Open reads the picture count and rate from the file's boxes and starts the page's
 * job, which calls back once for the size, once for each picture's destination and at last with
 * the outcome. Those callbacks carry an id rather than a pointer and look the codec up under a
 * mutex, so a call arriving after its codec is gone finds nothing. Next gives no picture until the
 * outcome is in.
 */
#include "platform/web/WebVideoCodec.h"

#include <emscripten/emscripten.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string_view>

// The page's <video> element for a codec, sought picture by picture, each picture copied to where the codec
// holds it; at the end, or at an error, pc_web_video_loaded. Each picture is sought at its middle, so the
// element shows that one and no neighbour.
EM_JS(void, LoadVideo, (int id, const char* bytes, size_t size, int frames, double rate), {
  const video = document.createElement("video");
  const url = URL.createObjectURL(new Blob([HEAPU8.slice(bytes, bytes + size)], { type: "video/mp4" }));
  const job = { stopped: false };
  job.stop = () => {
    if (job.stopped) return;
    job.stopped = true;
    video.removeAttribute("src");
    video.load();
    URL.revokeObjectURL(url);
    delete Module.pcVideos[id];
  };
  const end = (why) => {
    if (job.stopped) return;
    job.stop();
    Module.ccall("pc_web_video_loaded", null, ["number", "string"], [id, why]);
  };
  Module.pcVideos = Module.pcVideos || {};
  Module.pcVideos[id] = job;
  let canvas = null;
  let context = null;
  let index = 0;
  video.onerror = () => {
    end("the browser cannot play it (" + ((video.error && video.error.message) || "no reason given") + ")");
  };
  video.onloadeddata = () => {
    if (job.stopped || canvas) return;
    const w = video.videoWidth;
    const h = video.videoHeight;
    if (!_pc_web_video_sized(id, w, h)) return end("a picture of " + w + " x " + h + " is too large to hold");
    canvas = new OffscreenCanvas(w, h);
    context = canvas.getContext("2d", { willReadFrequently: true });
    video.currentTime = 0.5 / rate;
  };
  video.onseeked = () => {
    if (job.stopped || !canvas) return;
    const w = canvas.width;
    const h = canvas.height;
    context.drawImage(video, 0, 0, w, h);
    const to = _pc_web_video_picture(id, index);
    if (!to) return job.stop();
    HEAPU8.set(context.getImageData(0, 0, w, h).data, to);
    if (++index === frames) return end("");
    video.currentTime = (index + 0.5) / rate;
  };
  video.muted = true;
  video.preload = "auto";
  video.src = url;
});

// Ends the job without reporting an outcome; a job that has already ended has left the table, so a
// second stop does nothing.
EM_JS(void, StopVideo, (int id), {
  const job = Module.pcVideos && Module.pcVideos[id];
  if (job) job.stop();
});

namespace pc {
namespace {

std::mutex g_mutex;
std::map<int, WebVideoCodec*> g_codecs;
int g_lastId = 0;

// Big-endian, as MP4 stores numbers: 00 00 02 58 gives 600. The cast through unsigned char keeps
// bytes above 127 from sign-extending. The caller must have checked that four bytes remain.
uint32_t Be32(std::string_view d, size_t at) {
  const auto b = [&](size_t i) { return static_cast<uint32_t>(static_cast<unsigned char>(d[at + i])); };
  return b(0) << 24 | b(1) << 16 | b(2) << 8 | b(3);
}

// Calls each(type, body) for the MP4 boxes laid one after another in `data`, up to one that does not fit.
template <class F>
void ForBoxes(std::string_view data, F&& each) {
  size_t at = 0;
  while (at + 8 <= data.size()) {
    uint64_t size = Be32(data, at);
    size_t header = 8;
    // A size of 1 means the real one follows the type as 64 bits, making the header 16 bytes; 0
    // means the box runs to the end of the data.
    if (size == 1) {
      if (at + 16 > data.size()) return;
      size = uint64_t{Be32(data, at + 8)} << 32 | Be32(data, at + 12);
      header = 16;
    } else if (size == 0) {
      size = data.size() - at;
    }
    // A size below its header would wrap the body's length. Comparing with what remains, rather
    // than adding to the offset, cannot overflow.
    if (size < header || size > data.size() - at) return;
    each(data.substr(at + 4, 4), data.substr(at + header, static_cast<size_t>(size) - header));
    at += static_cast<size_t>(size);
  }
}

// What the <video> element does not tell: how many pictures a track has and at what rate.
struct Timing {
  bool video = false;
  uint32_t timescale = 0;  // ticks a second
  uint32_t delta = 0;      // ticks from one picture to the next
  uint64_t pictures = 0;
};

Timing ReadTrack(std::string_view trak) {
  Timing t;
  ForBoxes(trak, [&](std::string_view type, std::string_view mdia) {
    if (type != "mdia") return;
    ForBoxes(mdia, [&](std::string_view kind, std::string_view body) {
      if (kind == "hdlr" && body.size() >= 12) t.video = body.substr(8, 4) == "vide";
      // Version 1 holds its two dates in 64 bits each, which moves the timescale from byte 12 to
      // 20; the 24 byte minimum covers both.
      if (kind == "mdhd" && body.size() >= 24) t.timescale = Be32(body, body[0] == 1 ? 20 : 12);
      if (kind != "minf") return;
      ForBoxes(body, [&](std::string_view stblKind, std::string_view stbl) {
        if (stblKind != "stbl") return;
        ForBoxes(stbl, [&](std::string_view sttsKind, std::string_view stts) {
          if (sttsKind != "stts" || stts.size() < 8) return;
          const uint32_t entries = Be32(stts, 4);
          // Entry i ends at byte 16 + 8 * i, so a table cut short stops the loop whatever count it
          // claims: 24 bytes hold two entries.
          for (size_t i = 0; i < entries && 16 + 8 * i <= stts.size(); ++i) {
            t.pictures += Be32(stts, 8 + 8 * i);
            // The first nonzero step stands for the whole track.
            if (!t.delta) t.delta = Be32(stts, 12 + 8 * i);
          }
        });
      });
    });
  });
  return t;
}

Timing ReadTiming(std::string_view file) {
  Timing found;
  ForBoxes(file, [&](std::string_view type, std::string_view moov) {
    if (type != "moov" || found.video) return;
    ForBoxes(moov, [&](std::string_view kind, std::string_view trak) {
      if (kind != "trak" || found.video) return;
      const Timing t = ReadTrack(trak);
      // A zero step must not get through, as Open divides by it.
      if (t.video && t.timescale && t.delta && t.pictures) found = t;
    });
  });
  return found;
}

}  // namespace

WebVideoCodec::WebVideoCodec() {
  std::lock_guard lock(g_mutex);
  m_id = ++g_lastId;
  g_codecs[m_id] = this;
}

WebVideoCodec::~WebVideoCodec() {
  {
    std::lock_guard lock(g_mutex);
    g_codecs.erase(m_id);
  }
  StopVideo(m_id);
}

// True means only that loading has begun. The page copies the bytes within the LoadVideo call, so
// they need not outlive this method.
bool WebVideoCodec::Open(std::string bytes) {
  const Timing t = ReadTiming(bytes);
  if (!t.video) {
    m_error = "not an MP4 video with its pictures' timing";
    return false;
  }
  // A picture takes at least 4 bytes, so a longer count could never fit; tested before the 64-bit
  // count is narrowed.
  if (t.pictures > kMaxPixelBytes / 4) {
    m_error = "too many pictures to hold";
    return false;
  }
  m_frames = static_cast<int>(t.pictures);
  // A timescale of 30000 with a step of 1001 gives about 29.97 pictures a second.
  m_frameRate = static_cast<double>(t.timescale) / t.delta;
  // Set before the job starts, so it cannot overwrite the false that Loaded stores.
  m_loading.store(true, std::memory_order_release);
  LoadVideo(m_id, bytes.data(), bytes.size(), m_frames, m_frameRate);
  return true;
}

bool WebVideoCodec::Sized(int id, int width, int height) {
  std::lock_guard lock(g_mutex);
  const auto it = g_codecs.find(id);
  if (it == g_codecs.end() || width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide) return false;
  WebVideoCodec& c = *it->second;
  const std::size_t picture = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4;
  // The limit is on all pictures together: 300 of 640 x 360 need 276,480,000 bytes. On false the
  // page ends the job with an error.
  if (picture * static_cast<std::size_t>(c.m_frames) > kMaxPixelBytes) return false;
  c.m_width = width;
  c.m_height = height;
  c.m_pixels.assign(picture * static_cast<std::size_t>(c.m_frames), 0);
  return true;
}

// Pictures lie back to back, so at 640 x 360 index 2 starts at byte 1,843,200. Null makes the page
// stop the job.
uint8_t* WebVideoCodec::Picture(int id, int index) {
  std::lock_guard lock(g_mutex);
  const auto it = g_codecs.find(id);
  if (it == g_codecs.end() || index < 0 || index >= it->second->m_frames || it->second->m_pixels.empty()) {
    return nullptr;
  }
  WebVideoCodec& c = *it->second;
  return c.m_pixels.data() + static_cast<std::size_t>(index) * static_cast<std::size_t>(c.m_width) *
                                 static_cast<std::size_t>(c.m_height) * 4;
}

void WebVideoCodec::Loaded(int id, const char* error) {
  std::lock_guard lock(g_mutex);
  const auto it = g_codecs.find(id);
  if (it == g_codecs.end()) return;
  WebVideoCodec& c = *it->second;
  c.m_error = error ? error : "";
  if (!c.m_error.empty()) c.m_pixels.clear();
  // Stored last, with release order, so a thread that acquires the false also sees the error and
  // pixels written before it.
  c.m_loading.store(false, std::memory_order_release);
}

bool WebVideoCodec::Next(VideoFrame& out) {
  if (loading()) {
    m_error = "the video is still loading";
    return false;
  }
  if (m_pixels.empty() || m_next >= m_frames) return false;
  const std::size_t picture = static_cast<std::size_t>(m_width) * static_cast<std::size_t>(m_height) * 4;
  out.width = m_width;
  out.height = m_height;
  // Picture 45 at 30 a second is stamped 1.5.
  out.seconds = m_next / m_frameRate;
  out.rgba.resize(picture);
  std::memcpy(out.rgba.data(), m_pixels.data() + static_cast<std::size_t>(m_next) * picture, picture);
  ++m_next;
  return true;
}

// Needs no new decoding, since the pictures stay in memory after Next copies them out.
bool WebVideoCodec::Rewind() {
  m_next = 0;
  return !m_pixels.empty();
}

}  // namespace pc

extern "C" {

EMSCRIPTEN_KEEPALIVE int pc_web_video_sized(int id, int width, int height) {
  return pc::WebVideoCodec::Sized(id, width, height) ? 1 : 0;
}

EMSCRIPTEN_KEEPALIVE uint8_t* pc_web_video_picture(int id, int index) { return pc::WebVideoCodec::Picture(id, index); }

// The text ccall passes lives only for the length of this call.
EMSCRIPTEN_KEEPALIVE void pc_web_video_loaded(int id, const char* error) { pc::WebVideoCodec::Loaded(id, error); }
}
