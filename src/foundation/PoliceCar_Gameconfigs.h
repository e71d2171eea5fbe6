#pragma once
// Game-wide settings of one run of the application: never stored, back to
// their initial values at every launch.

namespace pc {

// The values every launch starts from.
struct GameconfigsInitial {
  float myfixedDeltaTime = 0.02f;
  int mytargetFrameRate = 60;
  bool requireSkidMarks = true;
  int FrameRateFor_LOW = 20;
  int FrameRateFor_MED = 25;
  int inGameWentCounter = 0;
};

struct PoliceCar_Gameconfigs {
  using Initial = GameconfigsInitial;

  static inline float myfixedDeltaTime = Initial{}.myfixedDeltaTime;
  static inline int mytargetFrameRate = Initial{}.mytargetFrameRate;
  // The vehicle controller skips wheel friction, skid marks and wheel sounds while false.
  static inline bool requireSkidMarks = Initial{}.requireSkidMarks;
  static inline int FrameRateFor_LOW = Initial{}.FrameRateFor_LOW;
  static inline int FrameRateFor_MED = Initial{}.FrameRateFor_MED;
  static inline int inGameWentCounter = Initial{}.inGameWentCounter;

  // The boot scene calls this first, so a relaunch in the same process starts clean.
  static void ResetForLaunch();
};

}  // namespace pc
