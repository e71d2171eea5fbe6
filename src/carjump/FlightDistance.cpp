/*
 * Each frame after the launch, turns the ground distance from the ramp's startObject to the car
 * into whole metres on the jump's label, until a stop zone's distance or a result page takes the
 * label over.
 */
#include "carjump/FlightDistance.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "carjump/CarJump_GameManager.h"
#include "levels/GameOverController.h"
#include "levels/LevelWiseRamp.h"
#include "levels/M_PlayerController.h"
#include "platform/engine/GameObject.h"

namespace pc {
namespace {

bool Shown(const Ref<GameObject>& page) { return page && page->activeInHierarchy(); }

}  // namespace

void FlightDistance::Update() {
  CarJump_GameManager* jump = CarJump_GameManager::mee.get();
  M_PlayerController* car = M_PlayerController::max.get();
  LevelWiseRamp* ramp = LevelWiseRamp::mee.get();
  if (!jump || !car || !ramp || !ramp->startObject || !jump->distanceText) return;
  // Latched, so the count goes on even if isStartPointTouched is cleared later.
  if (car->isStartPointTouched) m_launched = true;
  if (!m_launched || jump->distance > 0) return;
  const Vector3 from = ramp->startObject->transform().position(), at = car->transform().position();
  // Height is left out: 3 m along x and 4 m along z read 5m at any altitude. m_shown starts at -1,
  // so even 0m gets written.
  const float ahead = std::hypot(at.x - from.x, at.z - from.z);
  // It counts up as the car goes; a bounce back off a zone's edge does not take metres away.
  const int metres = std::max(m_shown, static_cast<int>(std::floor(ahead)));
  if (metres == m_shown) return;
  if (GameOverController* over = jump->gameOver.get(); over && (Shown(over->LevelCompletedPage) || Shown(over->LevelFailPage))) {
    return;
  }
  m_shown = metres;
  jump->distanceText->text = std::to_string(metres) + "m";
}

}  // namespace pc
