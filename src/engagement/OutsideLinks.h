#pragma once
// Links that send the player out of the game. Those that come from remote
// values are opened only when they are web or store links; anything else (a
// file, a script, another app's scheme) is logged and dropped.

#include <string_view>

namespace pc {

struct OutsideLinks {
  // http://, https:// or market:// followed by something.
  static bool IsOpenable(std::string_view url);
  // Opens the link when it is openable; otherwise logs why not, naming `what`.
  static bool OpenRemote(std::string_view url, std::string_view what);
};

// How many cars and ramp levels this build ships: the consecutive
// cars/carN.json (from 0) and levels/levelN.json (from 1) of the content folder.
struct ShippedContent {
  static int CarCount();
  static int LevelCount();
};

}  // namespace pc
