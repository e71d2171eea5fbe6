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

// While a full-screen ad covers it the game stands still, as under the ad's
// activity on a phone: time scale 0 and the audio paused. When the ad closes
// the game gets back the time scale and audio pause it had, or the ones it set
// while the ad was on screen (a scene that started under the ad sets its own).
class FullScreenAdPause final : public EngineSystem {
 public:
  void Set(bool paused);
  bool paused() const { return m_paused; }
  void FrameEnd() override;

 private:
  bool m_paused = false;
  float m_timeScale = 1;
  bool m_audioPaused = false;
};

// Ads run on unscaled time and take the application's focus while on screen.
class EngineAdsHost final : public AdsHost {
 public:
  double RealTime() const override;
  void SetFocus(bool hasFocus) override;
  void SetPaused(bool paused) override;
};

}  // namespace pc
