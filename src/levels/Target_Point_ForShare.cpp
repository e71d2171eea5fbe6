/*
 * Animates a marker while it is on screen and switches the boost button's image on for a limited
 * time. The visibility callbacks set playerWatchingMe, which lets Update skip all work off screen.
 * A click on the video button shows the image, starts the timer that hides it, and adds to the
 * shared count of watched videos.
 */
#include "levels/Target_Point_ForShare.h"

#include "levels/M_GameManager.h"
#include "levels/SavePointEffect.h"
#include "platform/engine/Log.h"
#include "platform/engine/Time.h"
#include "platform/vehicle/ChaseCamera.h"
#include "services/Firebase_Manager_kx.h"

namespace pc {

namespace {
void SetBoostImage(bool on) {
  M_GameManager* gm = M_GameManager::max.get();
  GameObject* boost = gm ? gm->boostButton.get() : nullptr;
  if (Image* image = boost ? boost->GetComponent<Image>() : nullptr) image->setEnabled(on);
}
}  // namespace

void Target_Point_ForShare::Update() {
  if (!playerWatchingMe) return;
  // At time 10 and speed 0.6 the offset is (6, -6).
  if (Renderer* r = m_renderer.get()) r->textureOffset = SavePointEffect::OffsetAt(Time::time(), scrollSpeed);
  GameObject* buttons = ButtonsContainer.get();
  ChaseCamera* camera = ChaseCamera::instance();
  if (!buttons || !camera) return;
  Transform& t = buttons->transform();
  t.LookAt(camera->transform().position());
  Vector3 e = t.eulerAngles();
  // Drops the tilt, so the buttons turn towards the camera but stay upright.
  e.x = 0;
  t.setEulerAngles(e);
}

void Target_Point_ForShare::ClickedWatchVideo() {
  SetBoostImage(true);
  Invoke("DisableBoost", kBoostSeconds, &Target_Point_ForShare::DisableBoost);
  ++Firebase_Manager_kx::countWatchedVideo;
}

void Target_Point_ForShare::DisableBoost() { SetBoostImage(false); }

void Target_Point_ForShare::ClickedShare() { Debug::Log("Target_Point_ForShare: share clicked"); }

}  // namespace pc
