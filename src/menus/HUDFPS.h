#pragma once
// The frame-rate meter: averages the rate over half-second windows and,
// while checking is on, counts low readings against the current quality's
// threshold; the third one raises the low-frame-rate warning.

#include "platform/engine/Behaviour.h"
#include "platform/engine/Object.h"

namespace pc {

class inGameQualityChecker;

class HUDFPS : public Behaviour {
 public:
  const char* typeName() const override { return "HUDFPS"; }

  static inline bool startCheckingQualityNow = false;

  float updateInterval = 0.5f;
  float accum = 0;
  int frames = 0;
  float timeleft = 0;
  float fps = 0;
  int warningCounter = 0;  // never reset: one warning in the meter's life
  Ref<inGameQualityChecker> changeQualtiyWarning;

  void Start() override;
  void Update() override;

  // One frame of the given length; Update passes the engine's.
  void Measure(float frameTime, float timeScale, int frameCount);

  static void ResetForLaunch() { startCheckingQualityNow = false; }

 private:
  bool m_thresholdsReported = false;
};

}  // namespace pc
