// The sub-commands of the command itself: run, scenario, dump and prefs.

#include <CLI/CLI.hpp>

#include <nlohmann/json.hpp>
#include <cstdio>
#include <optional>
#include <ostream>
#include <sstream>

#include "app/Cli.h"
#include "app/Scenario.h"
#include "app/ScenarioCommands.h"
#include "app/Session.h"
#include "app/TreeDump.h"
#include "platform/engine/DataFolderLock.h"
#include "platform/engine/Log.h"
#include "platform/engine/PrefsStore.h"

namespace pc {
namespace {

namespace fs = std::filesystem;

// Used when neither --frames nor --seconds is given and no autopilot is set. With --frames alone,
// no time limit applies at all.
constexpr double kDefaultRunSeconds = 10;
// An autopilot plays to the outcome and quits 2 s after it; this only ends a run that never gets there.
constexpr double kAutopilotRunSeconds = 600;
constexpr double kDumpSeconds = 5;

// Warnings and errors of the log on the error stream, while it lives.
class LogToStream {
 public:
  // The sink keeps a reference to err, so the stream must outlive this object.
  explicit LogToStream(std::ostream& err) {
    m_id = Log::AddSink([&err](const LogLine& l) {
      if (l.level != LogLevel::Info) err << "[" << ToString(l.level) << "] " << l.text << '\n';
    });
  }
  ~LogToStream() { Log::RemoveSink(m_id); }
  // A copy would hold the same sink id, and the first of the two to die would cut off the other's
  // log.
  LogToStream(const LogToStream&) = delete;
  LogToStream& operator=(const LogToStream&) = delete;

 private:
  int m_id = 0;
};

void Describe(std::ostream& out, const HostOptions& h) {
  out << "data folder: " << h.dataDir.string() << "\ncontent: " << (h.contentDir.empty() ? "(none)" : h.contentDir.string())
      << "\ndevice: " << h.device.name << " (" << h.device.maxFrameRate << " fps max)\nseed: " << h.seed << '\n';
}

// "%.0f" writes the limits as plain digits, 604800 or 100000000, where a stream's default format
// would turn the latter into 1e+08.
std::string FormatBound(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.0f", v);
  return text;
}

// An empty member means that limit was not given. Zero is a real limit: with --frames 0 the run
// ends before its first step.
struct Bounds {
  std::optional<int64_t> frames;
  std::optional<double> seconds;
};

// A week of the headless clock: far beyond any run, and a NaN or 1e300 that
// would never end is refused before it starts.
constexpr double kMaxRunSeconds = 7 * 24 * 3600;
constexpr int64_t kMaxRunFrames = 100'000'000;

// CLI11 takes an empty string from a validator as a pass and any other as the error to print. The
// lambda keeps only the pointer in what, so callers must pass text that lives as long as the
// option, such as a literal. The second argument is the range shown in the help.
CLI::Validator Within(double max, const char* what) {
  return CLI::Validator(
      [max, what](std::string& text) -> std::string {
        auto v = ParseNumber(text);
        if (!v || *v < 0 || *v > max) return std::string(what) + " must be a number from 0 to " + FormatBound(max);
        return {};
      },
      "0.." + FormatBound(max));
}

// CLI11 writes into b while it parses, after this has returned, so b must live on until the
// command runs. The text in what goes into the help of --seconds only.
void AddBounds(CLI::App& sub, Bounds& b, const std::string& what) {
  sub.add_option("--frames", b.frames, "stop after N frames")
      ->type_name("N")
      ->check(Within(static_cast<double>(kMaxRunFrames), "--frames"));
  sub.add_option("--seconds", b.seconds, "stop after S seconds of the headless clock" + what)
      ->type_name("S")
      ->check(Within(kMaxRunSeconds, "--seconds"));
}

// Tested before each step. A quit ends the run whatever the limits say, and with both limits given
// the first one reached ends it.
bool Done(Session& s, const Bounds& b, int64_t frames) {
  if (s.quit()) return true;
  if (b.frames && frames >= *b.frames) return true;
  // The clock is a sum of frame times and can land a hair under the limit. The 1e-9 lets
  // 9.9999999995 count as 10 instead of running one frame more.
  return b.seconds && s.engine().time().unscaledTime + 1e-9 >= *b.seconds;
}

void RegisterRun() {
  CommandRegistry::AddCommand("run", "run the game headless, deterministic, and print what happened", [](CLI::App& sub) {
    // Shared, because parsing fills these after the setup function has returned; the copies
    // captured by the returned function keep them alive until it runs.
    auto bounds = std::make_shared<Bounds>();
    auto quiet = std::make_shared<bool>(false);
    AddBounds(sub, *bounds, " (default: 10; with --autopilot, until the outcome, at most 600)");
    sub.add_flag("--quiet,-q", *quiet, "print only the summary");
    return CommandRegistry::Run([bounds, quiet](CommandContext& ctx) {
      // A copy, so the default chosen below does not end up in the parsed options.
      Bounds b = *bounds;
      if (!b.frames && !b.seconds) {
        // Only the presence of the autopilot setting counts here, not its value.
        b.seconds = ctx.common.settings.contains("autopilot") ? kAutopilotRunSeconds : kDefaultRunSeconds;
      }
      HostOptions h = ctx.MakeHostOptions();
      // The launch's first events wait for the header, which waits for the data folder to open.
      std::ostringstream first;
      // The session is given a pointer to first, which is declared earlier and so outlives it. If
      // opening the session throws, nothing has been printed to ctx.out yet.
      Session session(h, SessionOutput{*quiet ? nullptr : &first, ctx.TraceStream(), false});
      if (!*quiet) {
        Describe(ctx.out, h);
        ctx.out << first.str();
        session.SetTextOutput(&ctx.out);
      }
      for (int64_t n = 0; !Done(session, b, n); ++n) session.Step();
      // Saving comes before the summary, because the summary's unsaved count and saveError decide
      // the exit code below.
      session.SaveNow();
      const SessionSummary summary = session.Summary();
      ctx.out << Session::FormatSummary(summary);
      if (summary.unsaved > 0) {
        ctx.err << "policecar: the progress could not be saved (" << summary.saveError << ")\n";
        // A run that played to its end still fails when its progress was not stored; the summary
        // has been printed by then.
        return 2;
      }
      return 0;
    });
  });
}

void RegisterScenario() {
  CommandRegistry::AddCommand(
      "scenario", "run a scenario file: exit 0 when every expectation holds, 1 when one fails, 2 when a line is wrong",
      [](CLI::App& sub) {
        auto file = std::make_shared<std::string>();
        auto keep = std::make_shared<bool>(false);
        auto quiet = std::make_shared<bool>(false);
        sub.add_option("FILE", *file, "the scenario")->required();
        sub.add_flag("--keep-data", *keep, "keep the scenario's temporary data folder and print where it is");
        sub.add_flag("--quiet,-q", *quiet, "print only the verdict");
        return CommandRegistry::Run([file, keep, quiet](CommandContext& ctx) {
          ScenarioRunOptions o;
          // This replaces the whole host struct, so the data folder can be cleared only after it.
          o.host = ctx.MakeHostOptions();
          // A scenario starts from nothing unless a data folder is named.
          if (!ctx.common.dataDirGiven) o.host.dataDir.clear();
          o.keepData = *keep;
          o.quiet = *quiet;
          o.json = ctx.TraceStream();
          // The verdict's exit code is passed on unchanged.
          return RunScenarioFile(*file, o, ctx.out, ctx.err);
        });
      });
}

void RegisterDump() {
  CommandRegistry::AddCommand(
      "dump", "boot, run until \"MainMenu\" has loaded (or 5 s), and print the live object tree", [](CLI::App& sub) {
        auto bounds = std::make_shared<Bounds>();
        AddBounds(sub, *bounds, "");
        return CommandRegistry::Run([bounds](CommandContext& ctx) {
          // Declared before the session, so it also catches warnings logged while the session
          // starts and while it is torn down.
          LogToStream log(ctx.err);
          Session session(ctx.MakeHostOptions(), SessionOutput{nullptr, ctx.TraceStream(), false});
          Bounds b = *bounds;
          // Naming either limit turns off the stop at the menu: --seconds 3 runs the full three
          // seconds even if "MainMenu" is up after one.
          bool untilMenu = !b.frames && !b.seconds;
          if (untilMenu) b.seconds = kDumpSeconds;
          for (int64_t n = 0; !Done(session, b, n); ++n) {
            session.Step();
            // Looked at after the step, so the dump shows the tree at the end of the frame in
            // which the menu was first seen active.
            if (untilMenu && session.engine().activeScene().name == "MainMenu") break;
          }
          const TimeState& t = session.engine().time();
          char when[64];
          std::snprintf(when, sizeof when, "after %lld frames (%.3f s)\n", static_cast<long long>(t.frameCount),
                        t.unscaledTime);
          // The tree is printed, with exit code 0, even when the time ran out before the menu came
          // up.
          ctx.out << when << DumpTree(session.engine());
          return 0;
        });
      });
}

// Keys and texts from the command line are UTF-8, as everything that lists them (JSON) needs.
bool ValidUtf8(const std::string& text) {
  // Under its default error handler, dump() throws a type_error on a bad UTF-8 sequence. The text
  // it makes is thrown away; only whether it throws matters.
  try {
    (void)nlohmann::json(text).dump();
    return true;
  } catch (const nlohmann::json::type_error&) {
    return false;
  }
}

// Shared by list and set, so a value just stored is shown as list would show it.
std::string Line(const std::string& key, const PrefValue& v) {
  return key + " = " + Comparison::Quote(PrefValueText(v)) + " (" + PrefTypeName(v) + ")";
}

// The value as the named type, or why it is not one.
std::optional<PrefValue> Convert(const std::string& text, const std::string& type, std::string& why) {
  if (type == "text") return PrefValue{text};
  if (type == "int") {
    auto i = ParseInteger(text);
    // The range is tested before the cast narrows the number: 3000000000 is whole but above
    // 2147483647, so it is refused instead of wrapping.
    if (!i || *i < INT32_MIN || *i > INT32_MAX) {
      why = "'" + text + "' is not a whole number that fits an int";
      return std::nullopt;
    }
    return PrefValue{static_cast<int>(*i)};
  }
  // Every type name other than "text" and "int" is handled as a float.
  auto f = ParseNumber(text);
  if (!f) {
    why = "'" + text + "' is not a number";
    return std::nullopt;
  }
  // The cast rounds to the nearest float, so 16777217 is stored as 16777216.
  return PrefValue{static_cast<float>(*f)};
}

void RegisterPrefs() {
  CommandRegistry::AddCommand("prefs", "list, read or change the stored progress in the data folder", [](CLI::App& sub) {
    // One key serves get, set and delete, since only one of them can be given at a time. The App
    // pointers are not owned; they are asked parsed() when the command runs, so the parser must
    // still exist then.
    struct State {
      std::string key, value, type;
      bool json = false;
      CLI::App *list, *get, *set, *del, *clear;
    };
    auto s = std::make_shared<State>();
    // Exactly one is required, which lets the code after the delete branch take clear for granted.
    sub.require_subcommand(1);
    s->list = sub.add_subcommand("list", "every stored key with its value and type");
    s->list->add_flag("--json", s->json, "as one JSON object");
    s->get = sub.add_subcommand("get", "print one value");
    s->get->add_option("KEY", s->key)->required();
    s->set = sub.add_subcommand("set", "store a value (its type: the key's current one, else guessed from the value)");
    s->set->add_option("KEY", s->key)->required();
    s->set->add_option("VALUE", s->value)->required();
    s->set->add_option("--type", s->type, "int, float or text")->check(CLI::IsMember({"int", "float", "text"}));
    s->del = sub.add_subcommand("delete", "remove a key");
    s->del->add_option("KEY", s->key)->required();
    s->clear = sub.add_subcommand("clear", "remove every key");

    return CommandRegistry::Run([s](CommandContext& ctx) {
      LogToStream log(ctx.err);
      fs::path dir = ctx.DataDir();
      // Reading works beside a running game; a change needs the folder to itself.
      const bool reading = s->list->parsed() || s->get->parsed();
      // Declared before the store, so the store is destroyed first and the folder stays locked
      // until that is done.
      std::unique_ptr<DataFolderLock> lock = reading ? nullptr : std::make_unique<DataFolderLock>(dir);
      PrefsStore store(reading ? OpenSqlitePrefsReadOnly(dir) : OpenSqlitePrefs(dir));
      const auto& values = store.values();
      if (s->list->parsed()) {
        if (s->json) {
          // Starting from an explicit object makes an empty store print {} and not null.
          nlohmann::ordered_json j = nlohmann::ordered_json::object();
          // The visitor writes each value in its own JSON type, so an int stays a number and a
          // text becomes a string. The key is captured under a new name because not every compiler
          // lets a lambda capture a structured binding.
          for (const auto& [k, v] : values) std::visit([&, key = k](const auto& x) { j[key] = x; }, v);
          // What the game stored may be any bytes: a bad sequence lists as U+FFFD.
          ctx.out << j.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) << '\n';
        } else if (values.empty()) {
          ctx.out << "(no keys in " << store.backend().Describe() << ")\n";
        } else {
          for (const auto& [k, v] : values) ctx.out << Line(k, v) << '\n';
        }
        return 0;
      }
      if (s->get->parsed()) {
        auto it = values.find(s->key);
        if (it == values.end()) {
          ctx.err << "policecar: no key " << s->key << " in " << store.backend().Describe() << '\n';
          // A missing key exits with 1, which tells it apart from a stored empty text: that prints
          // a blank line and exits with 0.
          return 1;
        }
        ctx.out << PrefValueText(it->second) << '\n';
        return 0;
      }
      if (s->set->parsed()) {
        if (!ValidUtf8(s->key)) throw UsageError("the key is not valid UTF-8 text");
        if (!ValidUtf8(s->value)) throw UsageError("the value is not valid UTF-8 text");
        std::string type = s->type;
        // Without --type, an existing key keeps its type, so a text key set to 7 stays text. For a
        // new key, 7 becomes an int, 7.5 a float and fast a text.
        if (type.empty()) {
          auto it = values.find(s->key);
          if (it != values.end()) {
            type = PrefTypeName(it->second);
          } else {
            type = ParseInteger(s->value) ? "int" : ParseNumber(s->value) ? "float" : "text";
          }
        }
        std::string why;
        std::optional<PrefValue> v = Convert(s->value, type, why);
        if (!v) throw UsageError(why + " (--type " + type + ")");
        if (auto* i = std::get_if<int>(&*v)) {
          store.SetIntValue(s->key, *i);
        } else if (auto* f = std::get_if<float>(&*v)) {
          store.SetFloatValue(s->key, *f);
        } else {
          // Text is what remains after int and float; a further alternative in PrefValue would
          // make std::get throw here.
          store.SetStringValue(s->key, std::get<std::string>(*v));
        }
        // The new value is reported only once the flush has succeeded.
        if (!store.Flush()) return 1;
        ctx.out << Line(s->key, *v) << '\n';
        return 0;
      }
      if (s->del->parsed()) {
        // Deleting a key that is not there counts as success and skips the flush, unlike get,
        // which fails on one.
        if (!store.HasKeyValue(s->key)) {
          ctx.out << s->key << " was not stored\n";
          return 0;
        }
        store.DeleteKeyValue(s->key);
        if (!store.Flush()) return 1;
        ctx.out << "deleted " << s->key << '\n';
        return 0;
      }
      // Counted before the deletion, since values may refer to the store's own map, which is then
      // emptied.
      size_t n = values.size();
      store.DeleteAllValues();
      if (!store.Flush()) return 1;
      ctx.out << "cleared " << n << (n == 1 ? " key\n" : " keys\n");
      return 0;
    });
  });
}

}  // namespace

// CorePlugin.cpp declares this function itself, without a header, so a change of its signature
// must be made there too.
void RegisterCoreCommands() {
  RegisterRun();
  RegisterScenario();
  RegisterDump();
  RegisterPrefs();
}

}  // namespace pc
