// What the engagement pages need from a launch and from scenarios: the local
// wall clock (which a scenario can move with "clock advance S", the move
// holding over relaunches), and expectations on what the pages did outside
// the game: the last opened link, the last share sheet, the house video.

#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "ads/ZVK_VideoAd_kx.h"
#include "app/Cli.h"
#include "app/GameHost.h"
#include "app/ScenarioCommands.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/engine/VideoPlayer.h"
#include "platform/engine/WallClock.h"

namespace pc {
namespace {

using Args = std::vector<std::string>;

// A data folder's clock: the system time when its first launch began, then
// the unscaled time of every launch since, plus what scenarios moved it by.
// So a headless run's clock follows its own frames, and a relaunch goes on
// from where the last launch stopped.
struct ClockState {
  int64_t baseTicks = 0;
  double carriedSeconds = 0;
  double offsetSeconds = 0;
};

std::map<std::filesystem::path, std::shared_ptr<ClockState>>& Clocks() {
  static std::map<std::filesystem::path, std::shared_ptr<ClockState>> clocks;
  return clocks;
}

std::shared_ptr<ClockState> g_clock;

// 1 January 2100: far past any simulated season, and ticks stay well inside int64.
constexpr int64_t kMaxClockStart = 4'102'444'800;

void InstallClock(GameHost& host) {
  auto& slot = Clocks()[host.options().dataDir];
  if (!slot) {
    slot = std::make_shared<ClockState>();
    slot->baseTicks = WallClock::SystemTicks();
    if (auto start = host.Setting("clock-start")) {
      if (auto seconds = ParseInteger(*start); seconds && *seconds >= 0 && *seconds <= kMaxClockStart) {
        slot->baseTicks = WallClock::kUnixEpochTicks + *seconds * WallClock::kTicksPerSecond;
      } else {
        Debug::LogError("--clock-start " + *start + " is not a number of seconds since 1970 up to the year 2100; the system's time is used");
      }
    }
  }
  std::shared_ptr<ClockState> clock = slot;
  g_clock = clock;
  Engine* engine = &host.engine();
  WallClock::SetSource([clock, engine] {
    const double seconds = clock->carriedSeconds + clock->offsetSeconds + engine->time().unscaledTime;
    return clock->baseTicks + static_cast<int64_t>(seconds * WallClock::kTicksPerSecond);
  });
  host.AtShutdown([clock, engine] {
    clock->carriedSeconds += engine->time().unscaledTime;
    WallClock::SetSource(nullptr);
    if (g_clock == clock) g_clock = nullptr;
  });
}

std::string CheckComparison(const Args& a) {
  Comparison c;
  return ParseComparison(a, 0, c);
}

// The last trace event of `kind` in the scenario, compared by its `field`.
StepResult LastOf(ScenarioContext& ctx, const Args& a, const char* kind, const char* field, const std::string& what) {
  Comparison c;
  ParseComparison(a, 0, c);
  const auto& events = ctx.events();
  for (auto it = events.rbegin(); it != events.rend(); ++it) {
    if (it->kind != kind) continue;
    const std::string seen = it->FieldText(field);
    if (c.Holds(seen)) return StepResult::Pass();
    return StepResult::Fail(what + " " + c.Describe(), what + " is " + Comparison::Quote(seen));
  }
  return StepResult::Fail(what + " " + c.Describe(), "none yet");
}

void RegisterVerbs() {
  ScenarioCommands::Register(
      "clock", {"clock advance SECONDS (the device's wall clock moves; negative goes back)",
                [](const Args& a) -> std::string {
                  if (a.size() != 2 || a[0] != "advance") return "takes: advance SECONDS";
                  return ParseNumber(a[1]) ? "" : "'" + a[1] + "' is not a number of seconds";
                },
                [](ScenarioContext&, const Args& a) {
                  if (!g_clock) return StepResult::Fail("a wall clock", "none installed");
                  g_clock->offsetSeconds += *ParseNumber(a[1]);
                  return StepResult::Pass();
                }});

  ScenarioCommands::RegisterExpectation(
      "url", {"url OP TEXT (the last link the game opened)", CheckComparison,
              [](ScenarioContext& ctx, const Args& a) { return LastOf(ctx, a, "url", "url", "the last opened link"); }});

  ScenarioCommands::RegisterExpectation(
      "shared", {"shared OP TEXT (the text of the last share sheet)", CheckComparison,
                 [](ScenarioContext& ctx, const Args& a) {
                   return LastOf(ctx, a, "share", "message", "the last share sheet");
                 }});

  ScenarioCommands::RegisterExpectation(
      "video", {"video prepared|playing|paused|stopped|error (the house video player)",
                [](const Args& a) -> std::string {
                  static const char* kStates[] = {"prepared", "playing", "paused", "stopped", "error", "idle", "preparing"};
                  if (a.size() != 1) return "takes one state";
                  for (const char* s : kStates) {
                    if (a[0] == s) return {};
                  }
                  return "'" + a[0] + "' is no video state (prepared, playing, paused, stopped, error)";
                },
                [](ScenarioContext&, const Args& a) {
                  ZVK_VideoAd_kx* house = ZVK_VideoAd_kx::mee.get();
                  if (!house || !house->myvideoPlayer) return StepResult::Fail("video " + a[0], "no house video player");
                  const VideoPlayer& player = *house->myvideoPlayer;
                  // Prepared holds whenever the first picture is there, played or not.
                  const bool holds = a[0] == "prepared" ? player.isPrepared() : a[0] == VideoPlayer::ToString(player.state());
                  if (holds) return StepResult::Pass();
                  std::string seen = VideoPlayer::ToString(player.state());
                  if (!player.lastError().empty()) seen += " (" + player.lastError() + ")";
                  return StepResult::Fail("video " + a[0], "the house video is " + seen);
                }});
}

}  // namespace

void RegisterEngagementPlugin() {
  GameHost::AddInstaller("wall-clock", InstallClock);
  CommandRegistry::AddOption("clock-start", "SECONDS",
                             "the device's wall clock on a data folder's first launch, in seconds since 1970 (default: the system's)");
  RegisterVerbs();
}

}  // namespace pc
