#pragma once
// Every saved key of the game with its type and the default its readers
// pass for a missing key. Keys whose only meaning is "present" carry the
// value their writer stores.

#include <string>
#include <string_view>

#include "foundation/GameEnum.h"

namespace pc {

struct IntPrefKey {
  std::string_view name;
  int def = 0;
  int Get() const;
  void Set(int value) const;
  // Adds and stores, saturating at the int limits: a stored value is outside
  // input, and a count at the largest int must not wrap round.
  int Add(int delta) const;
  bool Has() const;
  void Delete() const;
};

struct TextPrefKey {
  std::string_view name;
  std::string_view def;
  std::string Get() const;
  void Set(std::string_view value) const;
  bool Has() const;
  void Delete() const;
  // The "true"/"false" texts several pages store.
  bool IsTrue() const { return Get() == "true"; }
};

// A key read for its presence only; `mark` is the value its writer stores.
struct IntMarkKey {
  std::string_view name;
  int mark;
  bool Has() const;
  void Mark() const;
  void Delete() const;
};

struct TextMarkKey {
  std::string_view name;
  std::string_view mark;
  bool Has() const;
  void Mark() const;
  void Delete() const;
};

// "0", "1", "2", ...: the car with that index is owned (car 0 needs no key).
struct CarOwnedKey {
  static constexpr int mark = 45677;
  static std::string Name(int carIndex);
  static bool Has(int carIndex);
  static void Mark(int carIndex);
};

namespace PrefKeys {

inline constexpr IntPrefKey SelectedCar{GameEnum::selectedCar, 0};
inline constexpr IntPrefKey CurrentLevel{GameEnum::SelectedLevel, 0};
// Level selection writes 1 the first time it finds the key missing.
inline constexpr IntPrefKey TotalUnlockedLevels{GameEnum::TotalUnlockedLevels, 0};
// 0 low, 2 medium, 4 high; the garage writes 4 on creation when missing.
inline constexpr IntPrefKey QualityNew{GameEnum::QualityKey, 0};
inline constexpr IntPrefKey InGameCoins{GameEnum::InGameCoins, 0};
inline constexpr IntPrefKey SecondLevel{"2ndLevel", 0};
inline constexpr IntPrefKey Flyboost{"flyboost", 100};
inline constexpr IntPrefKey BonusLevelNumber{"BonusLevelNumber", 1};
inline constexpr IntPrefKey EngineLevelNumber{"EngineLevelNumber", 1};
inline constexpr IntPrefKey BoostLevelNumber{"BoostLevelNumber", 1};
inline constexpr IntPrefKey AdCount{"AdCount", 0};
inline constexpr IntPrefKey Quality{"Quality", 4};
inline constexpr IntMarkKey JarWarningGiven{"jarwarninggiven", 11};
inline constexpr IntPrefKey EnableFullScreen{"EnableFullScreen", 0};
inline constexpr TextMarkKey IsGotWelcomeGift{"IsGotWelcomeGift", "true"};
inline constexpr IntPrefKey SessionCount{"SessionCount", 0};
inline constexpr TextPrefKey IsRated{"IsRated", "false"};
inline constexpr TextPrefKey IsFBShared{"IsFBShared", "false"};
inline constexpr TextPrefKey FacebookUsed{"FacebookUsed", "false"};
inline constexpr TextPrefKey YoutubeUsed{"YoutubeUsed", "false"};
inline constexpr TextPrefKey TwitterUsed{"TwitterUsed", "false"};
inline constexpr TextPrefKey InstagramUsed{"InstagramUsed", "false"};
inline constexpr IntPrefKey ScocialBtnType{"ScocialBtnType", 0};
inline constexpr IntMarkKey AlreadyWentOnExitLink{"alreadywentonExitLink", 1};
// At most 3 level rewards for returning after an unexpected leave.
inline constexpr IntPrefKey GivenUnlockForNotfocused{"givenUnlockForNotfocused", 0};
// Decimal local-clock ticks; absent reads as 0.
inline constexpr TextPrefKey LastSpin{"LastSpin", "0"};
// The prize the daily spin drew and has not paid yet ("coins:500", "car").
inline constexpr TextPrefKey SpinPrize{"SpinPrize", ""};
inline constexpr IntMarkKey Qorvalund{"qorvalund", 1000};
inline constexpr IntMarkKey FirstTimePlayingGame{"firstTimePlayingGame", 100};
// A date and time, read only when present.
inline constexpr TextPrefKey NotificationTime{"NotificationTime", ""};

}  // namespace PrefKeys
}  // namespace pc
