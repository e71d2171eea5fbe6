#pragma once
// The scene's table of named sounds: everything the game plays or stops, it
// plays or stops by name here.

#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/Audio.h"
#include "platform/engine/Behaviour.h"
#include "platform/engine/Object.h"

namespace pc {

struct sound {
  std::string name;
  float blend = 0;
  std::string clip;
  float volume = 1;
  float pitch = 1;
  bool loop = false;
  Ref<AudioSource> source;
};

class SoundManager : public Behaviour {
 public:
  const char* typeName() const override { return "SoundManager"; }

  static inline Ref<SoundManager> _instance;
  std::vector<sound> sounds;
  std::string Master = "Master";  // the mixer group every source outputs to
  // but the music's: these entries play in `MusicGroup`, under the music's own level.
  std::vector<std::string> musicEntries;
  std::string MusicGroup = "Music";

  void Awake() override;

  // The first entry of that name, exactly; "check the sound" when there is none.
  void play(std::string_view name);
  // A name not in the table is ignored.
  void Stop(std::string_view name);

 private:
  sound* Find(std::string_view name);
};

// Lets a car's engine sound run in the ramp levels only.
class soundInGame3d : public Behaviour {
 public:
  const char* typeName() const override { return "soundInGame3d"; }
  Ref<AudioSource> Car3d_audio;
  void OnEnable() override;
};

}  // namespace pc
