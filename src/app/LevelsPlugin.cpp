// The ramp levels in the command: each launch starts with the replay
// statics cleared, `--replays URL` names the folder the traffic recordings
// are fetched from, `--level N` chooses the level a `--start Zantorel` plays
// (as the level page does, downloads included), `--autopilot` drives it
// through the level's waypoints, the scenario verb `replays` makes a
// local server answer the recordings as asked, and `traffic ram` sends a
// traffic car into the player's car.

#include <charconv>
#include <memory>
#include <optional>
#include <string>

#include "app/Cli.h"
#include "app/GameHost.h"
#include "app/LevelAutopilot.h"
#include "app/ReplayServer.h"
#include "app/ScenarioCommands.h"
#include "foundation/GameEnum.h"
#include "levels/AiCars_Manager_kx.h"
#include "levels/M_PlayerController.h"
#include "menus/Level_selection_UI.h"
#include "platform/engine/Log.h"
#include "platform/engine/PrefsStore.h"
#include "platform/engine/SceneManager.h"
#include "platform/net/ContentServer.h"
#include "services/Firebase_Manager_kx.h"

namespace pc {

namespace {

// The scenario's server, kept over relaunches (the address is set again at each).
std::unique_ptr<ReplayServer> g_scenarioServer;

// The address of the recordings comes from the `replays` setting, or failing that from this
// launch's content server, and a running scenario server overrides both. The autopilot is handled
// before the level because a missing or bad level returns early.
void Install(GameHost& host) {
  AiCars_Manager_kx::ResetForLaunch();
  AiCars_Manager_kx::mee = nullptr;
  if (auto folder = host.Setting("replays")) {
    AiCars_Manager_kx::xmlServerLink = *folder;
    // The address is kept ending in a slash: 'maps/rec' is stored as 'maps/rec/'. An empty setting
    // stays empty, and testing for that first keeps back() off an empty string, where it is
    // undefined.
    if (!folder->empty() && folder->back() != '/') AiCars_Manager_kx::xmlServerLink += '/';
  } else if (std::string local = ContentAddress::Url("replays/"); !local.empty()) {
    // The content server of this launch holds the recordings.
    AiCars_Manager_kx::xmlServerLink = local;
  }
  // Placed last so that a relaunch inside a scenario keeps using the server the `replays` verb
  // started, whatever the settings say.
  if (g_scenarioServer) AiCars_Manager_kx::xmlServerLink = g_scenarioServer->BaseUrl();

  Engine& engine = host.engine();
  if (host.Setting("autopilot")) {
    auto& pilot = engine.System<LevelAutopilot>();
    pilot.on = true;
    pilot.quitAfterResult = true;
  }
  std::optional<std::string> text = host.Setting("level");
  if (!text) return;
  std::optional<int64_t> level = ParseInteger(*text);
  // Text that is no integer, 0 and 1001 all end here: the error is logged and the launch goes on
  // with no level chosen at the menu.
  if (!level || *level < 1 || *level > 1000) {
    Debug::LogError("--level " + *text + " is not a level number from 1 to 1000; it is ignored");
    return;
  }
  // Shared by pointer because the listener runs after Install has returned, and because values
  // captured by copy are const inside a lambda that is not mutable.
  auto chosen = std::make_shared<bool>(false);
  const int number = static_cast<int>(*level);
  // Chosen at the menu; --start loads the scene.
  const int listener = engine.AddSceneLoaded([chosen, number](const SceneInfo& scene, LoadSceneMode) {
    // Acts on the first load of the menu. A later return to it must leave alone whatever level has
    // been chosen since.
    if (*chosen || scene.name != "MainMenu") return;
    *chosen = true;
    Level_selection_UI::SelectedLevelTemp = number;
    PrefsStore::SetInt(GameEnum::SelectedLevel, number);
    Firebase_Manager_kx::LoadAICARS_Data_ForThisLevels();
  });
  // The handler holds the engine by reference, so it has to run while that engine still exists.
  host.AtShutdown([listener, &engine] { engine.RemoveSceneLoaded(listener); });
}

// Chooses level N as the level page does: stored, its recordings asked for, the scene loaded.
void ChooseLevel(int number) {
  // The number goes into both the static and the stored setting before the scene is requested, so
  // the two agree by the time the level starts.
  Level_selection_UI::SelectedLevelTemp = number;
  PrefsStore::SetInt(GameEnum::SelectedLevel, number);
  SceneManager::LoadSceneAsync("Zantorel");
  Firebase_Manager_kx::LoadAICARS_Data_ForThisLevels();
}

// "x,y,z" with "." as the decimal point whatever the locale, as the recordings are written.
std::string Triple(Vector3 v) {
  std::string out;
  for (int i = 0; i < 3; ++i) {
    char buffer[32];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, v[i], std::chars_format::fixed, 3);
    out.append(buffer, ec == std::errc() ? end : buffer);
    if (i < 2) out += ',';
  }
  return out;
}

// A recording of a car coming along the way the player's car faces, from 30 m behind it through
// where it stands to 30 m past, at 12 m/s (a recorded frame per frame at 60 frames a second).
std::string RamRecording(const Transform& player) {
  const Vector3 at = player.position(), ahead = player.forward();
  const std::string turn = Triple(player.eulerAngles());
  std::string poses, turns;
  for (int i = 0; i <= 300; ++i) {
    poses += "<p>" + Triple(at + ahead * (-30.0f + 0.2f * static_cast<float>(i))) + "</p>";
    turns += "<r>" + turn + "</r>";
  }
  return "<allparent><AllPOS>" + poses + "</AllPOS><AllROT>" + turns + "</AllROT></allparent>";
}

void RegisterVerbs() {
  ScenarioCommands::Register(
      "level", {"level N",
                [](const std::vector<std::string>& a) -> std::string {
                  auto n = a.size() == 1 ? ParseInteger(a[0]) : std::nullopt;
                  return n && *n >= 1 && *n <= 1000 ? "" : "takes a level number from 1 to 1000";
                },
                [](ScenarioContext& ctx, const std::vector<std::string>& a) {
                  ChooseLevel(static_cast<int>(*ParseInteger(a[0])));
                  ctx.Frames(3);
                  return StepResult::Pass();
                }});
  ScenarioCommands::Register(
      "waypoints", {"waypoints on|off [LANE]",
                    [](const std::vector<std::string>& a) -> std::string {
                      if (a.empty() || a.size() > 2 || (a[0] != "on" && a[0] != "off")) return "is on or off, then a lane in metres";
                      if (a.size() == 2 && !ParseNumber(a[1])) return "'" + a[1] + "' is not a number of metres";
                      return {};
                    },
                    [](ScenarioContext& ctx, const std::vector<std::string>& a) {
                      auto& pilot = ctx.engine().System<LevelAutopilot>();
                      pilot.on = a[0] == "on";
                      pilot.laneOffset = a.size() == 2 ? static_cast<float>(*ParseNumber(a[1])) : 0.0f;
                      return StepResult::Pass();
                    }});
  ScenarioCommands::RegisterExpectation(
      "outcome", {"outcome == complete|failed [CAUSE]",
                  [](const std::vector<std::string>& a) -> std::string {
                    if (a.size() < 2 || a.size() > 3 || a[0] != "==") return "expects == RESULT [CAUSE]";
                    return {};
                  },
                  [](ScenarioContext& ctx, const std::vector<std::string>& a) {
                    const auto& events = ctx.events();
                    for (auto it = events.rbegin(); it != events.rend(); ++it) {
                      if (it->kind != "outcome") continue;
                      const std::string seen = it->FieldText("result") + " " + it->FieldText("cause");
                      const bool ok = it->FieldText("result") == a[1] && (a.size() < 3 || it->FieldText("cause") == a[2]);
                      if (ok) return StepResult::Pass();
                      return StepResult::Fail("outcome " + a[1] + (a.size() == 3 ? " " + a[2] : ""), seen);
                    }
                    return StepResult::Fail("an outcome", "none yet");
                  }});
  ScenarioCommands::Register(
      "traffic", {"traffic ram",
                  [](const std::vector<std::string>& a) -> std::string {
                    return a.size() == 1 && a[0] == "ram" ? "" : "expects ram";
                  },
                  [](ScenarioContext&, const std::vector<std::string>&) {
                    AiCars_Manager_kx* traffic = AiCars_Manager_kx::mee.get();
                    M_PlayerController* player = M_PlayerController::max.get();
                    if (!traffic || !player) return StepResult::Fail("a ramp level with its car", "none");
                    if (!traffic->waitTillCar1XML) {
                      return StepResult::Fail("traffic car 1 waiting for its recording (replays missing)",
                                              "car 1 already has one");
                    }
                    AiCars_Manager_kx::currentLV_Car1_XMLDATA = RamRecording(player->transform());
                    return StepResult::Pass();
                  }});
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

void RegisterRecordCommand();

void RegisterLevelsPlugin() {
  CommandRegistry::AddOption("level", "N", "the ramp level chosen at the menu (1 is the first)");
  CommandRegistry::AddOption("replays", "URL",
                             "the folder the traffic recordings are fetched from (default: replays/ of the content server)");
  GameHost::AddInstaller("levels", Install);
  RegisterVerbs();
  RegisterRecordCommand();
}

}  // namespace pc
