#pragma once
// The simulated players' behaviour, by segment (content/players/segments.json):
// how well they drive (the level autopilot's speed and how often they make a
// mistake), how long and how often they play, how likely they are to watch a
// rewarded video, to open a notification, to stay at the exit pop-up and to
// leave the app unexpectedly. A player is drawn once from its seed: its
// segment by share, then its own values inside the segment's ranges.

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace pc {

// A file of segments that does not fit: names the file and the field.
struct PlayerModelError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// splitmix64 over the seed: the same (seed, stream) draws the same numbers on every machine.
class SimRandom {
 public:
  explicit SimRandom(uint64_t seed) : m_state(seed) {}
  uint64_t Next();
  double Uniform();  // [0, 1)
  double Between(double low, double high) { return low + (high - low) * Uniform(); }
  int IntBetween(int low, int high);  // both ends included
  bool Chance(double p) { return Uniform() < p; }
  static uint64_t Mix(uint64_t a, uint64_t b);

 private:
  uint64_t m_state;
};

struct Range {
  double low = 0, high = 0;
};

// What a player of a segment is likely to do, each a probability: a segment
// hands these to its players unchanged.
struct PlayerChances {
  // The chance of not coming back, each day: a base, and more for each
  // interstitial seen and each level failed the day before.
  double churnPerDay = 0;
  double churnPerInterstitial = 0;
  double churnPerFail = 0;
  double watchRewarded = 0;
  double notificationOpen = 0;
  double exitStay = 0;
  double exitWatchVideo = 0;
  double unexpectedLeave = 0;
  double carJump = 0;
};

struct PlayerSegment : PlayerChances {
  std::string name;
  double share = 0;
  Range speedFactor{1, 1};
  Range mistakeRate{0, 0};
  Range levelsPerSession{1, 1};
  Range sessionsPerDay{1, 1};
};

// One player's own values, drawn from its segment.
struct PlayerTraits : PlayerChances {
  std::string segment;
  double speedFactor = 1;
  double mistakeRate = 0;
  int minLevels = 1, maxLevels = 1;
  int minSessions = 1, maxSessions = 1;
};

class PlayerModel {
 public:
  // Throws PlayerModelError naming the file and the field.
  static PlayerModel Load(const std::filesystem::path& file);
  static PlayerModel Parse(std::string_view json, const std::string& name);

  const std::vector<PlayerSegment>& segments() const { return m_segments; }
  PlayerTraits Draw(SimRandom& random) const;

 private:
  std::vector<PlayerSegment> m_segments;
};

}  // namespace pc
