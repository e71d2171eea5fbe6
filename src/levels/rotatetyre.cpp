/*
 * OnEnable sets the flag by the active scene's name and nothing here clears it; Update turns the
 * wheel while it is set.
 */
#include "levels/rotatetyre.h"

#include "platform/engine/SceneManager.h"
#include "platform/engine/Transform.h"

namespace pc {

void rotatetyre::OnEnable() {
  if (SceneManager::GetActiveScene().name == "Zantorel") needtorotate = true;
}

void rotatetyre::Update() {
  if (needtorotate) transform().Rotate({weelspeed, 0, 0});
}

}  // namespace pc
