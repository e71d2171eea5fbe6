#pragma once
// One launch of the game: the engine on the data folder's prefs store, the
// device profile, the seed and the content folder, with the game's build list
// installed and booted. Subsystems that live beside the game (ad-network
// stand-ins, remote config, analytics, notifications) plug in as installers,
// which run at every launch before the boot frame.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/engine/DataFolderLock.h"
#include "platform/engine/DeviceProfile.h"
#include "platform/engine/Engine.h"

namespace pc {

struct HostOptions {
  std::filesystem::path dataDir;  // empty: prefs in memory
  std::filesystem::path contentDir;
  DeviceProfile device;
  uint64_t seed = 1;
  // Values of the options that plug-ins added to the command line, by option name.
  std::map<std::string, std::string> settings;
  // The game's scenes unless set (tests give their own).
  std::optional<std::vector<SceneDef>> buildList;
  bool runInstallers = true;
};

class GameHost {
 public:
  using Installer = std::function<void(GameHost&)>;

  // Installers run in the order added, at every launch.
  static void AddInstaller(std::string name, Installer installer);
  static std::vector<std::string> InstallerNames();

  // Takes the data folder's lock for the launch. Throws PrefsInUseError when
  // another process holds the folder or its store, PrefsFolderError when the
  // folder or its store cannot be written.
  explicit GameHost(HostOptions options);
  GameHost(const GameHost&) = delete;
  GameHost& operator=(const GameHost&) = delete;
  ~GameHost();

  Engine& engine() { return *m_engine; }
  const HostOptions& options() const { return m_options; }
  // A value given to a plug-in's command-line option, if any.
  std::optional<std::string> Setting(const std::string& name) const;
  // Runs before the engine goes (in reverse order), for what an installer started.
  void AtShutdown(std::function<void()> fn);

 private:
  HostOptions m_options;
  int m_logSink = 0;
  Engine* m_traced = nullptr;
  std::vector<std::function<void()>> m_shutdown;
  std::unique_ptr<DataFolderLock> m_lock;  // outlives the engine, which commits as it goes
  std::unique_ptr<Engine> m_engine;
};

}  // namespace pc
