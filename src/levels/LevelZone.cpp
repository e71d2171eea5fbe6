#include "levels/LevelZone.h"

#include "levels/M_PlayerController.h"
#include "platform/engine/GameObject.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"

namespace pc {

void LevelZone::OnTriggerEnter(Collider& other) {
  M_PlayerController* car = M_PlayerController::max.get();
  Rigidbody* body = other.attachedRigidbody();
  if (!car || !body || body->gameObject() != car->gameObject()) return;
  if (kind == Kind::Finish) {
    car->LevelFinish();
  } else {
    car->LevelFail();
  }
}

}  // namespace pc
