// The ramp levels in the command: each launch starts with the replay
// statics cleared, and `--replays URL` names the folder the traffic
// recordings are fetched from.

#include "app/Cli.h"
#include "app/GameHost.h"
#include "levels/AiCars_Manager_kx.h"

namespace pc {

namespace {

void Install(GameHost& host) {
  AiCars_Manager_kx::ResetForLaunch();
  AiCars_Manager_kx::mee = nullptr;
  if (auto folder = host.Setting("replays")) {
    AiCars_Manager_kx::xmlServerLink = *folder;
    if (!folder->empty() && folder->back() != '/') AiCars_Manager_kx::xmlServerLink += '/';
  }
}

}  // namespace

void RegisterLevelsPlugin() {
  CommandRegistry::AddOption("replays", "URL", "the folder the traffic recordings are fetched from");
  GameHost::AddInstaller("levels", Install);
}

}  // namespace pc
