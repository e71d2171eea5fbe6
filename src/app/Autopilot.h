#pragma once
// The car-jump autopilot: drives the way a player would, through the same
// taps and held controls. On the upgrade screen it taps to play; then it
// holds gas and steers at the ramp until the launch, lets go, and leaves the
// rules to run. With quitAfterResult it ends the application 2 s (real time)
// after the result screen has opened.

#include "platform/engine/Engine.h"

namespace pc {

class Autopilot final : public EngineSystem {
 public:
  bool on = false;
  bool quitAfterResult = false;

  void Update() override;
  void SceneUnloading() override;

 private:
  void Release();
  bool m_holding = false;
  double m_resultAt = -1;
};

}  // namespace pc
