/*
 * Turns the state of the engine's audio sources into mixed samples for an SDL device. Update runs
 * once a frame on the game's side: it walks the scene, compares each source with what was recorded
 * for it, and starts, stops or adjusts voices. Mix runs on the device's thread and adds those
 * voices into the output buffer. The two share the voices and the pause flag under m_mutex, so
 * slow work such as making a clip is done before the lock is taken.
 */
#include "platform/view/AudioOutput.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>

#include "platform/engine/Audio.h"
#include "platform/engine/Engine.h"

namespace pc {
namespace {

// SDL counts bytes and Mix counts samples; with one float channel a sample is a frame, so 4096
// bytes are 1024 frames.
void Callback(void* self, Uint8* stream, int bytes) {
  static_cast<AudioOutput*>(self)->Mix(reinterpret_cast<float*>(stream), bytes / static_cast<int>(sizeof(float)));
}

// A level that was not set on the mixer counts as full, not as silence.
float Exposed(const AudioState& a, std::string_view name) {
  auto it = a.mixer.find(name);
  return it == a.mixer.end() ? 1.0f : AudioMixer::DecibelsToLinear(it->second);
}

// The music plays under the music level, everything else under the effects' level.
float MixerGain(const AudioState& a, std::string_view group) {
  const bool music = group == AudioMixer::kMusicGroup;
  return Exposed(a, AudioMixer::kMasterLevel) * Exposed(a, music ? AudioMixer::kMusicLevel : AudioMixer::kSoundLevel);
}

void Collect(GameObject& go, std::vector<AudioSource*>& out) {
  for (AudioSource* s : go.GetComponents<AudioSource>()) out.push_back(s);
  for (Transform* child : go.transform().children()) Collect(*child->gameObject(), out);
}

}  // namespace

// Closing the device comes first: it waits for a running callback, which uses the mutex and voices
// destroyed after this body. SDL as a whole is shut down only if no other subsystem, such as the
// window's video, is still in use.
AudioOutput::~AudioOutput() {
  if (m_device) SDL_CloseAudioDevice(m_device);
  if (m_sdl) SDL_QuitSubSystem(SDL_INIT_AUDIO);
  if (m_sdl && SDL_WasInit(SDL_INIT_EVERYTHING) == 0) SDL_Quit();
}

std::string AudioOutput::Open() {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return std::string("no sound (") + SDL_GetError() + ")";
  m_sdl = true;
  SDL_AudioSpec want{};
  want.freq = SoundBank::kRate;
  want.format = AUDIO_F32SYS;
  want.channels = 1;
  want.samples = 1024;
  want.callback = Callback;
  want.userdata = this;
  SDL_AudioSpec have{};
  // With 0 for the allowed changes SDL converts to whatever the hardware wants, so the callback
  // gets the format asked for and have need not be read.
  m_device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (!m_device) return std::string("no audio device, the game plays silent (") + SDL_GetError() + ")";
  // A device opens paused; from here on Mix may be called from SDL's thread.
  SDL_PauseAudioDevice(m_device, 0);
  return {};
}

float AudioOutput::Level(const AudioSource& s, Engine& engine, Vector3 listener) {
  if (s.mute) return 0;
  const AudioState& a = engine.audio();
  float level = std::clamp(s.volume, 0.0f, 1.0f) * std::clamp(a.volume, 0.0f, 1.0f) * MixerGain(a, s.outputGroup);
  const float blend = std::clamp(s.spatialBlend, 0.0f, 1.0f);
  if (blend > 0) {
    Vector3 p = s.transform().position();
    float dx = p.x - listener.x, dy = p.y - listener.y, dz = p.z - listener.z;
    float d = std::sqrt(dx * dx + dy * dy + dz * dz);
    // At 20 m a fully 3D source is at 5 / 20 = 0.25; with a blend of 0.5 it is 0.5 + 0.5 * 0.25 =
    // 0.625. From kMaxDistance on only the flat share, 1 - blend, is left.
    float far = d >= kMaxDistance ? 0 : std::min(1.0f, kMinDistance / std::max(d, 0.001f));
    level *= (1 - blend) + blend * far;
  }
  return level;
}

// Takes no lock itself: the caller must hold m_mutex, which is not recursive. Voices are only
// marked, and Update erases them at its end.
void AudioOutput::StopVoicesOf(const AudioSource* source) {
  for (Voice& v : m_voices) {
    if (v.source == source) v.done = true;
  }
}

void AudioOutput::Update(Engine& engine, Vector3 listener) {
  std::vector<AudioSource*> sources;
  for (GameObject* root : engine.AllRoots()) Collect(*root, sources);
  // A clip is made the first time it plays, before the lock: the device's thread never waits for it.
  for (AudioSource* s : sources) {
    if (!s->clip.empty() && s->isPlaying()) m_bank.Get(s->clip);
  }
  std::lock_guard<std::mutex> lock(m_mutex);
  m_paused = engine.audio().paused;
  for (auto& [ptr, t] : m_sources) t.seen = false;
  for (AudioSource* s : sources) {
    Tracked& t = m_sources[s];
    if (t.ref.get() != s) t = Tracked{s, 0, false};  // a new source where an old one was
    t.seen = true;
    const bool playing = s->isPlaying();
    // Comparing counts catches a source played again between two frames, which isPlaying alone
    // would not show. Several plays between two updates start one voice.
    if (s->playCount() != t.plays) {
      // Play starts the clip again from its beginning.
      StopVoicesOf(s);
      if (playing && !s->clip.empty()) {
        Voice v;
        // The voice keeps this address and Mix reads through it, so the clip must stay in place in
        // the bank while the voice lives.
        v.clip = &m_bank.Get(s->clip);
        v.name = s->clip;
        v.pitch = std::clamp(s->pitch, 0.1f, 3.0f);
        v.loop = s->loop;
        v.source = s;
        m_voices.push_back(std::move(v));
      }
      t.plays = s->playCount();
    } else if (!playing) {
      StopVoicesOf(s);
    }
    const float level = Level(*s, engine, listener), pitch = std::clamp(s->pitch, 0.1f, 3.0f);
    for (Voice& v : m_voices) {
      if (v.source != s) continue;
      // A voice added above gets its gain here, under the same lock, so Mix does not see it at its
      // initial 0.
      v.gain = level;
      v.pitch = pitch;  // an engine's note follows its revs while it sounds
    }
  }
  for (auto it = m_sources.begin(); it != m_sources.end();) {
    if (it->second.seen) {
      ++it;
      continue;
    }
    // The source may be destroyed by now; its address is only compared, not followed.
    StopVoicesOf(it->first);
    it = m_sources.erase(it);
  }
  std::erase_if(m_voices, [](const Voice& v) { return v.done; });
}

void AudioOutput::Mix(float* out, int frames) {
  // Filled before the pause check, so a paused game gives silence. Voices keep their position
  // meanwhile and go on from there.
  std::fill(out, out + frames, 0.0f);
  std::lock_guard<std::mutex> lock(m_mutex);
  if (m_paused) return;
  for (Voice& v : m_voices) {
    if (v.done || !v.clip || v.clip->samples.empty()) continue;
    const auto& s = v.clip->samples;
    const double n = static_cast<double>(s.size());
    for (int i = 0; i < frames; ++i) {
      if (v.position >= n) {
        if (!v.loop) {
          v.done = true;
          break;
        }
        v.position -= n;
      }
      // Reads between two samples: at position 2.25 the result is three quarters of sample 2 and
      // one quarter of sample 3. The last sample of a loop blends into the first, which avoids a
      // click at the seam.
      size_t a = static_cast<size_t>(v.position);
      size_t b = a + 1 < s.size() ? a + 1 : (v.loop ? 0 : a);
      float k = static_cast<float>(v.position - static_cast<double>(a));
      out[i] += v.gain * (s[a] + (s[b] - s[a]) * k);
      v.position += v.pitch;
    }
  }
  // Loud moments (the engine, a squeal and the music at once) bend softly into the range above the
  // knee instead of being cut flat at full scale, which crackles.
  constexpr float kKnee = 0.8f, kRoom = 1 - kKnee;
  for (int i = 0; i < frames; ++i) {
    const float a = std::abs(out[i]);
    if (a <= kKnee) continue;
    const float over = (a - kKnee) / kRoom;
    // A sum of 1.0 becomes 0.9 and one of 2.0 about 0.97; the curve nears full scale without
    // passing it and keeps the sign.
    out[i] = std::copysign(kKnee + kRoom * over / (1 + over), out[i]);
  }
}

std::vector<AudioOutput::VoiceInfo> AudioOutput::Voices() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  std::vector<VoiceInfo> out;
  for (const Voice& v : m_voices) {
    if (!v.done) out.push_back({v.name, v.gain, v.pitch, v.loop});
  }
  return out;
}

bool AudioOutput::paused() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_paused;
}

}  // namespace pc
