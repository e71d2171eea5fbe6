#pragma once
// The game's rules on the player car, on top of the vehicle controller: what
// the zones it enters do (end plot, ramp edge, launch object, water), the
// rock-hit effect, and the launch push that drives the car forward in every
// physics step after the launch object until a stop zone ends it.

#include "platform/engine/Behaviour.h"
#include "platform/engine/Object.h"
#include "platform/engine/ParticleSystem.h"
#include "platform/physics/Rigidbody.h"

namespace pc {

class M_PlayerController : public Behaviour {
 public:
  const char* typeName() const override { return "M_PlayerController"; }

  static inline Ref<M_PlayerController> max;

  Ref<Rigidbody> myrig;
  int flyboost = 100;  // launch acceleration, m/s2
  Ref<ParticleSystem> flame1;
  float tpsHeight = 5;
  float tpsDistance = 15;
  bool isStartPointTouched = false;

  void boostImagefiller();
  // Bound by the ramp levels to their finish and fail zones.
  void LevelFinish();
  void LevelFail();
  void enableStarInGame();

  void Awake() override;
  void Start() override;
  void FixedUpdate() override;
  void Update() override;
  void OnTriggerEnter(Collider& other) override;
  void OnCollisionEnter(Collision& collision) override;

 private:
  void Launch();
};

}  // namespace pc
