#pragma once
// Game time: scaled time at the start of the frame (the fixed time inside a
// fixed step), frame delta capped by maximumDeltaTime, unscaled time, frame
// count and the fixed step length.

#include <cstdint>

namespace pc {

struct TimeState {
  double time = 0;             // scaled, start of frame
  double unscaledTime = 0;
  double fixedTime = 0;
  float deltaTime = 0;         // scaled, this frame
  double deltaTimeExact = 0;   // the same in double: game time is summed from it
  float unscaledDeltaTime = 0;
  float timeScale = 1;
  float fixedDeltaTime = 0.02f;
  float maximumDeltaTime = 1.0f / 3.0f;
  int64_t frameCount = 0;
  bool inFixedStep = false;
  bool inFrame = false;  // inside Engine::Step
  double fixedAccumulator = 0;
  // Catch-up after a long frame runs at most this many fixed steps; the
  // whole steps beyond are dropped (physics falls behind rather than
  // spiralling) and reported in the trace as a "catchup" event.
  int maximumFixedSteps = 8;
  double droppedFixedTime = 0;  // in total, scaled seconds
  // How far the frame is into the next fixed step, 0 to 1: renderers draw
  // bodies this fraction of the way from their last fixed pose to the next.
  float fixedStepFraction = 0;
};

struct Time {
  static float time();
  static double timeAsDouble();
  static float deltaTime();
  static float unscaledTime();
  static float unscaledDeltaTime();
  static float realtimeSinceStartup();
  static float fixedTime();
  static float fixedDeltaTime();
  static void setFixedDeltaTime(float seconds);
  static float timeScale();
  // A negative scale is ignored.
  static void setTimeScale(float scale);
  static int frameCount();
  static float maximumDeltaTime();
};

}  // namespace pc
