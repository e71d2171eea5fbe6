/*
 * Raises the drag of the player car's body when the car's own object enters this trigger; other
 * objects are ignored.
 */
#include "levels/GroundPlaneDetection.h"

#include "levels/M_PlayerController.h"
#include "platform/engine/GameObject.h"
#include "platform/physics/Collider.h"

namespace pc {

void GroundPlaneDetection::OnTriggerEnter(Collider& other) {
  M_PlayerController* car = M_PlayerController::max.get();
  if (!car || other.gameObject() != car->gameObject()) return;
  if (car->myrig) car->myrig->drag = 3;
}

}  // namespace pc
