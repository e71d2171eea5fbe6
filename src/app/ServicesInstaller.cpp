// The live-ops services of a launch: remote configuration, analytics,
// notifications and incoming links, installed into the host, pumped once a
// frame, and driven from scenarios ("remote KEY VALUE", "link URL").

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/Cli.h"
#include "app/GameHost.h"
#include "app/ScenarioCommands.h"
#include "platform/cloud/Analytics.h"
#include "platform/cloud/LinkService.h"
#include "platform/cloud/RemoteConfig.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/notifications/Notifications.h"
#include "services/AwaitedFields.h"
#include "services/CloudServices.h"
#include "services/Firebase_Manager_kx.h"
#include "services/NotificationController.h"
#include "services/ZVK_2020_FirebaseManager.h"

namespace pc {

void RegisterServicesCommands();

namespace {

using Args = std::vector<std::string>;

// What the remote holds over its document, for every later launch on the same data.
std::map<std::string, std::string>& RemoteOverrides(const std::filesystem::path& dataDir) {
  static std::map<std::filesystem::path, std::map<std::string, std::string>> values;
  return values[dataDir];
}

// What the dependency check reports on a data folder, once a scenario set it.
std::map<std::filesystem::path, DependencyStatus>& DependencyOverrides() {
  static std::map<std::filesystem::path, DependencyStatus> statuses;
  return statuses;
}

// A link given on the command line opens the first launch on a data folder only.
bool& LaunchLinkDelivered(const std::filesystem::path& dataDir) {
  static std::map<std::filesystem::path, bool> delivered;
  return delivered[dataDir];
}

// A phone's service answers within a frame or two; a headless frame lasts
// microseconds. So a frame that asked the service something waits for the
// answer before it ends, and the answers (their callbacks and the service's
// log lines) are handed to the game at that frame's end on the game thread,
// never whenever the worker happens to finish: every run of the same scenario
// sees them on the same frame. The waits of a launch share one budget, the
// fetch's own time-out and a little more: a stalled server costs that once in
// wall time, not once a frame, and a merely slow (or busy) machine still
// settles. Without settling (the window) answers arrive as the service sends them.
class SettledRemoteConfig final : public RemoteConfigService {
 public:
  SettledRemoteConfig(RemoteConfigService& inner, std::chrono::milliseconds fetchTimeout, bool settle)
      : m_inner(inner), m_budget(fetchTimeout + std::chrono::seconds(2)), m_settle(settle) {}

  // The callers wait in kept slots, answered in the order asked (the service's one worker answers them so), and
  // the service is handed a callback small enough to need no block of its own: the check, 2 s into every
  // launch, allocates nothing on the game thread.
  std::shared_ptr<const ServiceTask<DependencyStatus>> CheckAndFixDependenciesAsync(CheckCallback onDone) override {
    ++m_counts->asked;
    {
      std::lock_guard lock(m_counts->mutex);
      m_counts->checks.push_back(std::move(onDone));
    }
    return m_inner.CheckAndFixDependenciesAsync([counts = m_counts.get(), settle = m_settle](DependencyStatus s) {
      CheckCallback caller;
      {
        std::lock_guard lock(counts->mutex);
        caller = std::move(counts->checks.front());
        counts->checks.erase(counts->checks.begin());
      }
      Answer(*counts, settle, caller ? std::function<void()>([caller, s] { caller(s); }) : nullptr);
    });
  }
  std::shared_ptr<const ServiceTask<FetchResult>> FetchAsync(std::chrono::seconds cacheLifetime,
                                                             FetchCallback onDone) override {
    ++m_counts->asked;
    return m_inner.FetchAsync(cacheLifetime,
                              [counts = m_counts, settle = m_settle, onDone = std::move(onDone)](const FetchResult& r) {
                                Answer(*counts, settle,
                                       onDone ? std::function<void()>([onDone, r] { onDone(r); }) : nullptr);
                              });
  }
  bool Activate() override { return m_inner.Activate(); }
  std::string GetValue(std::string_view key) const override { return m_inner.GetValue(key); }
  void ReadValue(std::string_view key, std::string& out) const override { m_inner.ReadValue(key, out); }
  std::map<std::string, std::string> ActiveValues() const override { return m_inner.ActiveValues(); }
  // Settled, the service's log lines come out with the answers at the frame's end.
  void Pump() override {
    if (!m_settle) m_inner.Pump();
  }

  void Settle() {
    // An answer's callback may ask again; that answer belongs to this frame too.
    while (true) {
      if (m_counts->answered.load(std::memory_order_acquire) < m_counts->asked && m_waited < m_budget) {
        const auto start = std::chrono::steady_clock::now();
        const auto deadline = start + (m_budget - m_waited);
        // Woken by the answer itself: a polling sleep would add its own length to the frame.
        std::unique_lock lock(m_counts->mutex);
        m_counts->answeredOne.wait_until(lock, deadline, [&] {
          return m_counts->answered.load(std::memory_order_acquire) >= m_counts->asked;
        });
        m_waited = std::min<std::chrono::steady_clock::duration>(m_budget,
                                                                 m_waited + (std::chrono::steady_clock::now() - start));
      }
      // Every answer counted so far was taken: nothing waits, and the frame takes no lock.
      if (m_counts->answered.load(std::memory_order_acquire) == m_taken) {
        m_inner.Pump();
        return;
      }
      std::vector<std::function<void()>> ready;
      {
        std::lock_guard lock(m_counts->mutex);
        ready.swap(m_counts->ready);
        m_taken = m_counts->answered.load(std::memory_order_relaxed);
      }
      m_inner.Pump();
      if (ready.empty()) return;
      for (auto& deliver : ready) deliver();
    }
  }

 private:
  struct Counts {
    int asked = 0;
    std::atomic<int> answered{0};
    std::mutex mutex;
    std::vector<std::function<void()>> ready;  // answers waiting for the frame's end
    std::condition_variable answeredOne;
    std::vector<CheckCallback> checks;  // the checks' callers, first asked first
    Counts() { checks.reserve(8); }
  };
  static void Answer(Counts& counts, bool settle, std::function<void()> deliver) {
    if (!settle) {
      if (deliver) deliver();
      counts.answered.fetch_add(1, std::memory_order_release);
      return;
    }
    {
      std::lock_guard lock(counts.mutex);
      if (deliver) counts.ready.push_back(std::move(deliver));
      counts.answered.fetch_add(1, std::memory_order_release);
    }
    counts.answeredOne.notify_all();
  }
  RemoteConfigService& m_inner;
  std::chrono::steady_clock::duration m_budget;
  bool m_settle;
  std::chrono::steady_clock::duration m_waited{};  // of this launch, out of m_budget
  int m_taken = 0;  // the answers whose deliveries Settle has taken
  // Shared with the completions, which may run while the service shuts down; the checks' completions hold
  // it bare, so the service must go first (ServicesSystem declares it after this layer).
  std::shared_ptr<Counts> m_counts = std::make_shared<Counts>();
};

class ServicesSystem final : public EngineSystem {
 public:
  // The settled layer outlives the service, whose worker may still be answering it as it shuts down.
  std::unique_ptr<SettledRemoteConfig> settled;
  std::unique_ptr<LocalRemoteConfig> remote;
  std::unique_ptr<SqliteAnalytics> analytics;
  std::unique_ptr<SqliteNotifications> notifications;
  LinkService links;

  void Update() override {
    if (settled) settled->Pump();
    // Links wait until the manager that handles them is up.
    if (Firebase_Manager_kx::mee) links.Pump();
  }
  bool settle = true;  // headless runs only: the window never waits on the network

  void FrameEnd() override {
    if (settle && settled) settled->Settle();
    if (analytics) analytics->Flush();
  }
};

ServicesSystem* g_current = nullptr;

void Install(GameHost& host) {
  Firebase_Manager_kx::ResetForLaunch();
  ZVK_2020_FirebaseManager::ResetForLaunch();
  awaited::ResetForLaunch();
  NotificationController::instance = nullptr;

  const HostOptions& o = host.options();
  auto system = std::make_shared<ServicesSystem>();

  RemoteConfigSettings rs;
  rs.dataFolder = o.dataDir;
  rs.source = host.Setting("remote-config")
                  .value_or(o.contentDir.empty() ? std::string() : (o.contentDir / "remote" / "default.json").string());
  if (auto status = host.Setting("remote-dependency")) {
    DependencyStatus s;
    if (ParseDependencyStatus(*status, &s)) {
      rs.dependencyStatus = s;
    } else {
      Debug::LogError("--remote-dependency " + *status + " is no dependency status; the check reports Available");
    }
  }
  if (auto it = DependencyOverrides().find(o.dataDir); it != DependencyOverrides().end()) {
    rs.dependencyStatus = it->second;
  }
  system->remote = std::make_unique<LocalRemoteConfig>(rs);
  for (const auto& [key, value] : RemoteOverrides(o.dataDir)) system->remote->SetRemoteValue(key, value);
  system->settle = host.Setting("remote-settle").value_or("on") != "off";
  system->settled = std::make_unique<SettledRemoteConfig>(*system->remote, rs.http.timeout, system->settle);

  // Without a data folder the launch keeps nothing; the trace still shows what was sent.
  if (!o.dataDir.empty()) {
    AnalyticsSettings as;
    as.dataFolder = o.dataDir;
    as.collectorUrl = host.Setting("analytics-collector").value_or("");
    as.writerThread = true;  // the frame never waits on the queue's disk
    system->analytics = std::make_unique<SqliteAnalytics>(as);
    // Records lost for good reach the trace, and so the closing summary.
    system->analytics->SetDropObserver(
        [&engine = host.engine()](int64_t dropped) { engine.trace().Emit("analytics", {{"dropped", dropped}}); });
    system->notifications = std::make_unique<SqliteNotifications>(o.dataDir);
  }

  system->links.SetHandler([](const std::string& url) {
    if (Firebase_Manager_kx::mee) Firebase_Manager_kx::mee->OnDynamicLink(nullptr, {url});
  });
  if (auto link = host.Setting("link"); link && !LaunchLinkDelivered(o.dataDir)) {
    LaunchLinkDelivered(o.dataDir) = true;
    system->links.Receive(*link);
  }

  CloudServices::remoteConfig = system->settled.get();
  CloudServices::analytics = system->analytics.get();
  CloudServices::notifications = system->notifications.get();
  CloudServices::links = &system->links;
  g_current = system.get();

  Engine& engine = host.engine();
  engine.AddSystem(system.get());
  host.AtShutdown([system, &engine]() mutable {
    engine.RemoveSystem(system.get());
    CloudServices::remoteConfig = nullptr;
    CloudServices::analytics = nullptr;
    CloudServices::notifications = nullptr;
    CloudServices::links = nullptr;
    if (g_current == system.get()) g_current = nullptr;
    system.reset();
  });
}

std::string Count(const Args& a, size_t n) {
  if (a.size() == n) return {};
  return "takes " + std::to_string(n) + (n == 1 ? " word" : " words") + " after it, not " + std::to_string(a.size());
}

void RegisterVerbs() {
  ScenarioCommands::Register(
      "remote", {"remote KEY VALUE (the remote-config service holds KEY = VALUE from now on)",
                 [](const Args& a) -> std::string { return a.size() >= 2 ? "" : "needs a key and a value"; },
                 [](ScenarioContext& ctx, const Args& a) {
                   std::string value = a[1];
                   for (size_t i = 2; i < a.size(); ++i) value += " " + a[i];
                   RemoteOverrides(ctx.host().options().dataDir)[a[0]] = value;
                   if (g_current && g_current->remote) g_current->remote->SetRemoteValue(a[0], value);
                   return StepResult::Pass();
                 }});

  ScenarioCommands::Register(
      "remote-dependency",
      {"remote-dependency STATUS (the service's dependency check reports STATUS from now on: Available, Missing...)",
       [](const Args& a) -> std::string {
         if (auto e = Count(a, 1); !e.empty()) return e;
         DependencyStatus s;
         return ParseDependencyStatus(a[0], &s) ? "" : "'" + a[0] + "' is no dependency status";
       },
       [](ScenarioContext& ctx, const Args& a) {
         DependencyStatus s = DependencyStatus::Available;
         ParseDependencyStatus(a[0], &s);
         DependencyOverrides()[ctx.host().options().dataDir] = s;
         if (g_current && g_current->remote) g_current->remote->SetDependencyStatus(s);
         return StepResult::Pass();
       }});

  ScenarioCommands::Register("link", {"link URL (an incoming link arrives)", [](const Args& a) { return Count(a, 1); },
                                      [](ScenarioContext&, const Args& a) {
                                        if (!g_current) return StepResult::Fail("a link service", "none installed");
                                        g_current->links.Receive(a[0]);
                                        return StepResult::Pass();
                                      }});

  ScenarioCommands::RegisterExpectation(
      "notifications", {"notifications OP COUNT (notifications scheduled in the device's store)",
                        [](const Args& a) -> std::string {
                          Comparison c;
                          if (auto e = ParseComparison(a, 0, c); !e.empty()) return e;
                          if (!ParseInteger(c.value)) return "compares a count";
                          return {};
                        },
                        [](ScenarioContext&, const Args& a) {
                          Comparison c;
                          ParseComparison(a, 0, c);
                          if (!g_current || !g_current->notifications) {
                            return StepResult::Fail("notifications " + c.Describe(), "no notification store");
                          }
                          size_t n = g_current->notifications->Scheduled().size();
                          if (c.Holds(std::to_string(n))) return StepResult::Pass();
                          return StepResult::Fail("notifications " + c.Describe(), std::to_string(n) + " scheduled");
                        }});

  ScenarioCommands::RegisterExpectation(
      "testerMode", {"testerMode == true|false",
                     [](const Args& a) -> std::string {
                       if (a.size() != 2 || (a[0] != "==" && a[0] != "!=") || (a[1] != "true" && a[1] != "false")) {
                         return "expects == true or == false";
                       }
                       return {};
                     },
                     [](ScenarioContext&, const Args& a) {
                       bool want = a[1] == "true";
                       bool seen = Firebase_Manager_kx::testerMode;
                       if ((a[0] == "==") == (seen == want)) return StepResult::Pass();
                       return StepResult::Fail("testerMode " + a[0] + " " + a[1], seen ? "true" : "false");
                     }});
}

}  // namespace

void RegisterServicesPlugin() {
  CommandRegistry::AddOption("remote-config", "FILE|URL",
                             "the remote-config document (default: content/remote/default.json)");
  CommandRegistry::AddOption("remote-dependency", "STATUS",
                             "what the service's dependency check reports (Available, Missing, ...)");
  CommandRegistry::AddOption("analytics-collector", "URL", "where analytics batches are uploaded (default: none)");
  CommandRegistry::AddOption("link", "URL", "an incoming link that opens the first launch");
  GameHost::AddInstaller("services", Install);
  RegisterVerbs();
  RegisterServicesCommands();
}

}  // namespace pc
