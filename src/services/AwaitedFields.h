#pragma once
// Fields of screens that the game does not carry yet but that the remote
// values already tune and the analytics reports already read. Each screen
// takes its field over when it is built, and the remote row then writes there.

#include <functional>
#include <string>
#include <vector>

#include "platform/engine/Math.h"

namespace pc::awaited {

enum class failCoz { slipped = 0, time = 1, water = 2, escape = 3 };

struct AiCars_Manager_kx {
  static inline std::string xmlServerLink = "https://content.policecar.invalid/replays/";
};
struct PreLevelFail {
  static inline int requiredVideosToLC = 5;
};
// A new launch starts from the values above.
void ResetForLaunch();

}  // namespace pc::awaited
