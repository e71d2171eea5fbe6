/*
 * Keeps the two installed network pointers and, from a per-frame system, pumps each one that is
 * set with the engine's unscaled time.
 */
#include "ads/AdNetworks.h"

#include "platform/engine/Application.h"

namespace pc {

void AdNetworks::Install(MediationSdk* mediation, AmbraAds* second) {
  s_mediation = mediation;
  s_second = second;
  // Without an engine the pointers are still kept, but no pump is set up for them here.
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

void EngineAdsHost::SetPaused(bool /*paused*/) {}

}  // namespace pc
