/*
 * Publishes the most recently enabled instance through a static reference.
 */
#include "menus/MainMenuAnims.h"

namespace pc {

void MainMenuAnims::OnEnable() { _instance = this; }

}  // namespace pc
