#include "levels/carStoppingTriggers_kx.h"

#include <cmath>

#include "carjump/CarJump_GameManager.h"
#include "levels/GameOverController.h"
#include "levels/LevelWiseRamp.h"
#include "levels/M_PlayerController.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/engine/Time.h"
#include "platform/physics/Collider.h"

namespace pc {

void carStoppingTriggers_kx::OnTriggerEnter(Collider& other) {
  if (M_PlayerController* car = M_PlayerController::max.get()) car->isStartPointTouched = false;
  if (!other.gameObject()->CompareTag("Player")) return;
  // Only another zone's result is replaced: a car resting on this zone's edge enters it over and
  // over, and must not put its own result off for ever.
  if (carStoppingTriggers_kx* pending = currentTrigger.get(); pending && pending != this) {
    pending->CancelInvoke("showResult");
  }
  currentTrigger = this;
  Invoke("delayTimeScale", 3, &carStoppingTriggers_kx::delayTimeScale);
  Invoke("showResult", 5, &carStoppingTriggers_kx::showResult);
}

void carStoppingTriggers_kx::delayTimeScale() { Time::setTimeScale(1); }

void carStoppingTriggers_kx::showResult() {
  CarJump_GameManager* jump = CarJump_GameManager::mee.get();
  if (!jump) {
    Debug::Log("showResult: no car-jump manager in this scene; no result");
    return;
  }
  LevelWiseRamp* ramp = LevelWiseRamp::mee.get();
  if (ramp && ramp->startObject) {
    // The zones are the distance marks: the car's own position does not count.
    jump->distance = Vector3::Distance(ramp->startObject->transform().position(), transform().position());
  } else {
    Debug::Log("showResult: no ramp launch object; the distance stays " + std::to_string(jump->distance));
  }
  if (jump->distanceText) jump->distanceText->text = std::to_string(static_cast<int>(std::lround(jump->distance))) + "m";
  if (jump->finishTower) {
    jump->finishTower->SetActive(true);
    if (M_PlayerController* car = M_PlayerController::max.get()) {
      jump->finishTower->transform().setPosition(car->transform().position() + Vector3{1, 0, 1.5f});
    }
  }
  Invoke("delayCallGameOver", 3, &carStoppingTriggers_kx::delayCallGameOver);
}

void carStoppingTriggers_kx::delayCallGameOver() {
  CarJump_GameManager* jump = CarJump_GameManager::mee.get();
  if (jump && jump->gameOver) jump->gameOver->LevelCompleted();
}

}  // namespace pc
