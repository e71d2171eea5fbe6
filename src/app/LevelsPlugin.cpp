// The ramp levels in the command: each launch starts with the replay
// statics cleared, `--replays URL` names the folder the traffic recordings
// are fetched from, and the scenario verb `replays` makes a local server
// answer them as asked.

#include <memory>
#include <string>

#include "app/Cli.h"
#include "app/GameHost.h"
#include "app/ReplayServer.h"
#include "app/ScenarioCommands.h"
#include "levels/AiCars_Manager_kx.h"
#include "platform/net/ContentServer.h"

namespace pc {

namespace {

// The scenario's server, kept over relaunches (the address is set again at each).
std::unique_ptr<ReplayServer> g_scenarioServer;

void Install(GameHost& host) {
  AiCars_Manager_kx::ResetForLaunch();
  AiCars_Manager_kx::mee = nullptr;
  if (auto folder = host.Setting("replays")) {
    AiCars_Manager_kx::xmlServerLink = *folder;
    if (!folder->empty() && folder->back() != '/') AiCars_Manager_kx::xmlServerLink += '/';
  } else if (std::string local = ContentAddress::Url("replays/"); !local.empty()) {
    // The content server of this launch holds the recordings.
    AiCars_Manager_kx::xmlServerLink = local;
  }
  if (g_scenarioServer) AiCars_Manager_kx::xmlServerLink = g_scenarioServer->BaseUrl();
}

void RegisterVerbs() {
  ScenarioCommands::Register(
      "replays",
      {"replays serve|missing|broken|mismatch",
       [](const std::vector<std::string>& a) -> std::string {
         ReplayServer::Mode m;
         if (a.size() != 1 || !ReplayServer::ParseMode(a[0], m)) return "expects serve, missing, broken or mismatch";
         return {};
       },
       [](ScenarioContext& ctx, const std::vector<std::string>& a) {
         ReplayServer::Mode mode = ReplayServer::Mode::Serve;
         ReplayServer::ParseMode(a[0], mode);
         if (!g_scenarioServer) {
           auto server = std::make_unique<ReplayServer>();
           if (!server->Start(ctx.host().options().contentDir / "replays")) {
             return StepResult::Fail("a local server for the recordings", "no port could be bound");
           }
           g_scenarioServer = std::move(server);
         }
         g_scenarioServer->SetMode(mode);
         AiCars_Manager_kx::xmlServerLink = g_scenarioServer->BaseUrl();
         return StepResult::Pass();
       }});
}

}  // namespace

void RegisterLevelsPlugin() {
  CommandRegistry::AddOption("replays", "URL",
                             "the folder the traffic recordings are fetched from (default: replays/ of the content server)");
  GameHost::AddInstaller("levels", Install);
  RegisterVerbs();
}

}  // namespace pc
