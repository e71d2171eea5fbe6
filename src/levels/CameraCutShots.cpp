/*
 * Plays two camera shots as a chain of timed steps: each step does its part and books the next
 * with Invoke, from positionone through position2 and endOfCameraAnim to disableStartCamera. The
 * tweens only shift the camera along x, while LateUpdate turns it towards the target each frame.
 */
#include "levels/CameraCutShots.h"

#include "foundation/SoundManager.h"
#include "levels/M_PlayerController.h"
#include "platform/engine/Audio.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/tween/Tween.h"
#include "platform/vehicle/ChaseCamera.h"

namespace pc {

void CameraCutShots::Start() {
  if (M_PlayerController* car = M_PlayerController::max.get()) target = &car->transform();
  // The chase camera is put away for the length of the shots; disableStartCamera brings it back.
  if (ChaseCamera* chase = ChaseCamera::instance()) chase->gameObject()->SetActive(false);
  positionone();
}

void CameraCutShots::positionone() {
  if (!startCam || !point_1) {
    Debug::Log("CameraCutShots: no shot camera or first placement");
    return;
  }
  Transform& cam = startCam->transform();
  cam.setPosition(point_1->position());
  cam.setRotation(point_1->rotation());
  if (!point_2) return;
  // The drift is relative to the placement: from x = 100 the camera reaches 90 after the duration.
  Tween::MoveTo(startCam->gameObject()).x(cam.position().x - 10).time(duration).ease(Ease::linear).Start();
  if (gameObject()->activeInHierarchy()) Invoke("position2", duration, &CameraCutShots::position2);
}

void CameraCutShots::position2() {
  Transform& cam = startCam->transform();
  cam.setPosition(point_2->position());
  cam.setRotation(point_2->rotation());
  Tween::MoveTo(startCam->gameObject()).x(cam.position().x + 40).time(duration).ease(Ease::linear).Start();
  if (gameObject()->activeInHierarchy()) Invoke("endOfCameraAnim", 1, &CameraCutShots::endOfCameraAnim);
}

void CameraCutShots::endOfCameraAnim() {
  if (SoundManager* s = SoundManager::_instance.get()) {
    s->Stop("dhoom");
    s->play("car");
    if (auto* source = s->GetComponent<AudioSource>()) source->spatialBlend = 1;
  }
  Invoke("disableStartCamera", 2, &CameraCutShots::disableStartCamera);
}

void CameraCutShots::disableStartCamera() {
  if (ChaseCamera* chase = ChaseCamera::instance()) chase->gameObject()->SetActive(true);
  if (startCam) startCam->gameObject()->SetActive(false);
}

void CameraCutShots::LateUpdate() {
  if (startCam && target) startCam->transform().LookAt(target->position());
}

void CameraCutShots::OnDisable() {
  // Drops whichever step is still booked, so a hidden object does not carry the chain on.
  CancelInvoke();
  StopAllRoutines();
}

}  // namespace pc
