#pragma once
// The game's scenes in build order: 0 boot, 1 "MainMenu", then "Zantorel",
// "Zantorel_carJump", "PushController".

#include <vector>

#include "platform/engine/SceneManager.h"

namespace pc {

std::vector<SceneDef> GameBuildList();

}  // namespace pc
