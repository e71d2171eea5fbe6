/*
 * Pairs scene names with their builder functions; an entry's position in the list is its build
 * index.
 */
#include "scenes/BuildList.h"

#include "scenes/Scenes.h"

namespace pc {

std::vector<SceneDef> GameBuildList() {
  return {
      {"Boot", BuildBootScene},
      {"MainMenu", BuildMainMenuScene},
      {"Zantorel", BuildZantorelScene},
      {"Zantorel_carJump", BuildZantorelCarJumpScene},
      {"PushController", BuildPushControllerScene},
  };
}

}  // namespace pc
