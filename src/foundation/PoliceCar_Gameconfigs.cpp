/*
 * Copies a freshly built set of initial values over the static settings, which otherwise keep
 * their last values between launches.
 */
#include "foundation/PoliceCar_Gameconfigs.h"

namespace pc {

void PoliceCar_Gameconfigs::ResetForLaunch() {
  const Initial initial;
  myfixedDeltaTime = initial.myfixedDeltaTime;
  mytargetFrameRate = initial.mytargetFrameRate;
  requireSkidMarks = initial.requireSkidMarks;
  FrameRateFor_LOW = initial.FrameRateFor_LOW;
  FrameRateFor_MED = initial.FrameRateFor_MED;
  inGameWentCounter = initial.inGameWentCounter;
}

}  // namespace pc
