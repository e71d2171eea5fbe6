#pragma once
// The remote-configuration service: a dependency check, a fetch of a JSON
// object of key to text, and activation of what was fetched.
//
// Threads: the completions of the check and of the fetch run on the service's
// worker thread, as the real service's do; a completion callback must only set
// flags that the main loop polls. Everything else is called from the main loop.

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/cloud/ServiceTask.h"
#include "platform/net/HttpClient.h"

namespace pc {

enum class DependencyStatus {
  Available,
  Disabled,
  Invalid,
  Missing,
  PermissionDenied,
  UpdateRequired,
  Updating,
  Other,
};

// The status names ("Available", "Missing", ...), as logged by the game.
const char* ToString(DependencyStatus status);
// Reads a status name, case-insensitively; false for an unknown name.
bool ParseDependencyStatus(std::string_view text, DependencyStatus* status);

struct FetchResult {
  bool ok = false;
  // Why the fetch failed; empty on success.
  std::string error;
  std::size_t keys = 0;
  // Served from the values fetched earlier, within the cache lifetime.
  bool fromCache = false;
};

class RemoteConfigService {
 public:
  using CheckCallback = std::function<void(DependencyStatus)>;
  using FetchCallback = std::function<void(const FetchResult&)>;

  virtual ~RemoteConfigService() = default;

  virtual std::shared_ptr<const ServiceTask<DependencyStatus>> CheckAndFixDependenciesAsync(
      CheckCallback onDone = {}) = 0;
  // Fetches anew unless values fetched less than `cacheLifetime` ago are held.
  // A failed fetch changes nothing the service holds.
  virtual std::shared_ptr<const ServiceTask<FetchResult>> FetchAsync(std::chrono::seconds cacheLifetime,
                                                                       FetchCallback onDone = {}) = 0;
  // Makes the last fetched values the active ones; false when there was
  // nothing newer to activate.
  virtual bool Activate() = 0;
  // The active value of a key as text; the empty text when the key is not held.
  virtual std::string GetValue(std::string_view key) const = 0;
  // The same into `out`, whose room is reused.
  virtual void ReadValue(std::string_view key, std::string& out) const { out = GetValue(key); }
  virtual std::map<std::string, std::string> ActiveValues() const = 0;
  // Main loop, once per frame: hands the worker's log lines to the debug log.
  virtual void Pump() = 0;
};

struct RemoteConfigSettings {
  // Where fetched and active values are kept; empty keeps them in memory only.
  std::filesystem::path dataFolder;
  // A file path, a file:// address or an http(s) address; empty: no remote.
  std::string source;
  // What the dependency check reports, to rehearse a device without the service.
  DependencyStatus dependencyStatus = DependencyStatus::Available;
  // How long the check takes before its completion runs.
  std::chrono::milliseconds checkDelay{0};
  // Time-out and size cap of the remote document (1 MiB by default).
  HttpOptions http;
};

// Our stand-in: reads the remote document from a file or over HTTP, keeps
// fetched and active values in the data folder (remote_config_fetched.json,
// remote_config_active.json), and survives restarts.
class LocalRemoteConfig final : public RemoteConfigService {
 public:
  explicit LocalRemoteConfig(RemoteConfigSettings settings);
  ~LocalRemoteConfig() override;

  std::shared_ptr<const ServiceTask<DependencyStatus>> CheckAndFixDependenciesAsync(
      CheckCallback onDone = {}) override;
  std::shared_ptr<const ServiceTask<FetchResult>> FetchAsync(std::chrono::seconds cacheLifetime,
                                                               FetchCallback onDone = {}) override;
  bool Activate() override;
  std::string GetValue(std::string_view key) const override;
  void ReadValue(std::string_view key, std::string& out) const override;
  std::map<std::string, std::string> ActiveValues() const override;
  void Pump() override;

  // The remote holds KEY = VALUE from now on, over whatever the source says;
  // with no source the remote document is these values alone.
  void SetRemoteValue(std::string key, std::string value);
  void SetSource(std::string source);
  void SetDependencyStatus(DependencyStatus status);
  std::map<std::string, std::string> FetchedValues() const;

  static constexpr const char* kFetchedFile = "remote_config_fetched.json";
  static constexpr const char* kActiveFile = "remote_config_active.json";

 private:
  struct Impl;
  std::unique_ptr<Impl> m_impl;
};

}  // namespace pc
