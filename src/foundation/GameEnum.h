#pragma once
// The names of the saved keys that several parts of the game share, so that
// every reader and writer meets the same entry.

#include <string_view>

namespace pc {

struct GameEnum {
  static constexpr std::string_view selectedCar = "Selected_Car";
  static constexpr std::string_view SelectedLevel = "CurrentLevel";
  static constexpr std::string_view TotalUnlockedLevels = "TotalUnlockedLevels";
  static constexpr std::string_view QualityKey = "QualityNew";
  static constexpr std::string_view InGameCoins = "InGameCoins";
};

}  // namespace pc
