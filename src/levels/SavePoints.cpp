/*
 * Counts each contact in the game manager, then finds this zone's index in the mission's list and
 * stores it as the current save point, with a particle burst parented to the car.
 */
#include "levels/SavePoints.h"

#include "levels/M_GameManager.h"
#include "levels/M_PlayerController.h"
#include "levels/MissionController.h"
#include "platform/engine/GameObject.h"

namespace pc {

void SavePoints::OnTriggerEnter(Collider&) {
  M_GameManager* gm = M_GameManager::max.get();
  if (!gm) return;
  // Counted before the lookup, so a zone that is not in the list still adds one.
  ++gm->savepointNum;
  MissionController* mc = MissionController::max.get();
  if (!mc) return;
  for (size_t i = 0; i < mc->savePoints.size(); ++i) {
    if (mc->savePoints[i] != gameObject()) continue;
    gm->currentSavePoint = static_cast<int>(i);
    M_PlayerController* car = M_PlayerController::max.get();
    if (car && gm->burstParticles.valid()) {
      GameObject* burst = Instantiate(gm->burstParticles, car->transform().position(), Quaternion::identity());
      burst->transform().SetParent(&car->transform());
    }
    return;
  }
}

}  // namespace pc
