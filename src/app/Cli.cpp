/*
 * An argument list becomes one run of the program here. RegisterPlugins runs first, and what the
 * shared registry holds by then becomes the parser's sub-commands and options. RunCli then picks
 * the parsed command, or a default, and calls it with a CommandContext. The context works out
 * folders, device and trace file only when asked, throws UsageError for values it can't use, and
 * RunCli turns exceptions into exit codes.
 */
#include "app/Cli.h"

#include <CLI/CLI.hpp>

#include <cstdlib>
#include <iostream>

#include "app/Plugins.h"
#include "platform/engine/PrefsBackend.h"

namespace pc {
namespace {

namespace fs = std::filesystem;

struct CommandDef {
  std::string name;
  std::string description;
  CommandRegistry::Setup setup;
};

struct OptionDef {
  std::string name;
  std::string valueName;
  std::string description;
};

struct Registry {
  std::vector<CommandDef> commands;
  std::vector<OptionDef> options;
};

// Built on the first call, so a registration made during static initialisation in another file
// still finds a constructed registry.
Registry& Reg() {
  static Registry r;
  return r;
}

// A variable that is set but empty counts as no display.
bool HasDisplay() {
  for (const char* var : {"DISPLAY", "WAYLAND_DISPLAY"}) {
    const char* v = std::getenv(var);
    if (v && *v) return true;
  }
  return false;
}

}  // namespace

// A second command of the same name replaces the first in its old place, so the registry holds one
// entry per name and the order stays.
void CommandRegistry::AddCommand(std::string name, std::string description, Setup setup) {
  for (CommandDef& c : Reg().commands) {
    if (c.name == name) {
      c = {std::move(name), std::move(description), std::move(setup)};
      return;
    }
  }
  Reg().commands.push_back({std::move(name), std::move(description), std::move(setup)});
}

// Unlike commands, options are appended without a check for duplicates, so each name must be
// registered once.
void CommandRegistry::AddOption(std::string name, std::string valueName, std::string description) {
  Reg().options.push_back({std::move(name), std::move(valueName), std::move(description)});
}

fs::path DefaultDataDir() {
  const char* xdg = std::getenv("XDG_DATA_HOME");
  // A relative XDG_DATA_HOME is ignored and HOME is tried next; otherwise the store would move
  // with the working directory. An empty path means neither variable helped.
  if (xdg && *xdg && fs::path(xdg).is_absolute()) return fs::path(xdg) / "policecar";
  const char* home = std::getenv("HOME");
  if (home && *home) return fs::path(home) / ".local" / "share" / "policecar";
  return {};
}

fs::path CommandContext::DataDir() const {
  if (!common.dataDir.empty()) return common.dataDir;
  fs::path d = DefaultDataDir();
  if (d.empty()) throw UsageError("there is no default data folder (neither XDG_DATA_HOME nor HOME is set): give --data-dir");
  return d;
}

// A folder given by the user must exist. The guessed ones are tried in order, source tree before
// executable, and an empty path comes back when neither is there, so callers have to allow for
// that.
fs::path CommandContext::ContentDir() const {
  std::error_code ec;
  if (!common.contentDir.empty()) {
    if (!fs::is_directory(common.contentDir, ec)) throw UsageError("the content folder " + common.contentDir + " does not exist");
    return common.contentDir;
  }
  std::vector<fs::path> candidates;
  if (!env.sourceDir.empty()) candidates.push_back(env.sourceDir / "content");
  if (!env.executable.empty()) candidates.push_back(env.executable.parent_path() / "content");
  for (const fs::path& c : candidates) {
    if (fs::is_directory(c, ec)) return c;
  }
  return {};
}

DeviceProfile CommandContext::Device() const {
  fs::path content = ContentDir();
  const std::string& name = common.device;
  std::error_code ec;
  if (name.empty()) {
    fs::path desktop = content / "devices" / "desktop.json";
    // With no name given, a missing desktop profile is no error: the built-in defaults stand in.
    return !content.empty() && fs::is_regular_file(desktop, ec) ? DeviceProfile::Load(desktop) : DeviceProfile{};
  }
  fs::path file = name;
  // A slash or a .json ending marks a path, used as it is. A bare name such as phone becomes
  // devices/phone.json in the content folder.
  bool isPath = name.find('/') != std::string::npos || file.extension() == ".json";
  if (!isPath) file = content / "devices" / (name + ".json");
  if (!fs::is_regular_file(file, ec)) {
    // The profiles that do exist are gathered only for the error message, so a mistyped name shows
    // the choices.
    std::string known;
    if (!content.empty() && fs::is_directory(content / "devices", ec)) {
      for (const auto& entry : fs::directory_iterator(content / "devices", ec)) {
        if (entry.path().extension() == ".json") known += (known.empty() ? "" : ", ") + entry.path().stem().string();
      }
    }
    throw UsageError("no device profile " + name + (isPath ? "" : " in " + (content / "devices").string()) +
                     (known.empty() ? "" : " (known: " + known + ")"));
  }
  try {
    return DeviceProfile::Load(file);
  } catch (const std::runtime_error& e) {
    throw UsageError(e.what());
  }
}

HostOptions CommandContext::MakeHostOptions() const {
  HostOptions h;
  h.dataDir = DataDir();
  h.contentDir = ContentDir();
  h.device = Device();
  h.seed = common.seed;
  h.settings = common.settings;
  return h;
}

std::ostream* CommandContext::TraceStream() {
  if (common.traceFile.empty()) return nullptr;
  // The file is opened once and kept; opening it again on a later call would truncate the events
  // already written.
  if (!m_trace) {
    // A mistyped --trace must not truncate the player's store (or any database).
    // Only a regular file is read for that: opening a FIFO to read would wait for a writer.
    std::error_code ec;
    if (fs::is_regular_file(common.traceFile, ec)) {
      std::ifstream existing(common.traceFile, std::ios::binary);
      char head[16] = {};
      // The length 16 is given explicitly because the header ends in a zero byte, which a plain C
      // string would drop. A file shorter than that fails the read and is not taken for a
      // database.
      if (existing && existing.read(head, sizeof head) && std::string_view(head, sizeof head) == std::string_view("SQLite format 3\0", 16)) {
        throw UsageError("the trace file " + common.traceFile + " is an SQLite database; refusing to write over it");
      }
    }
    m_trace = std::make_unique<std::ofstream>(common.traceFile, std::ios::out | std::ios::trunc);
    if (!*m_trace) {
      m_trace.reset();
      throw UsageError("cannot write the trace file " + common.traceFile);
    }
  }
  return m_trace.get();
}

// Buffered text may fail only when it reaches the disk, so the stream is flushed before its state
// is read. No trace file counts as success.
bool CommandContext::TraceWritten() {
  if (!m_trace) return true;
  m_trace->flush();
  return static_cast<bool>(*m_trace);
}

int RunCli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err, const CliEnvironment& env) {
  RegisterPlugins();
  CLI::App app{"policecar: a stunt-driving game and its live-ops layer", "policecar"};
  // Common options may also follow the sub-command: `policecar scenario FILE --content DIR`.
  app.fallthrough();
  CommonOptions common;
  CLI::Option* dataOpt =
      app.add_option("--data-dir", common.dataDir, "the folder of the stored progress (default: $XDG_DATA_HOME/policecar)")
          ->type_name("DIR");
  app.add_option("--content", common.contentDir, "the content folder (default: the source tree's content/)")
      ->type_name("DIR");
  app.add_option("--trace", common.traceFile, "write every trace event as one JSON object a line")->type_name("FILE");
  app.add_option("--seed", common.seed, "the seed of the game's random numbers (default: 1)")->type_name("N");
  app.add_option("--device", common.device, "a device profile: a name in content/devices/ or a JSON file")
      ->type_name("PROFILE");
  // The parser keeps references to these values until it parses. A map leaves its elements in
  // place as more are inserted, so the references stay valid.
  std::map<std::string, std::string> pluginValues;
  std::vector<std::pair<std::string, CLI::Option*>> pluginOptions;
  for (const OptionDef& o : Reg().options) {
    // An option without a value name is a flag: given, it reads as the empty text.
    CLI::Option* opt = o.valueName.empty() ? app.add_flag("--" + o.name, o.description)
                                           : app.add_option("--" + o.name, pluginValues[o.name], o.description)
                                                 ->type_name(o.valueName);
    pluginOptions.emplace_back(o.name, opt);
  }

  std::vector<std::pair<CLI::App*, CommandRegistry::Run>> commands;
  for (const CommandDef& c : Reg().commands) {
    CLI::App* sub = app.add_subcommand(c.name, c.description);
    // Setup runs before parsing because it receives the sub-command to add its own arguments; what
    // it returns is run later, if that command is chosen.
    commands.emplace_back(sub, c.setup(*sub));
  }
  // No sub-command is allowed too; the default is then chosen below.
  app.require_subcommand(0, 1);

  std::vector<const char*> argv{"policecar"};
  for (const std::string& a : args) argv.push_back(a.c_str());
  try {
    app.parse(static_cast<int>(argv.size()), argv.data());
  } catch (const CLI::ParseError& e) {
    // Help also arrives as a parse error, with code 0, and stays a success. The parser's other
    // codes are all folded into 2.
    int code = app.exit(e, out, err);
    return code == 0 ? 0 : 2;
  }
  common.dataDirGiven = dataOpt->count() > 0;
  for (auto& [name, opt] : pluginOptions) {
    // Only options actually given enter the settings, so their presence has meaning. For a flag
    // the lookup creates an empty text.
    if (opt->count() > 0) common.settings[name] = pluginValues[name];
  }

  CommandRegistry::Run run;
  for (auto& [sub, fn] : commands) {
    if (sub->parsed()) run = fn;
  }
  // Without a sub-command, a display selects play and no display selects run. If play isn't
  // registered, a note is printed and run is used instead.
  if (!run) {
    std::string wanted = "run";
    if (HasDisplay()) {
      wanted = "play";
      bool hasPlay = false;
      for (auto& [sub, fn] : commands) hasPlay = hasPlay || sub->get_name() == "play";
      if (!hasPlay) {
        err << "policecar: the desktop window is not part of this build; running headless\n";
        wanted = "run";
      }
    }
    for (auto& [sub, fn] : commands) {
      if (sub->get_name() == wanted) run = fn;
    }
    // Even the default may be unregistered; the help is then printed and the result is 2.
    if (!run) {
      out << app.help();
      return 2;
    }
  }

  CommandContext ctx(common, env, out, err);
  try {
    const int code = run(ctx);
    if (!ctx.TraceWritten()) {
      err << "policecar: the trace file " << common.traceFile << " could not be written in full\n";
      // An incomplete trace turns a success into 2, but a command's own failure code is kept, as
      // it says more.
      return code == 0 ? 2 : code;
    }
    return code;
  } catch (const UsageError& e) {
    err << "policecar: " << e.what() << '\n';
    return 2;
  } catch (const PrefsInUseError& e) {
    err << "policecar: " << e.what() << '\n';
    return kExitInUse;
  } catch (const PrefsFolderError& e) {
    err << "policecar: " << e.what() << '\n';
    // The general handler has to stay last, or it would catch the more specific errors and return
    // 1 for them.
    return 2;
  } catch (const std::exception& e) {
    err << "policecar: error: " << e.what() << '\n';
    return 1;
  }
}

}  // namespace pc
