#pragma once
// The game's sounds, synthesized at start: a short clip for every clip name
// the game plays, chosen by what the name says (click, back, buy, swish,
// engine, crash, win, fail, music...) and, for a name it does not know, a
// tone of its own derived from the name, so that no name is ever silent.

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace pc {

struct SoundClip {
  std::vector<float> samples;  // mono, -1..1
  bool loopable = false;       // made to repeat without a click
};

class SoundBank {
 public:
  static constexpr int kRate = 44100;
  // The clip of that name, made on first use and kept.
  const SoundClip& Get(std::string_view name);
  static SoundClip Synthesize(std::string_view name);

 private:
  std::map<std::string, SoundClip, std::less<>> m_clips;
};

}  // namespace pc
