#pragma once
// One simulated player over a season: every session is a real headless
// launch of the game on the player's own data folder, driven through the
// scenario verbs a player's fingers stand for (taps, the back key, focus,
// the level and car-jump autopilots) as its PlayerTraits choose; the game's
// rules decide what happens, and the trace says what did. Between sessions
// the device's wall clock moves to the next session's time of the shared
// simulated calendar. The same settings and player index give the same
// records, byte for byte, whatever else the process played before. A drive
// the same as one the player drove before is not driven again (DriveTable).

#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <string>

#include "app/DriveTable.h"
#include "app/GameHost.h"
#include "app/PlayerModel.h"

namespace pc {

struct SimulationSettings {
  HostOptions host;               // content, device and the plug-ins' settings (remote config, ads)
  std::filesystem::path workDir;  // the players' data folders live here while they play
  uint64_t seed = 1;
  int days = 1;
  int64_t calendarStart = 1'798'761'600;  // day 0, midnight: 1 January 2027 (seconds since 1970)
  std::ostream* trace = nullptr;          // every trace event as a JSON line, when set
  // A drive the same as one the player drove before takes that one's end (DriveTable), or is driven in full.
  bool reuseDrives = true;
};

class PlayerSimulation {
 public:
  PlayerSimulation(const SimulationSettings& settings, const PlayerModel& model, int player);
  // Plays every day of the season and writes one JSON line a session; the
  // player's data folder is removed afterwards.
  void Run(std::ostream& out);
  // Of the drives in the last Run.
  int64_t drivesReused() const { return m_drives.reused(); }

 private:
  const SimulationSettings& m_settings;
  const PlayerModel& m_model;
  int m_player;
  // The player's own: what it takes depends on nothing but the player, whatever else the process plays.
  DriveTable m_drives;
};

}  // namespace pc
