#pragma once
// Particle effects and animator state. Nothing is drawn headless: what they
// do is recorded in the trace (kind "particles": op play/stop, object; kind
// "animator": op trigger/enabled, object, name), so a run shows its effects.

#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/Behaviour.h"

namespace pc {

class ParticleSystem final : public Behaviour {
 public:
  const char* typeName() const override { return "ParticleSystem"; }
  bool playOnAwake = true;
  float duration = 1;  // seconds of game time, unless looping
  bool loop = false;

  void Play();
  void Stop();
  bool isPlaying() const;
  int plays() const { return m_plays; }

  void OnEnable() override;
  void OnDisable() override;

 private:
  double m_endsAt = 0;
  bool m_playing = false;
  int m_plays = 0;
};

class Animator final : public Behaviour {
 public:
  const char* typeName() const override { return "Animator"; }
  void SetTrigger(std::string_view name);
  void ResetTrigger(std::string_view name);
  // Triggers set and not yet consumed, oldest first.
  const std::vector<std::string>& pendingTriggers() const { return m_triggers; }
  void OnEnable() override;
  void OnDisable() override;

 private:
  std::vector<std::string> m_triggers;
};

}  // namespace pc
