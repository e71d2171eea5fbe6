// The ad networks of a launch: the stand-in mediation SDK and second network,
// behaving as the --ads profile says, installed for the game, traced, and
// scripted from scenarios ("ads mediation rewarded ready", "ads outcome skipped").

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ads/AdController.h"
#include "ads/AdManager.h"
#include "ads/AdNetworks.h"
#include "app/Cli.h"
#include "app/GameHost.h"
#include "app/ScenarioCommands.h"
#include "platform/ads/AdsSimulation.h"
#include "platform/engine/Log.h"
#include "platform/engine/Trace.h"

namespace pc {

std::string SkipShowingAd();

namespace {

using Args = std::vector<std::string>;

// The simulation is constructed from host, and this member order creates host before it and
// destroys host after it.
struct AdsLaunch {
  EngineAdsHost host;
  std::unique_ptr<AdsSimulation> sim;
};

// Points at the running launch without owning it; the shutdown closure in Install owns it. Null
// means no networks are installed, which the commands below report as a failure.
AdsLaunch* g_current = nullptr;

// Fill and reward-order scripts hold for the later launches on the same data; an outcome is one ad's.
std::vector<std::string>& Scripts(const std::filesystem::path& dataDir) {
  // Static, so the lines outlast a launch within the process. A directory seen for the first time
  // gets an empty list.
  static std::map<std::filesystem::path, std::vector<std::string>> scripts;
  return scripts[dataDir];
}

std::string Joined(const Args& words) {
  std::string text;
  for (const auto& w : words) text += (text.empty() ? "" : " ") + w;
  return text;
}

// The setting is tried as a file path first and as a profile name second, so a file called
// "default" in the working directory wins over the profile of that name. A profile that fails to
// load does not stop the launch: the error is logged and the default is used.
AdsProfile LoadProfile(const GameHost& host) {
  const std::string wanted = host.Setting("ads").value_or("default");
  const std::filesystem::path asPath(wanted);
  AdsProfileResult result = std::filesystem::is_regular_file(asPath)
                                ? AdsProfile::LoadFile(asPath)
                                : AdsProfile::LoadNamed(host.options().contentDir, wanted);
  if (result) return *result.profile;
  Debug::LogError("ads profile \"" + wanted + "\": " + result.error + "; every ad fills and plays to the end");
  return AdsProfile::Default();
}

void Install(GameHost& host) {
  // Static state survives an earlier launch in the same process, so it is reset before the new
  // networks go in.
  AdController::ResetForLaunch();
  AdManager::ResetPolicyForLaunch();

  // Shared, because the shutdown closure keeps a copy. That copy holds the simulation alive after
  // Install returns, while AdNetworks and g_current have only raw pointers to it.
  auto launch = std::make_shared<AdsLaunch>();
  launch->sim = std::make_unique<AdsSimulation>(launch->host, LoadProfile(host));
  launch->sim->Reseed(host.options().seed);
  // Replayed in the order given, so the latest line for a placement is applied last. The observer
  // is set afterwards, which keeps the replay out of the trace.
  for (const std::string& script : Scripts(host.options().dataDir)) launch->sim->RunCommand(script);
  launch->sim->SetObserver({nullptr, [](const AdsEventRecord& e) {
                              Trace::Record("ad", {{"network", ToString(e.network)},
                                                   {"event", e.name},
                                                   {"placement", e.placement},
                                                   {"text", e.text}});
                            }});
  AdNetworks::Install(&launch->sim->mediation(), &launch->sim->second());
  g_current = launch.get();
  host.AtShutdown([launch]() mutable {
    // The game's pointers are cleared before the simulation is destroyed, so the pump cannot reach
    // a dead network.
    AdNetworks::Uninstall();
    // If another launch has installed itself meanwhile, its pointer is left alone.
    if (g_current == launch.get()) g_current = nullptr;
    launch.reset();
  });
}

// Returns what is wrong with a line, or an empty string if it is well formed. The word count picks
// the form: "second rewarded ready" is checked as three words, "outcome skipped" as two.
// RunAdsLine depends on this check, since it reads a[0] and a[1] without testing the size.
std::string CheckAdsLine(const Args& a) {
  if (a.size() == 1 && a[0] == "skip") return {};
  if (a.size() == 3) {
    if (!ParseAdNetwork(a[0])) return "unknown network \"" + a[0] + "\" (mediation or second)";
    if (!ParseAdPlacement(a[1])) return "unknown placement \"" + a[1] + "\" (interstitial or rewarded)";
    if (a[2] != "ready" && a[2] != "empty") return "expects ready or empty, not \"" + a[2] + "\"";
    return {};
  }
  if (a.size() == 2 && a[0] == "outcome") {
    return ParseAdOutcome(a[1]) ? "" : "unknown outcome \"" + a[1] + "\" (finished, skipped or failed)";
  }
  if (a.size() == 2 && a[0] == "show") {
    return a[1] == "rewarded" || a[1] == "interstitial" ? "" : "shows rewarded or interstitial, not \"" + a[1] + "\"";
  }
  if (a.size() == 2 && a[0] == "reward") {
    return ParseRewardOrder(a[1]) ? "" : "unknown reward order \"" + a[1] + "\" (before-close, after-close, missing or twice)";
  }
  return "expects NETWORK PLACEMENT ready|empty, outcome finished|skipped|failed, reward ORDER, show PLACEMENT or skip";
}

// What the game does when a page asks for an ad: the rewarded video through the
// session manager's rotation, the interstitial through the ad controller's.
StepResult ShowAd(const std::string& placement) {
  if (placement == "rewarded") {
    if (!AdManager::instance) return StepResult::Fail("a rewarded video to show", "no AdManager yet");
    AdManager::instance->ShowRewardVideoWithCallback([](bool) {});
  } else {
    if (!AdController::instance) return StepResult::Fail("an interstitial to show", "no AdController yet");
    AdController::instance->TryShowIronSource_Interstitial_OrAnythingElse();
  }
  return StepResult::Pass();
}

StepResult RunAdsLine(ScenarioContext& ctx, const Args& a) {
  if (!g_current) return StepResult::Fail("the ad networks", "none installed");
  if (a[0] == "show") return ShowAd(a[1]);
  if (a[0] == "skip") {
    if (std::string why = SkipShowingAd(); !why.empty()) return StepResult::Fail("the ad on screen skipped", why);
    return StepResult::Pass();
  }
  const std::string line = Joined(a);
  if (std::string error = g_current->sim->RunCommand(line); !error.empty()) return StepResult::Fail("ads " + line, error);
  // Stored only once the simulation has accepted it. Show and skip have returned earlier, so just
  // network states and reward orders are replayed.
  if (a[0] != "outcome") Scripts(ctx.host().options().dataDir).push_back(line);
  return StepResult::Pass();
}

std::string CheckAvailabilityLine(const Args& a) {
  if (a.empty() || (a[0] != "rewarded" && a[0] != "interstitial")) return "expects rewarded or interstitial first";
  Comparison c;
  return ParseComparison(a, 1, c);
}

// What the ad controller reports ready: "1" mediation, "3" second network, "13" both, "none".
StepResult RunAvailabilityLine(ScenarioContext&, const Args& a) {
  Comparison c;
  // The result is dropped because CheckAvailabilityLine parses the same words and reports their
  // errors.
  ParseComparison(a, 1, c);
  std::string seen = "none";
  if (AdController::instance) {
    seen = a[0] == "rewarded" ? AdController::instance->getAllAvailbleRewardedVideos()
                              : AdController::instance->getAllAvailbleNormal();
    // No ready network and no controller both read as "none", so a comparison with none can hold
    // before the controller exists.
    if (seen.empty()) seen = "none";
  }
  if (c.Holds(seen)) return StepResult::Pass();
  return StepResult::Fail("ads " + a[0] + " " + c.Describe(), seen);
}

}  // namespace

std::optional<ShowingAd> CurrentShowingAd() {
  if (!g_current) return std::nullopt;
  return g_current->sim->showing();
}

std::string SkipShowingAd() {
  if (!g_current) return "no ad networks installed";
  return g_current->sim->Skip();
}

// Adds the option that LoadProfile reads, the installer, and two scenario forms under the one name
// "ads": a command that changes or shows ads, and an expectation that only reads which are ready.
void RegisterAdsPlugin() {
  CommandRegistry::AddOption("ads", "PROFILE",
                             "how the ad networks behave: a profile name in content/ads/ or a file (default: default)");
  GameHost::AddInstaller("ads", Install);
  ScenarioCommands::Register(
      "ads", {"ads mediation|second interstitial|rewarded ready|empty, ads outcome finished|skipped|failed, "
              "ads reward before-close|after-close|missing|twice, ads show rewarded|interstitial, ads skip",
              CheckAdsLine, RunAdsLine});
  ScenarioCommands::RegisterExpectation(
      "ads", {"ads rewarded|interstitial OP none|1|3|13 (the networks with an ad ready)", CheckAvailabilityLine,
              RunAvailabilityLine});
}

}  // namespace pc
