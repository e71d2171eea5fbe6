// The car-jump mode in the command: the run options --start, --car, --ramp
// and --autopilot, the autopilot itself, and the scenario verbs that drive and
// check a jump (start, hold, autopilot, expect timescale / distance /
// position / speed).

#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/Autopilot.h"
#include "app/Cli.h"
#include "app/GameHost.h"
#include "app/ScenarioCommands.h"
#include "carjump/CarJump_GameManager.h"
#include "foundation/GameEnum.h"
#include "foundation/PoliceCar_Gameconfigs.h"
#include "menus/LevelSelection.h"
#include "platform/engine/Log.h"
#include "platform/engine/PrefsStore.h"
#include "platform/engine/Time.h"
#include "platform/vehicle/VehicleController.h"

namespace pc {
namespace {

using Args = std::vector<std::string>;

// Borrowed from the shared pointer that the shutdown handler in Install holds. It is null before
// an install and after its shutdown, so the autopilot verb tests it before use.
Autopilot* g_autopilot = nullptr;

// An absent option and an unusable one both give nullopt, but only the second is logged. With
// --ramp 1001 the launch therefore goes on as if no ramp had been named.
std::optional<int> SmallIndex(const GameHost& host, const char* name) {
  std::optional<std::string> text = host.Setting(name);
  if (!text) return std::nullopt;
  std::optional<int64_t> n = ParseInteger(*text);
  if (!n || *n < 0 || *n > 1000) {
    Debug::LogError("--" + std::string(name) + " " + *text + " is not an index from 0 to 1000; it is ignored");
    return std::nullopt;
  }
  return static_cast<int>(*n);
}

// Loads a scene as the menu would: the car is stored first.
void StartScene(const std::string& scene, std::optional<int> car) {
  if (car) PrefsStore::SetInt(GameEnum::selectedCar, *car);
  SceneManager::LoadScene(scene);
}

// Runs for a host and undoes its own work at shutdown. The engine gets a raw pointer to the pilot,
// so the shutdown closure's shared pointer is what keeps the pilot alive after this function
// returns.
void Install(GameHost& host) {
  VehicleController::SetWheelEffectsSwitch(&PoliceCar_Gameconfigs::requireSkidMarks);
  Engine& engine = host.engine();
  auto pilot = std::make_shared<Autopilot>();
  pilot->on = host.Setting("autopilot").has_value();
  // Given as a launch option, the autopilot also ends the application after the result. The
  // scenario verb sets only the on flag, so a pilot switched on that way lets the scenario carry
  // on.
  pilot->quitAfterResult = pilot->on;
  engine.AddSystem(pilot.get());
  g_autopilot = pilot.get();

  std::optional<std::string> start = host.Setting("start");
  std::optional<int> car = SmallIndex(host, "car");
  std::optional<int> ramp = SmallIndex(host, "ramp");
  // Zero means that no listener was added; the shutdown handler removes one only for another
  // value.
  int listener = 0;
  if (start) {
    // The flag lives on the heap because the closure may be copied, and its copies must agree on
    // whether the start has happened.
    auto started = std::make_shared<bool>(false);
    listener = engine.AddSceneLoaded([start, car, ramp, started](const SceneInfo& scene, LoadSceneMode) {
      // Only the first MainMenu load starts the scene; a later return to the menu stays there. The
      // flag is set before the load, so a scene event raised by that load already sees it.
      if (!*started && scene.name == "MainMenu") {
        *started = true;
        StartScene(*start, car);
      } else if (*started && ramp && scene.name == "Zantorel_carJump") {
        // The flag stays true, so each later load of this scene shows the chosen ramp again.
        CarJump_GameManager* m = CarJump_GameManager::mee.get();
        if (m && m->levelSelection) m->levelSelection->gotoLevel(*ramp);
      }
    });
  }
  host.AtShutdown([pilot, listener, &engine] {
    engine.RemoveSystem(pilot.get());
    if (listener) engine.RemoveSceneLoaded(listener);
    // Clears the pointer only while it is still this pilot's, so a pilot installed since then
    // stays reachable.
    if (g_autopilot == pilot.get()) g_autopilot = nullptr;
    VehicleController::SetWheelEffectsSwitch(nullptr);
  });
}

// Empty text means the count is right; otherwise the text is a complaint that reads on after the
// verb. Two words where one is wanted give "takes 1 words after it, not 2".
std::string Count(const Args& a, size_t n) {
  return a.size() == n ? std::string{} : "takes " + std::to_string(n) + " words after it, not " + std::to_string(a.size());
}

// Compare hands this text to the comparison, so values are judged after rounding to three
// decimals: 12.3456 is compared as 12.346.
std::string Number(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3f", v);
  return text;
}

// The result of ParseComparison is dropped here because the same words were parsed by the check
// registered beside each expectation.
StepResult Compare(const Args& a, size_t at, double seen, const std::string& what) {
  Comparison c;
  ParseComparison(a, at, c);
  if (c.Holds(Number(seen))) return StepResult::Pass();
  return StepResult::Fail(what + " " + c.Describe(), what + " = " + Number(seen));
}

std::optional<Vector3> ParseTriple(const std::string& text) {
  Vector3 v;
  size_t from = 0;
  for (int i = 0; i < 3; ++i) {
    size_t comma = text.find(',', from);
    // The first two numbers must be followed by a comma and the third must not. "1,2" fails on the
    // second round and "1,2,3,4" on the third.
    if ((i < 2) != (comma != std::string::npos)) return std::nullopt;
    std::optional<double> n = ParseNumber(text.substr(from, comma == std::string::npos ? std::string::npos : comma - from));
    if (!n) return std::nullopt;
    v[i] = static_cast<float>(*n);
    // On the last round comma is npos and the sum wraps to 0, which is harmless because from is
    // not read again.
    from = comma + 1;
  }
  return v;
}

// The last measured jump: the live manager's, else the last result of the scenario.
double LastDistance(ScenarioContext& ctx) {
  if (CarJump_GameManager* m = CarJump_GameManager::mee.get()) return m->distance;
  const auto& events = ctx.events();
  // Searches from the newest event back, and passes over an outcome whose distance is absent or
  // not a double. With none found the distance is 0.
  for (auto it = events.rbegin(); it != events.rend(); ++it) {
    if (it->kind != "outcome") continue;
    if (const TraceValue* d = it->Field("distance"); d && std::holds_alternative<double>(*d)) return std::get<double>(*d);
  }
  return 0;
}

// Each entry pairs a check of the words, which returns a complaint or empty text, with the code
// that runs the step. The running code dereferences parsed values without testing them, so
// loosening a check means adding a test there.
void RegisterVerbs() {
  ScenarioCommands::Register(
      "start", {"start SCENE", [](const Args& a) { return Count(a, 1); },
                [](ScenarioContext& ctx, const Args& a) {
                  if (ctx.engine().FindSceneIndex(a[0]) < 0) {
                    return StepResult::Fail("a scene of the build list", "'" + a[0] + "' is not in the build list");
                  }
                  StartScene(a[0], std::nullopt);
                  // Lets two frames pass after the request, so the scenario's next step does not
                  // run in the frame that asked for the scene.
                  ctx.Frames(2);
                  return StepResult::Pass();
                }});
  ScenarioCommands::Register(
      "hold", {"hold gas|brake|left|right SECONDS",
               [](const Args& a) -> std::string {
                 if (auto e = Count(a, 2); !e.empty()) return e;
                 if (a[0] != "gas" && a[0] != "brake" && a[0] != "left" && a[0] != "right") {
                   return "holds gas, brake, left or right, not '" + a[0] + "'";
                 }
                 auto s = ParseNumber(a[1]);
                 if (!s || *s < 0) return "'" + a[1] + "' is not a number of seconds (0 or more)";
                 return {};
               },
               [](ScenarioContext& ctx, const Args& a) {
                 // Dereferenced untested: the check admits only four names, and each of them must
                 // be known to ControlFromName.
                 Control c = *ControlFromName(a[0]);
                 // The control is let go before the step returns, so two hold steps follow one
                 // another and never overlap.
                 ctx.engine().input().SetHeld(c, true);
                 ctx.Seconds(*ParseNumber(a[1]));
                 ctx.engine().input().SetHeld(c, false);
                 return StepResult::Pass();
               }});
  ScenarioCommands::Register(
      "autopilot", {"autopilot on|off",
                    [](const Args& a) -> std::string {
                      if (auto e = Count(a, 1); !e.empty()) return e;
                      return a[0] == "on" || a[0] == "off" ? "" : "is switched on or off, not '" + a[0] + "'";
                    },
                    [](ScenarioContext&, const Args& a) {
                      if (!g_autopilot) return StepResult::Fail("the autopilot installed", "no autopilot in this launch");
                      // Only the flag changes here. After "off", the pilot's next Update releases
                      // what it was holding.
                      g_autopilot->on = a[0] == "on";
                      return StepResult::Pass();
                    }});

  auto comparison = [](const Args& a) {
    Comparison c;
    return ParseComparison(a, 0, c);
  };
  ScenarioCommands::RegisterExpectation(
      "timescale", {"timescale OP VALUE", comparison, [](ScenarioContext&, const Args& a) {
                      return Compare(a, 0, Time::timeScale(), "time scale");
                    }});
  ScenarioCommands::RegisterExpectation(
      "distance", {"distance OP METRES", comparison,
                   [](ScenarioContext& ctx, const Args& a) { return Compare(a, 0, LastDistance(ctx), "last jump"); }});
  ScenarioCommands::RegisterExpectation(
      "speed", {"speed OP METRES_PER_SECOND", comparison, [](ScenarioContext&, const Args& a) {
                  VehicleController* car = VehicleController::Player();
                  // A missing car is a failure of its own and not a speed of 0, so "speed == 0"
                  // cannot pass before there is a car.
                  if (!car) return StepResult::Fail("a player vehicle", "no player vehicle yet");
                  return Compare(a, 0, car->speed(), "speed");
                }});
  ScenarioCommands::RegisterExpectation(
      "position", {"position PATH|player ==|!= X,Y,Z [TOLERANCE]",
                   [](const Args& a) -> std::string {
                     if (a.size() != 3 && a.size() != 4) return "takes a path, == or !=, x,y,z and an optional tolerance";
                     if (a[1] != "==" && a[1] != "!=") return "compares with == or !=, not '" + a[1] + "'";
                     if (!ParseTriple(a[2])) return "'" + a[2] + "' is not x,y,z";
                     if (a.size() == 4 && (!ParseNumber(a[3]) || *ParseNumber(a[3]) < 0)) return "'" + a[3] + "' is not a tolerance";
                     return {};
                   },
                   [](ScenarioContext& ctx, const Args& a) {
                     // "player" is the car taking input, wherever it was placed.
                     VehicleController* player = a[0] == "player" ? VehicleController::Player() : nullptr;
                     // Both lookups may give null. The two failures below differ so that a
                     // mistyped path is described while a missing player is simply named.
                     GameObject* go = a[0] == "player" ? (player ? player->gameObject() : nullptr) : ctx.engine().FindPath(a[0]);
                     std::string expected = a[0] + " at " + a[1] + " " + a[2];
                     if (!go && a[0] == "player") return StepResult::Fail(expected, "no player vehicle");
                     if (!go) return StepResult::Fail(expected, DescribeMissingPath(ctx.engine(), a[0]));
                     Vector3 want = *ParseTriple(a[2]);
                     float tolerance = a.size() == 4 ? static_cast<float>(*ParseNumber(a[3])) : 0.5f;
                     Vector3 at = go->transform().position();
                     bool near = Vector3::Distance(at, want) <= tolerance;
                     // One test serves both operators. At a distance of 0.3 with the default
                     // tolerance of 0.5, near is true, so == passes and != fails; a distance equal
                     // to the tolerance counts as near.
                     if (near == (a[1] == "==")) return StepResult::Pass();
                     return StepResult::Fail(expected + " within " + Number(tolerance),
                                             a[0] + " at " + Number(at.x) + "," + Number(at.y) + "," + Number(at.z));
                   }});
}

}  // namespace

// Only registers; Install runs later, for a host. The options must be in the registry before
// RunCli turns its entries into command-line options.
void RegisterCarJumpPlugin() {
  CommandRegistry::AddOption("start", "SCENE", "go straight to this scene once the menu has loaded");
  CommandRegistry::AddOption("car", "N", "store this car as the selected one before --start loads its scene");
  CommandRegistry::AddOption("ramp", "N", "in the car jump started by --start, show this ramp");
  CommandRegistry::AddOption("autopilot", "", "drive the car jump (tap to play, gas at the ramp); a run ends after the result");
  GameHost::AddInstaller("carjump", Install);
  RegisterVerbs();
}

}  // namespace pc
