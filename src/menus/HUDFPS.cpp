/*
 * Update feeds each frame to Measure, which adds it to the current window and renews fps when the
 * window's time is used up. While checking is on, every 20th frame compares the latest average
 * with a threshold, and the third low reading switches the checking off.
 */
#include "menus/HUDFPS.h"

#include "foundation/PoliceCar_Gameconfigs.h"
#include "menus/inGameQualityChecker.h"
#include "platform/engine/Log.h"
#include "platform/engine/Time.h"

namespace pc {

void HUDFPS::Start() { timeleft = updateInterval; }

void HUDFPS::Update() { Measure(Time::deltaTime(), Time::timeScale(), Time::frameCount()); }

void HUDFPS::Measure(float frameTime, float timeScale, int frameCount) {
  // A frame of no length (a paused or stalled clock) says nothing about the rate.
  if (!(frameTime > 0)) return;
  timeleft -= frameTime;
  // The frame length is already scaled by the time scale, so dividing the scale by it gives the
  // real rate: 0.01 s at half speed is 50 frames a second.
  accum += timeScale / frameTime;
  ++frames;
  if (timeleft <= 0) {
    fps = accum / static_cast<float>(frames);
    timeleft = updateInterval;
    accum = 0;
    frames = 0;
  }
  if (!startCheckingQualityNow || frameCount % 20 != 0) return;

  int low = PoliceCar_Gameconfigs::FrameRateFor_LOW;
  int med = PoliceCar_Gameconfigs::FrameRateFor_MED;
  const PoliceCar_Gameconfigs::Initial defaults;
  if (low <= 0 || med <= 0) {
    if (!m_thresholdsReported) {
      Debug::LogError("HUDFPS: frame-rate thresholds " + std::to_string(low) + "/" + std::to_string(med) +
                      " must be above 0; using " + std::to_string(defaults.FrameRateFor_LOW) + "/" +
                      std::to_string(defaults.FrameRateFor_MED));
      m_thresholdsReported = true;
    }
    if (low <= 0) low = defaults.FrameRateFor_LOW;
    if (med <= 0) med = defaults.FrameRateFor_MED;
  }
  const int q = inGameQualityChecker::currentQuality;
  // At quality 2 a rate of 20 against a threshold of 25 counts as low; at qualities other than 2
  // and 4 no rate does.
  const bool isLow = (q == 2 && fps < static_cast<float>(low)) || (q == 4 && fps < static_cast<float>(med));
  if (!isLow) return;
  if (++warningCounter == 3) {
    if (changeQualtiyWarning) changeQualtiyWarning->ShowQualityChecker();
    startCheckingQualityNow = false;
  }
}

}  // namespace pc
