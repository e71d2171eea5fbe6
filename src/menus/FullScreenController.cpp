/*
 * A stored preference marks the switch as done; it is written only once full screen is back, so a
 * run that ends within that second repeats the switch next time.
 */
#include "menus/FullScreenController.h"

#include "foundation/PrefKeys.h"
#include "platform/engine/Application.h"

namespace pc {

void FullScreenController::Awake() {
  if (PrefKeys::EnableFullScreen.Get() != 0) return;
  Application::setFullScreen(false);
  Invoke("ShowFullScreen", 1, [this] { ShowFullScreen(); });
}

void FullScreenController::ShowFullScreen() {
  Application::setFullScreen(true);
  PrefKeys::EnableFullScreen.Set(1);
}

}  // namespace pc
