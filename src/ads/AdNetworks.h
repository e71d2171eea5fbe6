#pragma once
// The two ad networks the game talks to, as the host installed them, and the
// engine glue they need: the real clock and focus of the running engine, and
// a per-frame pump that drains their event queues on the main loop.

#include "platform/ads/AdsHost.h"
#include "platform/ads/AmbraAds.h"
#include "platform/ads/MediationSdk.h"
#include "platform/engine/Engine.h"

namespace pc {

class AdNetworks {
 public:
  // Null until the host installs networks (tests and runs without ads).
  static MediationSdk* mediation() { return s_mediation; }
  static AmbraAds* second() { return s_second; }
  // The networks must outlive the frames of the running engine.
  static void Install(MediationSdk* mediation, AmbraAds* second);
  static void Uninstall();

 private:
  static inline MediationSdk* s_mediation = nullptr;
  static inline AmbraAds* s_second = nullptr;
};

// Drains the networks once a frame, after the behaviours' Update.
class AdsPumpSystem final : public EngineSystem {
 public:
  void Update() override;
};

// Ads run on unscaled time and take the application's focus while on screen.
class EngineAdsHost final : public AdsHost {
 public:
  double RealTime() const override;
  void SetFocus(bool hasFocus) override;
  // The engine pauses with the focus loss, so a separate pause is not needed.
  void SetPaused(bool paused) override;
};

}  // namespace pc
