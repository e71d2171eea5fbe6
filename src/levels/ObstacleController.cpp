/*
 * Moves one obstacle a step each frame while PlayerCarAlive is true, by a switch on its type. The
 * two height motions share Bounce, and only the spinning bar scales with frame time.
 */
#include "levels/ObstacleController.h"

#include "levels/M_GameManager.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Time.h"

namespace pc {

void ObstacleController::Bounce(float up, float top, float down) {
  if (!isVerticalRammerReached) {
    // With 0.3, 2 and 0.05 the seventh frame rises to 2.1 and drops to 2.05 at once, so top can be
    // overshot.
    if (yPosition < top) yPosition += up;
    if (yPosition >= top) isVerticalRammerReached = true;
  }
  if (isVerticalRammerReached) {
    if (yPosition > 0) yPosition -= down;
    if (yPosition <= 0) isVerticalRammerReached = false;
  }
  transform().setLocalPosition({0, yPosition, 0});
}

void ObstacleController::Update() {
  if (!M_GameManager::PlayerCarAlive) return;
  switch (_obstacleType) {
    case obstacleType::hang:
      if (!isHangReached) {
        // The frame that reaches 70 already steps back, so the angles set run from -70 to 69.
        if (zRotation < 70) ++zRotation;
        if (zRotation >= 70) isHangReached = true;
      }
      if (isHangReached) {
        if (zRotation > -70) --zRotation;
        if (zRotation <= -70) isHangReached = false;
      }
      transform().setRotation(Quaternion::Euler({0, 0, static_cast<float>(zRotation)}));
      break;
    case obstacleType::vertical:
      Bounce(0.001f, 0.1f, 0.001f);
      break;
    case obstacleType::rotateObject:
      transform().setLocalRotation(transform().localRotation() * m_turn({0, rotateSpeed * Time::deltaTime(), 0}));
      break;
    case obstacleType::SpringPlatform:
      Bounce(0.3f, 2, 0.05f);
      break;
  }
}

}  // namespace pc
