#pragma once
// Sound through SDL2 audio: after each frame the engine's audio sources start,
// stop and set the level and pitch of voices that mix the synthesized clips of
// the sound bank. The level is the source's volume, the listener's volume, the
// mixer's levels of its group (dB; -80 is silence), mute, and for a 3D source its
// distance to the camera; the listener's pause
// holds every voice. Without an audio device it stays silent.

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/engine/Math.h"
#include "platform/engine/Object.h"
#include "platform/view/SoundBank.h"

namespace pc {

class AudioSource;
class Engine;

class AudioOutput {
 public:
  // Within this distance a 3D source is heard at full level, then by 1 / distance.
  static constexpr float kMinDistance = 5;
  static constexpr float kMaxDistance = 500;

  AudioOutput() = default;
  AudioOutput(const AudioOutput&) = delete;
  AudioOutput& operator=(const AudioOutput&) = delete;
  ~AudioOutput();

  // Empty when a device plays, else why the game is silent.
  std::string Open();
  bool open() const { return m_device != 0; }
  void Update(Engine& engine, Vector3 listener);

  // The level a source plays at, all things counted.
  static float Level(const AudioSource& source, Engine& engine, Vector3 listener);

  struct VoiceInfo {
    std::string clip;
    float gain = 0;
    float pitch = 1;
    bool loop = false;
  };
  // The voices sounding now (paused ones too), for tests.
  std::vector<VoiceInfo> Voices() const;
  bool paused() const;
  // Mixes the next frames into `out` (mono, softly limited under full scale); the device's callback calls it.
  void Mix(float* out, int frames);

 private:
  struct Voice {
    const SoundClip* clip = nullptr;
    std::string name;
    double position = 0;
    float gain = 0;
    float pitch = 1;
    bool loop = false;
    const AudioSource* source = nullptr;
    bool done = false;
  };
  struct Tracked {
    Ref<AudioSource> ref;
    int plays = 0;
    bool seen = false;
  };
  void StopVoicesOf(const AudioSource* source);

  uint32_t m_device = 0;
  bool m_sdl = false;
  SoundBank m_bank;
  mutable std::mutex m_mutex;  // the voices, shared with the device's thread
  std::vector<Voice> m_voices;
  bool m_paused = false;
  std::map<const AudioSource*, Tracked> m_sources;
};

}  // namespace pc
