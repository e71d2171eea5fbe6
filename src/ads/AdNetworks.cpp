/*
 * Two unowned network pointers are kept here and pumped each frame on unscaled time, which still
 * runs while an ad holds the time scale at 0. The host's pause request saves the game's time scale
 * and audio pause, and its release restores them.
 */
#include "ads/AdNetworks.h"

#include "platform/engine/Application.h"
#include "platform/engine/Audio.h"
#include "platform/engine/Time.h"
#include "platform/engine/Trace.h"

namespace pc {

void AdNetworks::Install(MediationSdk* mediation, AmbraAds* second) {
  s_mediation = mediation;
  s_second = second;
  // With no engine running, only the pointers are stored.
  if (Engine::exists()) Engine::current().System<AdsPumpSystem>();
}

void AdNetworks::Uninstall() {
  s_mediation = nullptr;
  s_second = nullptr;
}

void AdsPumpSystem::Update() {
  const double now = Engine::current().time().unscaledTime;
  if (MediationSdk* m = AdNetworks::mediation()) m->Pump(now);
  if (AmbraAds* s = AdNetworks::second()) s->Pump(now);
}

double EngineAdsHost::RealTime() const { return Engine::exists() ? Engine::current().time().unscaledTime : 0.0; }

void EngineAdsHost::SetFocus(bool hasFocus) {
  if (Engine::exists()) Application::SetFocus(hasFocus);
}

void EngineAdsHost::SetPaused(bool paused) {
  if (Engine::exists()) Engine::current().System<FullScreenAdPause>().Set(paused);
}

void FullScreenAdPause::Set(bool paused) {
  // A repeated pause must stop here, or it would save the frozen scale 0 as the game's own and the
  // resume would not restart the clock.
  if (paused == m_paused) return;
  m_paused = paused;
  if (paused) {
    m_timeScale = Time::timeScale();
    m_audioPaused = AudioListener::pause();
    Time::setTimeScale(0);
    AudioListener::setPause(true);
  } else {
    Time::setTimeScale(m_timeScale);
    AudioListener::setPause(m_audioPaused);
  }
  Trace::Record("ad", {{"action", paused ? "game paused" : "game resumed"}, {"timescale", m_timeScale}});
}

void FullScreenAdPause::FrameEnd() {
  if (!m_paused) return;
  // Set in this frame by the game: its value for the close, and no game time for it under the ad.
  if (Time::timeScale() != 0) {
    // If the game sets 0.5 under the ad, 0.5 is saved, 0 returns, and the close restores 0.5.
    m_timeScale = Time::timeScale();
    Time::setTimeScale(0);
  }
  if (!AudioListener::pause()) {
    m_audioPaused = false;
    AudioListener::setPause(true);
  }
}

}  // namespace pc
