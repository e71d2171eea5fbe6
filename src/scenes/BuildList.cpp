#include "scenes/BuildList.h"

namespace pc {

std::vector<SceneDef> GameBuildList() {
  return {
      {"Boot", [] {}},
      {"MainMenu", [] {}},
      {"Zantorel", [] {}},
      {"Zantorel_carJump", [] {}},
      {"PushController", [] {}},
  };
}

}  // namespace pc
