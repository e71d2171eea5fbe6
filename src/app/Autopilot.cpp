/*
 * Plays a car-jump level one frame at a time: Update taps the start button while it shows, then
 * holds gas and steers towards the ramp's line until the start point is touched. Held controls
 * last from frame to frame, so m_holding remembers that some were pressed and Release lets go of
 * them once.
 */
#include "app/Autopilot.h"

#include <cmath>

#include "carjump/CarJump_GameManager.h"
#include "levels/GameOverController.h"
#include "levels/M_PlayerController.h"
#include "platform/engine/Application.h"
#include "platform/engine/Log.h"
#include "platform/ui/Widgets.h"
#include "platform/vehicle/VehicleController.h"

namespace pc {

void Autopilot::SceneUnloading() {
  Release();
  m_resultAt = -1;
}

void Autopilot::Release() {
  if (!m_holding) return;
  InputState& in = Engine::current().input();
  for (Control c : {Control::Gas, Control::Left, Control::Right}) in.SetHeld(c, false);
  m_holding = false;
}

void Autopilot::Update() {
  if (!on) {
    Release();
    return;
  }
  CarJump_GameManager* jump = CarJump_GameManager::mee.get();
  if (!jump) return;
  Engine& e = Engine::current();
  if (GameObject* tap = jump->taptoPlayButton.get(); tap && tap->activeInHierarchy()) {
    Tap(*tap);
    return;
  }
  VehicleController* car = VehicleController::Player();
  M_PlayerController* rules = M_PlayerController::max.get();
  bool driving = car && car->enabled() && rules && !rules->isStartPointTouched && jump->GasButton &&
                 jump->GasButton->activeInHierarchy();
  if (driving) {
    // Aim at a point on the ramp's centre line ahead of the car.
    Transform& t = car->transform();
    float lineX = jump->rampLookAtObject ? jump->rampLookAtObject->position().x : 0.0f;
    Vector3 ahead = t.position() + t.forward() * 15.0f;
    // With the line at x = 2 and the aimed point at x = 2.5, the offset is 0.5 and Left is held;
    // from -0.3 to 0.3 neither side is.
    float offset = ahead.x - lineX;
    InputState& in = e.input();
    in.SetHeld(Control::Gas, true);
    in.SetHeld(Control::Left, offset > 0.3f);
    in.SetHeld(Control::Right, offset < -0.3f);
    m_holding = true;
  } else {
    Release();
  }
  GameOverController* result = jump->gameOver.get();
  if (quitAfterResult && result && result->LevelCompletedPage && result->LevelCompletedPage->activeInHierarchy()) {
    double now = e.time().unscaledTime;
    // A negative m_resultAt means no result page seen yet; stamped at 10.0, it quits from 12.0 on.
    if (m_resultAt < 0) m_resultAt = now;
    if (now - m_resultAt >= 2 && !Application::quitRequested()) Application::Quit();
  }
}

}  // namespace pc
