// The scenario verbs of the menus: moving a slider, choosing a drop-down
// option, and the quality, frame rate, music and effects levels they set.
#include <cctype>
#include <cmath>
#include <cstdint>
#include <exception>
#include <string>
#include <vector>

#include "app/ScenarioCommands.h"
#include "app/TreeDump.h"
#include "platform/engine/Application.h"
#include "platform/engine/Audio.h"
#include "platform/engine/DeviceProfile.h"
#include "platform/engine/Engine.h"
#include "platform/engine/PrefsStore.h"
#include "platform/engine/Rendering.h"
#include "platform/ui/Widgets.h"

namespace pc {
namespace {

using Args = std::vector<std::string>;

// Shared check of slide and choose: an empty text accepts the line, anything else is the
// complaint. Both verbs later dereference the parsed number without testing it, so the parser
// picked by `whole` must stay the one the verb itself uses: ParseInteger for choose, ParseNumber
// for slide.
std::string PathAndNumber(const Args& a, bool whole) {
  if (a.size() != 2) return "takes a path and a number, not " + std::to_string(a.size()) + " words";
  if (whole ? !ParseInteger(a[1]) : !ParseNumber(a[1])) {
    return "'" + a[1] + "' is not " + (whole ? "a whole number" : "a number");
  }
  return {};
}

// The widget a line names, active and interactable, or the failure saying why not.
template <class W>
W* Widget(ScenarioContext& ctx, const std::string& path, const char* kind, const std::string& expected,
          StepResult& fail) {
  // The tests go from the broadest cause to the narrowest, and the first that fails words the
  // failure. `fail` is written only when null is returned, so callers test the pointer and hand
  // `fail` back as it is.
  GameObject* go = ctx.engine().FindPath(path);
  if (!go) {
    fail = StepResult::Fail(expected, DescribeMissingPath(ctx.engine(), path));
    return nullptr;
  }
  if (!go->activeInHierarchy()) {
    fail = StepResult::Fail(expected, path + " is not active in hierarchy: " + DescribeInactive(*go));
    return nullptr;
  }
  auto* w = go->GetComponent<W>();
  // Here `w` is already null and falls through to the return; the branch below has found a widget,
  // so it must clear the pointer itself or the caller would act on a disabled one.
  if (!w) {
    fail = StepResult::Fail(expected, path + " has no " + kind);
  } else if (!w->enabled() || !w->interactable) {
    fail = StepResult::Fail(expected, path + " is not interactable");
    w = nullptr;
  }
  return w;
}

// The operator and value have to parse first, since `c.value` is only worth testing once they
// have.
std::string CheckComparison(const Args& a) {
  Comparison c;
  if (auto e = ParseComparison(a, 0, c); !e.empty()) return e;
  if (!ParseNumber(c.value)) return "compares a number";
  return {};
}

// Expectations compare text, so the number read is printed first and that printed form is what
// gets compared and reported. The parse result is ignored because CheckComparison takes the same
// words.
StepResult Compare(const Args& a, const char* subject, double seen, const std::string& unit) {
  Comparison c;
  ParseComparison(a, 0, c);
  char text[32];
  // %g keeps six significant digits, which hides the noise of a float widened to double: -20.1f is
  // about -20.1000004 as a double but prints as -20.1. Larger values are rounded too: 1234567
  // becomes 1.23457e+06. The longest finite result is 13 characters, well within the buffer.
  std::snprintf(text, sizeof text, "%g", seen);
  if (c.Holds(text)) return StepResult::Pass();
  return StepResult::Fail(std::string(subject) + " " + c.Describe(), std::string(text) + unit);
}

}  // namespace

// Each entry gives a usage text, a check of the words and the step that runs. The steps index and
// dereference their words on the strength of that check, so the two have to change together.
void RegisterMenusPlugin() {
  ScenarioCommands::Register(
      "pref", {"pref set KEY VALUE | pref delete KEY (stores progress as the game would: a whole number as an int, "
               "anything else as a text)",
               [](const Args& a) -> std::string {
                 if (a.size() == 3 && a[0] == "set") return {};
                 if (a.size() == 2 && a[0] == "delete") return {};
                 return "takes set KEY VALUE or delete KEY";
               },
               [](ScenarioContext&, const Args& a) {
                 // Tested before `a[2]` is touched, as a delete line has only two words.
                 if (a[0] == "delete") {
                   PrefsStore::DeleteKey(a[1]);
                 } else if (auto n = ParseInteger(a[2]); n && *n >= INT32_MIN && *n <= INT32_MAX) {
                   PrefsStore::SetInt(a[1], static_cast<int>(*n));
                 } else {
                   PrefsStore::SetString(a[1], a[2]);
                 }
                 return StepResult::Pass();
               }});

  ScenarioCommands::Register(
      "device", {"device PROFILE (this launch now runs on content/devices/PROFILE.json: memory, model, frame-rate cap)",
                 [](const Args& a) -> std::string {
                   if (a.size() != 1) return "takes a profile name";
                   for (char c : a[0]) {
                     // The name becomes part of a file path, so dots and slashes are refused and
                     // it stays a plain name inside the devices folder. The cast is needed because
                     // isalnum is undefined for negative char values.
                     if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '-') {
                       return "'" + a[0] + "' is not a profile name";
                     }
                   }
                   return {};
                 },
                 [](ScenarioContext& ctx, const Args& a) {
                   const auto file = ctx.engine().contentDir() / "devices" / (a[0] + ".json");
                   try {
                     // When Load throws, the assignment never happens: the launch keeps its
                     // current profile and the step fails with the exception's text.
                     ctx.engine().device() = DeviceProfile::Load(file);
                   } catch (const std::exception& e) {
                     return StepResult::Fail("a device profile " + a[0], e.what());
                   }
                   return StepResult::Pass();
                 }});

  ScenarioCommands::Register(
      "slide", {"slide PATH VALUE (moves the slider as a finger does; its listeners hear the new value)",
                [](const Args& a) { return PathAndNumber(a, false); },
                [](ScenarioContext& ctx, const Args& a) {
                  StepResult fail;
                  auto* s = Widget<Slider>(ctx, a[0], "Slider", "a slider to move at " + a[0], fail);
                  if (!s) return fail;
                  s->setValue(static_cast<float>(*ParseNumber(a[1])));
                  return StepResult::Pass();
                }});

  ScenarioCommands::Register(
      "choose", {"choose PATH N (picks option N, from 0, of the drop-down; its listeners hear it)",
                 [](const Args& a) { return PathAndNumber(a, true); },
                 [](ScenarioContext& ctx, const Args& a) {
                   const std::string expected = "a drop-down with option " + a[1] + " at " + a[0];
                   StepResult fail;
                   auto* d = Widget<Dropdown>(ctx, a[0], "Dropdown", expected, fail);
                   if (!d) return fail;
                   // Kept at 64 bits until the range is checked; cast earlier, 4294967296 would
                   // typically turn into option 0. With three options 0 to 2 pass and 3 fails, and
                   // an empty list refuses every number.
                   const int64_t n = *ParseInteger(a[1]);
                   if (n < 0 || n >= static_cast<int64_t>(d->options.size())) {
                     return StepResult::Fail(expected, a[0] + " has " + std::to_string(d->options.size()) + " options");
                   }
                   d->setValue(static_cast<int>(n));
                   return StepResult::Pass();
                 }});

  ScenarioCommands::RegisterExpectation(
      "quality", {"quality OP LEVEL (the engine's quality level, 0 Very Low to 5 Ultra)", CheckComparison,
                  [](ScenarioContext&, const Args& a) {
                    const int level = QualitySettings::GetQualityLevel();
                    // The level's name is only a suffix for the failure text, as in "5 (Ultra)";
                    // the comparison sees the number alone.
                    return Compare(a, "quality", level, " (" + QualitySettings::names()[level] + ")");
                  }});

  ScenarioCommands::RegisterExpectation(
      "framerate", {"framerate OP FPS (the target frame rate the game set)", CheckComparison,
                    [](ScenarioContext&, const Args& a) {
                      return Compare(a, "framerate", Application::targetFrameRate(), " frames a second");
                    }});

  ScenarioCommands::RegisterExpectation(
      "volume", {"volume OP DB (the mixer's music level \"MusicVol\" in decibels; 0 while never set)",
                 CheckComparison, [](ScenarioContext&, const Args& a) {
                   // GetFloat's result is not looked at, so this starting 0 is what gets compared
                   // whenever the call leaves `db` unwritten.
                   float db = 0;
                   AudioMixer::GetFloat("MusicVol", db);
                   return Compare(a, "volume", db, " dB");
                 }});
  ScenarioCommands::RegisterExpectation(
      "effects", {"effects OP DB (the mixer's level of the sound effects \"SoundVol\" in decibels; 0 while never set)",
                  CheckComparison, [](ScenarioContext&, const Args& a) {
                    float db = 0;
                    // The effects level takes its name from the mixer's constant, while the music
                    // level's is spelled out above and has to be kept in step by hand.
                    AudioMixer::GetFloat(AudioMixer::kSoundLevel, db);
                    return Compare(a, "effects", db, " dB");
                  }});
}

}  // namespace pc
