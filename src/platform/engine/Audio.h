#pragma once
// Audio state: sources with their clip, volume, pitch, loop, spatial blend,
// output group, enabled and playing flags; mixer parameters; global pause.
// Nothing is heard headless; the state is what tests and traces read.

#include <map>
#include <string>
#include <string_view>

#include "platform/engine/Behaviour.h"

namespace pc {

class AudioSource final : public Behaviour {
 public:
  const char* typeName() const override { return "AudioSource"; }
  std::string clip;         // clip name
  std::string outputGroup;  // mixer group name
  float volume = 1;
  float pitch = 1;
  float spatialBlend = 0;
  bool loop = false;
  bool mute = false;
  bool playOnAwake = false;

  // Starts the clip from the beginning (only while enabled and active).
  void Play();
  void Stop();
  void Pause();
  bool isPlaying() const;
  int playCount() const { return m_plays; }

  void Awake() override;
  void OnDisable() override;

 private:
  bool m_playing = false;
  int m_plays = 0;
};

class AudioState {
 public:
  bool paused = false;  // the listener's global pause
  float volume = 1;
  std::map<std::string, float, std::less<>> mixer;  // exposed mixer parameters
};

struct AudioListener {
  static bool pause();
  static void setPause(bool paused);
  static float volume();
  static void setVolume(float v);
};

// The master mixer: exposed parameters by name, levels in decibels
// ("MusicVol"), between -80 dB (silent) and +20 dB. A source of the output
// group "Music" plays at the music level, any other at the effects' level
// ("SoundVol"); both under the master level ("MasterVol").
struct AudioMixer {
  static constexpr float kMinDecibels = -80;
  static constexpr float kMaxDecibels = 20;
  static constexpr std::string_view kMusicGroup = "Music";
  static constexpr std::string_view kMusicLevel = "MusicVol";
  static constexpr std::string_view kSoundLevel = "SoundVol";
  static constexpr std::string_view kMasterLevel = "MasterVol";
  // Clamped to the range; a value that is not finite is refused (false).
  static bool SetFloat(std::string_view name, float value);
  static bool GetFloat(std::string_view name, float& value);
  // 20 log10(linear); 0 and below give -80 dB.
  static float LinearToDecibels(float linear);
  // 0 at -80 dB.
  static float DecibelsToLinear(float decibels);
  // The linear gain of a level parameter; 1 while it was never set.
  static float Gain(std::string_view name);
};

}  // namespace pc
