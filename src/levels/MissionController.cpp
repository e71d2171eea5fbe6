/*
 * Breaks the level's glass target and clears its pieces away: breakGlassTarget frees them, then
 * Update looks once a second until none is left above the limit.
 */
#include "levels/MissionController.h"

#include "foundation/SoundManager.h"
#include "platform/engine/Time.h"
#include "platform/physics/Rigidbody.h"

namespace pc {

void MissionController::breakGlassTarget() {
  GameObject* holder = targetBreak.get();
  if (!holder) return;
  // A second hit while pieces are falling neither repeats the sound nor puts off the next check.
  if (!m_piecesFalling) {
    if (SoundManager* s = SoundManager::_instance.get()) s->play("GlassBreak");
  }
  for (Transform* piece : holder->transform().children()) {
    if (auto* body = piece->gameObject()->GetComponent<Rigidbody>()) body->setIsKinematic(false);
  }
  if (!m_piecesFalling) m_nextFallenCheck = Time::time() + 1;
  m_piecesFalling = true;
}

void MissionController::Update() {
  if (!m_piecesFalling || Time::time() < m_nextFallenCheck) return;
  m_nextFallenCheck = Time::time() + 1;
  dropFallenPieces();
}

void MissionController::dropFallenPieces() {
  GameObject* holder = targetBreak.get();
  bool falling = false;
  if (holder) {
    for (Transform* piece : holder->transform().children()) {
      GameObject* go = piece->gameObject();
      if (!go->activeSelf()) continue;
      if (piece->position().y < belowWorld) {
        go->SetActive(false);
      } else {
        // A piece at rest above belowWorld counts as falling too, so the checks go on as long as
        // one remains.
        falling = true;
      }
    }
  }
  m_piecesFalling = falling;
}

}  // namespace pc
