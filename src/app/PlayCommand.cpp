// `policecar play`: the game in a desktop window, with the same game code,
// rules and saved progress as the headless run. Without a display (or without
// OpenGL 3.3) it says why and runs headless instead.

#include <CLI/CLI.hpp>

#include <stdlib.h>
#include <sys/resource.h>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <memory>
#include <ostream>
#include <sstream>

#include "app/Cli.h"
#include "app/DesktopFront.h"
#include "app/Scenario.h"
#include "app/ScenarioCommands.h"
#include "app/Session.h"
#include "app/LevelAutopilot.h"
#include "foundation/GameEnum.h"
#include "menus/Level_selection_UI.h"
#include "platform/engine/PrefsStore.h"
#include "scenes/LevelTable.h"
#include "services/Firebase_Manager_kx.h"
#include "platform/engine/Engine.h"
#include "platform/engine/FrameLoop.h"
#include "platform/engine/Input.h"
#include "platform/engine/Rendering.h"
#include "platform/engine/VideoModule.h"

namespace pc {
namespace {

constexpr double kHeadlessSeconds = 10;
constexpr double kBootSeconds = 5;
constexpr int kHighQualityLevel = 4;
// The benchmark's sample of frames that wait for the GPU after each part, for the split.
constexpr int kBenchWaitEvery = 10;

// The window a script runs in, for its "click" lines; none in a headless run.
DesktopFront* g_window = nullptr;

// "click PATH": the mouse pressed and released, a frame apart, at the middle of
// where PATH was drawn in the last frame, and taken by the window's input as
// the player's click. Without a window nothing is drawn: the same press as "tap".
StepResult Click(ScenarioContext& ctx, const std::vector<std::string>& a) {
  if (!g_window) {
    const ScenarioVerb* tap = ScenarioCommands::Find("tap");
    if (!tap) return StepResult::Fail("a press of " + a[0], "no window and no tap verb");
    return tap->run(ctx, a);
  }
  const std::string expected = "a click on where " + a[0] + " is drawn";
  GameObject* go = ctx.engine().FindPath(a[0]);
  if (!go) return StepResult::Fail(expected, DescribeMissingPath(ctx.engine(), a[0]));
  Rect r{};
  if (!g_window->DrawnRect(go, r)) return StepResult::Fail(expected, a[0] + " was not drawn in the last frame");
  const float x = r.x + r.width / 2, y = r.y + r.height / 2;
  DesktopFront::QueueMouse(x, y, true);
  ctx.Frames(1);
  DesktopFront::QueueMouse(x, y, false);
  ctx.Frames(1);
  return StepResult::Pass();
}

// "press KEY": the key typed on the window's keyboard, down and up a frame
// apart, taken by the window's input as the player's (with what the keyboard
// may do: no debug keys unless the window allows them). Without a window
// there is no keyboard: the same press as "key".
StepResult Press(ScenarioContext& ctx, const std::vector<std::string>& a) {
  if (!g_window) {
    const ScenarioVerb* key = ScenarioCommands::Find("key");
    if (!key) return StepResult::Fail("a press of " + a[0], "no window and no key verb");
    return key->run(ctx, a);
  }
  const KeyCode key = *KeyCodeFromName(a[0]);
  DesktopFront::QueueKey(key, true);
  ctx.Frames(1);
  DesktopFront::QueueKey(key, false);
  ctx.Frames(1);
  return StepResult::Pass();
}

struct PlayArgs {
  std::string script;
  std::vector<std::string> screenshot;  // seconds, file
  bool fps = false;
  bool debugKeys = false;
  std::optional<double> bench;
  int benchLevel = 1;
  bool benchDrive = false;
  std::optional<double> target;
  int width = 1280;
  int height = 720;
};

std::string Ms(double seconds, int64_t frames) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f ms", frames > 0 ? seconds / static_cast<double>(frames) * 1000 : 0.0);
  return text;
}

double Fps(const FrameSplit& s) { return s.total > 0 ? static_cast<double>(s.frames) / s.total : 0.0; }

// CPU time of the whole process: the game's threads and the software renderer's.
double CpuSeconds() {
  rusage use{};
  getrusage(RUSAGE_SELF, &use);
  auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6; };
  return seconds(use.ru_utime) + seconds(use.ru_stime);
}

constexpr double kMaxScreenshotSeconds = 7 * 24 * 3600;

int Headless(CommandContext& ctx, const PlayArgs& a) {
  if (!a.script.empty()) {
    ScenarioRunOptions o;
    o.host = ctx.MakeHostOptions();
    if (!ctx.common.dataDirGiven) o.host.dataDir.clear();
    o.quiet = true;
    o.json = ctx.TraceStream();
    int code = RunScenarioFile(a.script, o, ctx.out, ctx.err);
    return a.screenshot.empty() ? code : std::max(code, 1);
  }
  Session session(ctx.MakeHostOptions(), SessionOutput{nullptr, ctx.TraceStream(), false});
  while (!session.quit() && session.engine().time().unscaledTime + 1e-9 < kHeadlessSeconds) session.Step();
  ctx.out << Session::FormatSummary(session.Summary());
  return a.screenshot.empty() ? 0 : 1;
}

// Boots to the menu, opens a ramp level (the first unless another is named) at
// high quality, and measures.
// It plays on a data folder of its own (unless one is named), past the first
// launch's welcome page, and leaves the player's progress alone.
int Bench(CommandContext& ctx, DesktopFront& front, const PlayArgs& a) {
  const double seconds = *a.bench;
  HostOptions h = ctx.MakeHostOptions();
  h.settings["remote-settle"] = "off";
  std::optional<std::filesystem::path> temp;
  if (!ctx.common.dataDirGiven) {
    std::string pattern = (std::filesystem::temp_directory_path() / "policecar-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw UsageError("cannot make a temporary data folder for the benchmark");
    temp = pattern;
    h.dataDir = *temp;
    Session first(h, SessionOutput{nullptr, nullptr, false});
    while (!first.quit() && first.engine().time().unscaledTime < 1) first.Step();
  }
  struct Cleanup {
    std::optional<std::filesystem::path>& dir;
    ~Cleanup() {
      std::error_code ec;
      if (dir) std::filesystem::remove_all(*dir, ec);
    }
  } cleanup{temp};
  Session session(h, SessionOutput{nullptr, ctx.TraceStream(), false});
  Engine& engine = session.engine();
  while (!session.quit() && engine.activeScene().name != "MainMenu" && engine.time().unscaledTime < kBootSeconds) {
    session.Step();
  }
  // The game's high quality, as the level's quality choice sets it: engine level 4, then the
  // level applies its high settings (soft shadows, the fixed step, no fog) from "QualityNew".
  engine.prefs().SetIntValue("QualityNew", 4);
  QualitySettings::SetQualityLevel(kHighQualityLevel);
  int level = a.benchLevel;
  if (a.benchDrive) {
    // The longest level as it is played: chosen as the level page does (its traffic recordings asked for), the
    // level's autopilot at the wheel.
    level = LevelTable::Load(h.contentDir).LongestDrive();
    Level_selection_UI::SelectedLevelTemp = level;
    PrefsStore::SetInt(GameEnum::SelectedLevel, level);
    Firebase_Manager_kx::LoadAICARS_Data_ForThisLevels();
    engine.System<LevelAutopilot>().on = true;
  }
  Level_selection_UI::SelectedLevelTemp = level;
  engine.LoadScene("Zantorel");
  for (int i = 0; i < 3; ++i) session.Step();
  const FrameSplit before = front.split(), waitedBefore = front.waitedSplit();
  const double cpuBefore = CpuSeconds();
  const double until = engine.time().unscaledTime + seconds;
  while (!session.quit() && engine.time().unscaledTime + 1e-9 < until) {
    session.Step();
    if (!front.AfterFrame(engine)) break;
  }
  const FrameSplit s = front.split() - before, waited = front.waitedSplit() - waitedBefore;
  const int64_t frames = s.frames + waited.frames;
  const double cpu = CpuSeconds() - cpuBefore;
  char line[512];
  std::snprintf(line, sizeof line,
                "bench: scene %s, quality %s, %lld frames in %.2f s: %lld straight on, %lld (every %dth) waiting for "
                "the GPU after each part\n"
                "fps: %.1f (the frames that do not wait: whole frame %s)\n",
                engine.activeScene().name.c_str(), engine.render().qualityNames[engine.render().qualityLevel].c_str(),
                static_cast<long long>(frames), s.total + waited.total, static_cast<long long>(s.frames),
                static_cast<long long>(waited.frames), kBenchWaitEvery, Fps(s), Ms(s.total, s.frames).c_str());
  ctx.out << line << "frame time split (the frames that wait): simulation " << Ms(waited.simulation, waited.frames)
          << ", render " << Ms(waited.render, waited.frames) << ", ui " << Ms(waited.ui, waited.frames)
          << ", whole frame " << Ms(waited.total, waited.frames);
  std::snprintf(line, sizeof line, " (%.1f fps)\n", Fps(waited));
  ctx.out << line << "cpu: " << Ms(cpu, frames) << " a frame, the game's threads and the renderer's together\n";
  if (a.target) {
    const bool met = Fps(s) >= *a.target;
    std::snprintf(line, sizeof line, "%s: %.1f fps, target at least %.1f (level %d%s)\n", met ? "met" : "MISSED",
                  Fps(s), *a.target, level, a.benchDrive ? ", driven" : "");
    ctx.out << line;
    if (!met) return 1;
  }
  return 0;
}

int Play(CommandContext& ctx, const PlayArgs& a) {
  DesktopOptions d;
  d.window.width = a.width;
  d.window.height = a.height;
  d.showFps = a.fps;
  d.debugKeys = a.debugKeys;
  if (a.screenshot.size() == 2) {
    char* end = nullptr;
    d.screenshotAt = std::strtod(a.screenshot[0].c_str(), &end);
    // A NaN or 1e300 would never come, and the window would never quit: a week is the most.
    if (end == a.screenshot[0].c_str() || *end || !(d.screenshotAt >= 0 && d.screenshotAt <= kMaxScreenshotSeconds)) {
      throw UsageError("--screenshot-after takes SECONDS (a number from 0 to " +
                       std::to_string(static_cast<int>(kMaxScreenshotSeconds)) + ") and a FILE, not '" +
                       a.screenshot[0] + "'");
    }
    d.screenshotFile = a.screenshot[1];
  }
  // Tests and benchmarks run as fast as the machine draws; a player gets the game's pace.
  d.pace = !a.bench && d.screenshotAt < 0 && !FrameLoop::HostPaced();
  if (a.bench) d.waitEvery = kBenchWaitEvery;
  // Shared with the frames, which in a browser run after Play has returned (FrameLoop).
  auto window = std::make_shared<DesktopFront>(d);
  DesktopFront& front = *window;
  if (std::string why = front.Open(); !why.empty()) {
    ctx.err << "policecar: " << why << "; running headless instead\n";
    return Headless(ctx, a);
  }
  if (!front.soundNote().empty()) ctx.err << "policecar: " << front.soundNote() << '\n';
  if (a.bench) return Bench(ctx, front, a);
  // The window shows the house video later: its decoder loads now, off the game thread.
  VideoModule::Preload();

  int code = 0;
  if (!a.script.empty()) {
    ScenarioRunOptions o;
    o.host = ctx.MakeHostOptions();
    if (!ctx.common.dataDirGiven) o.host.dataDir.clear();
    o.quiet = true;
    o.json = ctx.TraceStream();
    o.afterFrame = [&front](Engine& engine) { return front.AfterFrame(engine); };
    // A screenshot taken before the script's end ends the run there, after its last line.
    if (d.screenshotAt >= 0) o.finished = [&front] { return front.screenshotTaken(); };
    g_window = &front;
    code = RunScenarioFile(a.script, o, ctx.out, ctx.err);
    g_window = nullptr;
  } else {
    HostOptions h = ctx.MakeHostOptions();
    // No frame waits for a remote answer in the window.
    h.settings["remote-settle"] = "off";
    auto session = std::make_shared<Session>(h, SessionOutput{nullptr, ctx.TraceStream(), false});
    FrameLoop::Run(
        session->engine().HeadlessFrameTime(),
        [session, window] {
          if (session->quit() || window->screenshotTaken()) return false;
          session->Step();
          return window->AfterFrame(session->engine());
        },
        [session, &out = ctx.out] { out << Session::FormatSummary(session->Summary()); });
  }
  if (!front.error().empty()) {
    ctx.err << "policecar: " << front.error() << '\n';
    return std::max(code, 2);
  }
  if (d.screenshotAt >= 0 && !front.screenshotTaken()) {
    ctx.err << "policecar: the game ended before " << a.screenshot[0] << " s: no screenshot\n";
    return std::max(code, 1);
  }
  if (front.screenshotTaken()) ctx.out << "screenshot: " << d.screenshotFile << '\n';
  return code;
}

}  // namespace

void RegisterDesktopPlugin() {
  ScenarioCommands::Register(
      "click", {"click PATH (the mouse at the middle of where PATH is drawn; headless, as tap)",
                [](const std::vector<std::string>& a) -> std::string {
                  return a.size() == 1 ? "" : "takes 1 word after it, not " + std::to_string(a.size());
                },
                Click});
  ScenarioCommands::Register(
      "press", {"press KEY (the window's keyboard; headless, as key)",
                [](const std::vector<std::string>& a) -> std::string {
                  if (a.size() != 1) return "takes 1 word after it, not " + std::to_string(a.size());
                  if (!KeyCodeFromName(a[0])) return "no key is named '" + a[0] + "'";
                  return {};
                },
                Press});
  CommandRegistry::AddCommand("play", "play the game in a window (headless when there is no display)", [](CLI::App& sub) {
    auto a = std::make_shared<PlayArgs>();
    sub.add_option("--script", a->script, "run the lines of a scenario file in the window, with its expectations")
        ->type_name("FILE");
    sub.add_option("--screenshot-after", a->screenshot, "write a PNG of the window at S seconds, then quit")
        ->expected(2)
        ->type_name("S FILE");
    sub.add_flag("--fps", a->fps, "show the frame rate and the frame time split");
    sub.add_flag("--debug-keys", a->debugKeys, "let the keyboard work the level's debug keys (L completes, F fails)");
    sub.add_option("--bench", a->bench, "open a ramp level at high quality, run S seconds unpaced, print the frame rate")
        ->type_name("S")
        ->check(CLI::PositiveNumber);
    sub.add_option("--bench-level", a->benchLevel, "the ramp level the benchmark opens (from 1)")
        ->check(CLI::Range(1, 99));
    sub.add_flag("--bench-drive", a->benchDrive,
                 "the benchmark drives the longest level with the autopilot, traffic and hazards moving")
        ->excludes("--bench-level");
    sub.add_option("--target", a->target, "with --bench: exit 1 when the frame rate is below FPS")
        ->type_name("FPS")
        ->check(CLI::PositiveNumber);
    sub.add_option("--width", a->width, "window width in pixels")->check(CLI::Range(320, 7680));
    sub.add_option("--height", a->height, "window height in pixels")->check(CLI::Range(240, 4320));
    return CommandRegistry::Run([a](CommandContext& ctx) { return Play(ctx, *a); });
  });
}

}  // namespace pc
