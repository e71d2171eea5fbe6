/*
 * Passes the player car's entry into the zone on to the car as a finish or a fail, through a call
 * delayed by zero seconds.
 */
#include "levels/LevelZone.h"

#include "levels/M_PlayerController.h"
#include "platform/engine/GameObject.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"
#include "services/Firebase_Manager_kx.h"

namespace pc {

void LevelZone::OnTriggerEnter(Collider& other) {
  M_PlayerController* car = M_PlayerController::max.get();
  Rigidbody* body = other.attachedRigidbody();
  // The test goes through the attached body, so any collider of the car counts and other bodies
  // are ignored.
  if (!car || !body || body->gameObject() != car->gameObject()) return;
  // After this step's contacts: the car's own rules for this zone (water) run first.
  Ref<M_PlayerController> entered = car;
  const Kind k = kind;
  Invoke("EndRun", 0, [entered, k] {
    M_PlayerController* c = entered.get();
    if (!c) return;
    if (k == Kind::Finish) {
      c->LevelFinish();
    } else {
      if (k == Kind::Fall) Firebase_Manager_kx::currentReason = failCoz::slipped;
      c->LevelFail();
    }
  });
}

}  // namespace pc
