#pragma once
// What the driver hears of a car: the engine's loop, higher in pitch the
// faster the car goes (and a little with the gas) and louder under gas; the
// tyres' squeal, as loud as the wheels slide; a thump when the car comes down
// on its wheels after a flight; a crash when it hits something hard. The
// sources are the car's own, given by whoever builds it; a source switched
// off (the car-jump scene keeps the engine quiet) stays silent.

#include "platform/engine/Audio.h"
#include "platform/engine/Behaviour.h"
#include "platform/engine/Object.h"
#include "platform/physics/Rigidbody.h"
#include "platform/vehicle/VehicleController.h"

namespace pc {

class VehicleSound final : public Behaviour {
 public:
  const char* typeName() const override { return "VehicleSound"; }

  Ref<AudioSource> engine, skid, landing, impact;
  float idlePitch = 0.55f;  // at rest
  float topPitch = 1.9f;    // at the car's top speed
  // The slide below which the tyres are quiet, and the air time before a landing thumps (s).
  float quietSlide = 0.05f;
  float flightForLanding = 0.35f;
  // The speed a hit takes off the car from which it sounds, and at which it is loudest (m/s).
  float quietImpact = 3;
  float loudImpact = 18;

  // The engine's pitch at `speed` (m/s, either way) of a car whose top speed is `topSpeed`, with `gas` 0..1.
  float EnginePitch(float speed, float topSpeed, float gas) const;

  void FixedUpdate() override;
  void LateUpdate() override;
  void OnCollisionEnter(Collision& collision) override;

 private:
  float m_flight = 0;
  // Looked up once rather than among the object's components every frame; a destroyed one is looked up again.
  Ref<VehicleController> m_car;
  Ref<Rigidbody> m_body;
  Vector3 m_velocity;  // before this step's contacts
};

}  // namespace pc
