#pragma once
// The ramp-level drives a simulated player has driven in full, by what
// decides them, and how each ended. A drive is the same for the same level,
// car, traffic recordings and their start, autopilot line, speed and start,
// frames' phase against the physics' steps and what the launch played before,
// so a later identical drive is not driven again: the level's car is parked
// for as many frames as the first one took and the run ends as it did
// (M_GameManager::EndKnownDrive), and the game's rules take it from there.

#include <compare>
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "services/AwaitedFields.h"

namespace pc {

struct DriveKey {
  // The levels and car jumps this launch played before: what they leave behind carries into the next.
  int playedBefore = 0;
  int level = 0;
  int car = 0;                // the player car the level placed
  bool trafficAgain = false;  // the level's second pair of recordings (the same level again in a launch)
  // Frames from the level's load: to each traffic car's start, and to the autopilot's.
  int64_t traffic1At = 0, traffic2At = 0, driveAt = 0;
  // Where the frames stand against the physics' fixed steps (in 0.1 ms), and the frame's parity.
  int64_t fixedPhase = 0;
  int parity = 0;
  int lane = 0;           // metres off the line
  float cruiseSpeed = 0;  // m/s
  auto operator<=>(const DriveKey&) const = default;
};

// How a drive ended: completed at the finish, or at the pre-fail page with its cause.
struct DriveEnd {
  bool complete = false;
  awaited::failCoz cause = awaited::failCoz::slipped;
  int stars = 0;
  int64_t frames = 0;  // from the autopilot's start to the end
  // The time scale the drive set (a ramp's slow motion) after the frame counted from its start.
  std::vector<std::pair<int64_t, float>> timeScales;
  bool operator==(const DriveEnd&) const = default;
};

class DriveTable {
 public:
  // The end of a drive played before, counted as reused; null when none was.
  const DriveEnd* Find(const DriveKey& key) {
    auto it = m_drives.find(key);
    if (it == m_drives.end()) return nullptr;
    ++m_reused;
    return &it->second;
  }
  void Add(const DriveKey& key, const DriveEnd& end) { m_drives.emplace(key, end); }
  size_t size() const { return m_drives.size(); }
  int64_t reused() const { return m_reused; }

 private:
  std::map<DriveKey, DriveEnd> m_drives;
  int64_t m_reused = 0;
};

}  // namespace pc
