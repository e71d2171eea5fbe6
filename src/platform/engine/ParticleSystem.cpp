/*
 * Keeps the playing state of effects and the pending triggers of animators, and records their
 * changes in the trace. Play sets an end time from the engine's clock, and isPlaying compares
 * against it when asked, so no update per frame is needed.
 */
#include "platform/engine/ParticleSystem.h"

#include <algorithm>

#include "platform/engine/GameObject.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Trace.h"

namespace pc {

void ParticleSystem::OnEnable() {
  if (playOnAwake) Play();
}

// Ends the effect without a stop record, unlike Stop().
void ParticleSystem::OnDisable() { m_playing = false; }

void ParticleSystem::Play() {
  if (!isActiveAndEnabled()) return;
  m_playing = true;
  m_plays++;
  m_startedAt = Engine::current().time().time;
  m_endsAt = m_startedAt + duration;
  Trace::Record("particles", {{"op", "play"}, {"object", gameObject()->path()}});
}

void ParticleSystem::Stop() {
  // An effect whose time ran out still has m_playing set, so stopping it is recorded; a second
  // Stop is not.
  if (!m_playing) return;
  m_playing = false;
  Trace::Record("particles", {{"op", "stop"}, {"object", gameObject()->path()}});
}

bool ParticleSystem::isPlaying() const {
  // The end is exclusive: started at 10 with duration 1, it no longer plays at 11. Looping ignores
  // the end time.
  return m_playing && isActiveAndEnabled() && (loop || Engine::current().time().time < m_endsAt);
}

void Animator::SetTrigger(std::string_view name) {
  m_triggers.emplace_back(name);
  Trace::Record("animator", {{"op", "trigger"}, {"object", gameObject()->path()}, {"name", name}});
}

// Removes every pending entry of that name, as SetTrigger may have added several.
void Animator::ResetTrigger(std::string_view name) { std::erase(m_triggers, std::string(name)); }

void Animator::OnEnable() { Trace::Record("animator", {{"op", "enabled"}, {"object", gameObject()->path()}, {"name", "true"}}); }

void Animator::OnDisable() {
  Trace::Record("animator", {{"op", "enabled"}, {"object", gameObject()->path()}, {"name", "false"}});
}

}  // namespace pc
