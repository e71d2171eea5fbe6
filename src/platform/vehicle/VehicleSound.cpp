/*
 * Turns the car's motion into sound. Each late update sets engine pitch and volume from speed and
 * gas, starts or stops the skid source by wheel slide, and times flights for the landing sound.
 * FixedUpdate stores the body's velocity, which OnCollisionEnter compares with the velocity after
 * a hit. An empty source is skipped.
 */
#include "platform/vehicle/VehicleSound.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/GameObject.h"
#include "platform/engine/Time.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/vehicle/VehicleController.h"

namespace pc {

float VehicleSound::EnginePitch(float speed, float topSpeed, float gas) const {
  const float revs = std::clamp(std::abs(speed) / std::max(topSpeed, 1.0f), 0.0f, 1.0f);
  return idlePitch + (topPitch - idlePitch) * revs + 0.12f * std::clamp(gas, 0.0f, 1.0f);
}

void VehicleSound::LateUpdate() {
  if (!m_car) m_car = GetComponent<VehicleController>();
  VehicleController* car = m_car.get();
  if (!car) return;
  // A disabled controller drives with no gas whatever gasInput still holds, so the engine must not
  // sound pressed.
  const float gas = car->enabled() ? std::clamp(car->gasInput, 0.0f, 1.0f) : 0.0f;
  if (AudioSource* e = engine.get()) {
    const float speed = car->speed();
    e->pitch = EnginePitch(speed, car->setup.maxSpeed, gas);
    // Runs from 0.35 at rest without gas to 1.0 at full gas and top speed.
    e->volume = 0.35f + 0.45f * gas + 0.2f * std::min(1.0f, std::abs(speed) / std::max(car->setup.maxSpeed, 1.0f));
    if (!e->isPlaying()) e->Play();
  }
  if (AudioSource* s = skid.get()) {
    const float slide = car->wheelSoundVolume();
    if (slide > quietSlide) {
      s->volume = std::min(1.0f, slide);
      if (!s->isPlaying()) s->Play();
    } else if (s->isPlaying()) {
      s->Stop();
    }
  }
  bool grounded = false;
  for (int i = 0; i < VehicleController::kWheels; ++i) grounded = grounded || car->WheelGrounded(i);
  if (!grounded) {
    // One wheel down ends a flight; until then the time adds up across frames.
    m_flight += Time::deltaTime();
    return;
  }
  if (m_flight >= flightForLanding) {
    if (AudioSource* l = landing.get()) l->Play();
  }
  // Cleared on every grounded frame, so short hops never add up to a landing.
  m_flight = 0;
}

void VehicleSound::FixedUpdate() {
  if (!m_body) m_body = GetComponent<Rigidbody>();
  if (Rigidbody* body = m_body.get()) m_velocity = body->velocity();
}

void VehicleSound::OnCollisionEnter(Collision&) {
  AudioSource* s = impact.get();
  auto* body = GetComponent<Rigidbody>();
  if (!s || !body) return;
  // The contact has been resolved by now: how hard it was is what it took off the car's speed.
  const float taken = (body->velocity() - m_velocity).magnitude();
  if (taken < quietImpact) return;
  s->volume = std::clamp(taken / loudImpact, 0.2f, 1.0f);
  s->Play();
}

}  // namespace pc
