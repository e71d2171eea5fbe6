#pragma once
// The `policecar` command line: the common options, the sub-commands by name
// (each subsystem may add its own), and the entry point the binary and the
// tests call.

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iosfwd>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/GameHost.h"

namespace CLI {
class App;
}

namespace pc {

// A wrong option or argument: printed, and the command exits with 2.
struct UsageError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct CommonOptions {
  std::string dataDir;
  bool dataDirGiven = false;
  std::string contentDir;
  std::string traceFile;
  uint64_t seed = 1;
  std::string device;
  std::map<std::string, std::string> settings;  // the plug-ins' options that were given
};

// Where the command finds what it did not get on its command line.
struct CliEnvironment {
  std::filesystem::path sourceDir;  // the source tree (its content/ is the default content)
  std::filesystem::path executable;
};

class CommandContext {
 public:
  CommandContext(CommonOptions& common, const CliEnvironment& env, std::ostream& out, std::ostream& err)
      : common(common), env(env), out(out), err(err) {}
  CommonOptions& common;
  const CliEnvironment& env;
  std::ostream& out;
  std::ostream& err;

  std::filesystem::path DataDir() const;
  std::filesystem::path ContentDir() const;
  DeviceProfile Device() const;
  // Everything a launch needs from the common options; throws UsageError.
  HostOptions MakeHostOptions() const;
  // The --trace file, opened on first use; null when not asked for. Throws
  // UsageError for a file that cannot be written or that is an SQLite database.
  std::ostream* TraceStream();
  // Flushes the trace file; false when any write to it failed.
  bool TraceWritten();

 private:
  std::unique_ptr<std::ofstream> m_trace;
};

class CommandRegistry {
 public:
  using Run = std::function<int(CommandContext&)>;
  // Adds the sub-command's own options and arguments to `sub` and returns
  // what runs it; the state the options fill must live in the returned function.
  using Setup = std::function<Run(CLI::App& sub)>;

  static void AddCommand(std::string name, std::string description, Setup setup);
  // A common option --NAME VALUE; installers read it with GameHost::Setting(NAME).
  static void AddOption(std::string name, std::string valueName, std::string description);
};

// The default data folder: $XDG_DATA_HOME/policecar, else ~/.local/share/policecar.
std::filesystem::path DefaultDataDir();

// The exit code of a command refused because another process holds the data
// folder (or its store): nothing was changed, and trying again later may work.
inline constexpr int kExitInUse = 3;

// Runs the command as `policecar args...`; returns the exit code.
int RunCli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err, const CliEnvironment& env);

}  // namespace pc
