#include "levels/MissionController.h"

#include "platform/physics/Rigidbody.h"

namespace pc {

void MissionController::breakGlassTarget() {
  GameObject* holder = targetBreak.get();
  if (!holder) return;
  for (Transform* piece : holder->transform().children()) {
    if (auto* body = piece->gameObject()->GetComponent<Rigidbody>()) body->setIsKinematic(false);
  }
}

}  // namespace pc
