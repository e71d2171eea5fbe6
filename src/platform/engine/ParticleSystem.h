#pragma once
// Particle effects and animator state. Nothing is drawn headless: what they
// do is recorded in the trace (kind "particles": op play/stop, object; kind
// "animator": op trigger/enabled, object, name), so a run shows its effects.
// An effect's look (how many particles, how fast, where to) is data for the
// window's view, which draws the particles from the time since Play.

#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/Behaviour.h"
#include "platform/engine/Math.h"

namespace pc {

// Where particles leave their object for: every way, the upper half, a cone
// about the object's forward, or streaks rushing past the camera (speed lines).
enum class ParticleShape { Sphere, Hemisphere, Cone, Streaks };

class ParticleSystem final : public Behaviour {
 public:
  const char* typeName() const override { return "ParticleSystem"; }
  bool playOnAwake = true;
  float duration = 1;  // seconds of game time, unless looping
  bool loop = false;

  // The look.
  ParticleShape shape = ParticleShape::Sphere;
  int burstCount = 24;        // particles at Play
  float rateOverTime = 0;     // particles a second while it plays
  float startSpeed = 5;       // metres a second
  float startSize = 0.3f;     // metres
  float startLifetime = 0.8f; // seconds
  float gravityModifier = 0;  // times the world's gravity
  float coneAngle = 15;       // degrees, for the cone
  Color startColor{1, 0.85f, 0.3f, 1};
  Color endColor{1, 0.4f, 0.1f, 0};  // at the end of a particle's life

  double startedAt() const { return m_startedAt; }
  // Played and not stopped since (nor switched off).
  bool started() const { return m_playing; }

  void Play();
  void Stop();
  bool isPlaying() const;
  int plays() const { return m_plays; }

  void OnEnable() override;
  void OnDisable() override;

 private:
  double m_endsAt = 0;
  double m_startedAt = 0;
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
