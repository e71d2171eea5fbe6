#include "app/GameHost.h"

#include "app/Plugins.h"
#include "platform/engine/Log.h"
#include "platform/engine/Trace.h"
#include "scenes/BuildList.h"

namespace pc {
namespace {

struct NamedInstaller {
  std::string name;
  GameHost::Installer fn;
};

std::vector<NamedInstaller>& Installers() {
  static std::vector<NamedInstaller> all;
  return all;
}

}  // namespace

void GameHost::AddInstaller(std::string name, Installer installer) {
  Installers().push_back({std::move(name), std::move(installer)});
}

std::vector<std::string> GameHost::InstallerNames() {
  RegisterPlugins();
  std::vector<std::string> names;
  for (const NamedInstaller& i : Installers()) names.push_back(i.name);
  return names;
}

GameHost::GameHost(HostOptions options) : m_options(std::move(options)) {
  RegisterPlugins();
  // Lines written while the store opens (a damaged file moved aside) come
  // before the engine exists; they join its trace once it does.
  auto early = std::make_shared<std::vector<LogLine>>();
  m_logSink = Log::AddSink([this, early](const LogLine& line) {
    // Lines from inside the engine's destructor still reach its trace; after it, none.
    if (m_traced && Engine::exists() && &Engine::current() == m_traced) {
      m_traced->trace().Emit("log", {{"level", ToString(line.level)}, {"text", line.text}});
    } else if (!m_traced) {
      early->push_back(line);
    }
  });

  EngineOptions eo;
  try {
    if (!m_options.dataDir.empty()) m_lock = std::make_unique<DataFolderLock>(m_options.dataDir);
    eo.prefs = m_options.dataDir.empty() ? std::make_unique<MemoryPrefsBackend>() : OpenSqlitePrefs(m_options.dataDir);
    // The game never waits on a disk sync; shutdown waits for the last commit.
    eo.prefsWriterThread = !m_options.dataDir.empty();
  } catch (...) {
    Log::RemoveSink(m_logSink);
    throw;
  }
  eo.device = m_options.device;
  eo.dataDir = m_options.dataDir;
  eo.contentDir = m_options.contentDir;
  eo.seed = m_options.seed;
  m_engine = std::make_unique<Engine>(std::move(eo));
  m_traced = m_engine.get();
  for (const LogLine& line : *early) {
    m_engine->trace().Emit("log", {{"level", ToString(line.level)}, {"text", line.text}});
  }
  early->clear();

  m_engine->SetBuildList(m_options.buildList ? *m_options.buildList : GameBuildList());
  if (m_options.runInstallers) {
    for (const NamedInstaller& i : Installers()) {
      m_engine->Guard(("installer " + i.name).c_str(), [&] { i.fn(*this); });
    }
  }
  m_engine->Boot();
}

GameHost::~GameHost() {
  for (auto it = m_shutdown.rbegin(); it != m_shutdown.rend(); ++it) {
    m_engine->Guard("shutdown", *it);
  }
  m_engine.reset();
  Log::RemoveSink(m_logSink);
}

std::optional<std::string> GameHost::Setting(const std::string& name) const {
  auto it = m_options.settings.find(name);
  if (it == m_options.settings.end()) return std::nullopt;
  return it->second;
}

void GameHost::AtShutdown(std::function<void()> fn) { m_shutdown.push_back(std::move(fn)); }

}  // namespace pc
