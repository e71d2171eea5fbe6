#pragma once
// Launches of the live-ops objects on a stack engine: the real remote-config
// stand-in (values in memory), the notification store and the analytics queue
// in a folder of the test's own, and, when asked, the session manager and the
// ad controller on stand-in networks, as the boot scene holds them.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "ads/AdController.h"
#include "ads/AdManager.h"
#include "ads/AdNetworks.h"
#include "foundation/PoliceCar_Gameconfigs.h"
#include "platform/ads/AdsSimulation.h"
#include "platform/cloud/Analytics.h"
#include "platform/cloud/RemoteConfig.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/engine/Prefab.h"
#include "platform/engine/PrefsBackend.h"
#include "platform/engine/Trace.h"
#include "platform/notifications/Notifications.h"
#include "services/AwaitedFields.h"
#include "services/CloudServices.h"
#include "services/Firebase_Manager_kx.h"
#include "services/NotificationController.h"
#include "services/ZVK_2020_FirebaseManager.h"
#include "support/WaitFor.h"

namespace pc::testing {

// Tests fill this with designated initializers, which C++ accepts only in the order of
// declaration, so moving a member can stop callers from compiling.
struct LiveOpsOptions {
  bool notificationController = true;
  std::vector<std::string> texts = {"A", "B", "C"};
  DependencyStatus dependency = DependencyStatus::Available;
  // A source the fetch reads; empty: the remote holds the test's values alone.
  std::string source{};
  bool manager = true;  // Firebase_Manager_kx
  bool ads = true;      // AdManager and AdController on stand-in networks
  bool zvk = false;     // ZVK_2020_FirebaseManager, with the same texts
  std::string activeScene = "Boot";
};

class LiveOpsTest : public ::testing::Test {
 protected:
  // The process id keeps parallel test processes apart and the serial keeps the fixtures of one
  // process apart; a folder left by an earlier process with the same id is removed first.
  LiveOpsTest() {
    static int serial = 0;
    folder = std::filesystem::temp_directory_path() /
             ("pc_liveops_" + std::to_string(::getpid()) + "_" + std::to_string(++serial));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    Log::Clear();
  }
  // Members are destroyed only after this body, so the stores have to be closed here, before their
  // folder is deleted.
  ~LiveOpsTest() override {
    Shutdown();
    std::filesystem::remove_all(folder);
  }

  // One launch on the test's folder (its prefs, notifications and analytics survive the next).
  void Launch(LiveOpsOptions o = {}) {
    // The old engine and stores go before the statics are reset and before the same folder is
    // opened again.
    Shutdown();
    Firebase_Manager_kx::ResetForLaunch();
    ZVK_2020_FirebaseManager::ResetForLaunch();
    awaited::ResetForLaunch();
    AdController::ResetForLaunch();
    AdManager::ResetPolicyForLaunch();
    PoliceCar_Gameconfigs::ResetForLaunch();
    NotificationController::instance = nullptr;

    RemoteConfigSettings rs;
    rs.dependencyStatus = o.dependency;
    rs.source = o.source;
    remote = std::make_unique<LocalRemoteConfig>(rs);
    // Set before the boot, so a fetch made by the starting manager already finds these values.
    for (const auto& [k, v] : remoteValues) remote->SetRemoteValue(k, v);
    notifications = std::make_unique<SqliteNotifications>(folder);
    AnalyticsSettings as;
    as.dataFolder = folder;
    analytics = std::make_unique<SqliteAnalytics>(as);
    // Plain pointers to what the fixture owns; they have to be in place before Boot creates the
    // objects that use them.
    CloudServices::remoteConfig = remote.get();
    CloudServices::notifications = notifications.get();
    CloudServices::analytics = analytics.get();

    EngineOptions eo;
    eo.prefs = OpenSqlitePrefs(folder);
    eo.device.model = "Pixel Test";
    engine = std::make_unique<Engine>(std::move(eo));
    engine->prefs().SetStringValue("IsGotWelcomeGift", "true");
    if (o.ads) {
      sim = std::make_unique<AdsSimulation>(adsHost, AdsProfile::Default());
      AdNetworks::Install(&sim->mediation(), &sim->second());
    }
    // The options are captured by value because the builder stays in the engine's build list after
    // Launch has returned.
    engine->SetBuildList(
        {{"Boot", [o] { BuildScene(o); }}, {"MainMenu", [] {}}, {"Zantorel", [] {}}, {"Zantorel_carJump", [] {}}});
    engine->Boot();
    engine->Step(1.0 / 60);
    if (o.activeScene != "Boot") {
      engine->LoadScene(o.activeScene);
      // A load may take a few frames to become active; after three frames the loop gives up
      // without an error.
      for (int i = 0; i < 3 && engine->activeScene().name != o.activeScene; ++i) engine->Step(1.0 / 60);
    }
  }

  // The engine goes first, while the networks and services its objects use are still there, and
  // the global pointers are cleared before their owners are freed. Resetting an empty pointer does
  // nothing, so this can run before the first launch and twice in a row.
  void Shutdown() {
    engine.reset();
    AdNetworks::Uninstall();
    sim.reset();
    CloudServices::remoteConfig = nullptr;
    CloudServices::analytics = nullptr;
    CloudServices::notifications = nullptr;
    CloudServices::links = nullptr;
    remote.reset();
    analytics.reset();
    notifications.reset();
  }

  // Frames of 1/60 s until `done` holds (completions run on a worker).
  bool StepUntil(const std::function<bool()>& done) {
    return PollUntil(done, [this] { engine->Step(1.0 / 60); });
  }
  // Until the worker has brought what `done` waits for, with no frame meanwhile: game time
  // stands still however long the worker takes.
  static bool AwaitWorker(const std::function<bool()>& done) { return PollUntil(done); }
  void Seconds(double s) {
    double end = engine->time().unscaledTime + s;
    while (engine->time().unscaledTime + 1e-9 < end) engine->Step(1.0 / 60);
  }
  bool RemoteRead() {
    return StepUntil([] { return Firebase_Manager_kx::mee && Firebase_Manager_kx::mee->onTimeDone; });
  }
  bool ServiceUsable() {
    return StepUntil([] { return Firebase_Manager_kx::isInitDone.load(); });
  }

  std::vector<TraceEvent> Events(std::string_view kind) const {
    std::vector<TraceEvent> out;
    for (const TraceEvent& e : engine->trace().events()) {
      if (e.kind == kind) out.push_back(e);
    }
    return out;
  }
  // Index in the trace of the first event of a kind with a field value, or -1.
  int IndexOf(std::string_view kind, std::string_view field, std::string_view value) const {
    // Two results can be compared to see which event came first, once neither is -1.
    const auto& all = engine->trace().events();
    for (size_t i = 0; i < all.size(); ++i) {
      if (all[i].kind == kind && all[i].FieldText(field) == value) return static_cast<int>(i);
    }
    return -1;
  }
  std::vector<std::string> EventNames() const {
    std::vector<std::string> out;
    for (const TraceEvent& e : engine->trace().events()) {
      if (e.kind == "event") out.push_back(e.FieldText("name"));
    }
    return out;
  }
  bool AdsStarted() const { return AdController::instance && AdController::instance->started(); }

  std::filesystem::path folder;
  std::vector<std::pair<std::string, std::string>> remoteValues;
  std::unique_ptr<LocalRemoteConfig> remote;
  std::unique_ptr<SqliteNotifications> notifications;
  std::unique_ptr<SqliteAnalytics> analytics;
  // Declared before sim, which is built on it, so it is destroyed after it.
  EngineAdsHost adsHost;
  std::unique_ptr<AdsSimulation> sim;
  std::unique_ptr<Engine> engine;

 private:
  static void BuildScene(const LiveOpsOptions& o) {
    // Kept objects outlive the Boot scene, so they are still there when Launch moves on to another
    // activeScene.
    auto keep = [](GameObject* go) {
      DontDestroyOnLoad(go);
      return go;
    };
    if (o.ads) {
      GameObject* session = keep(GameObject::Create("AdManager"));
      session->AddComponent<AdManager>()->Loading = GameObject::Create("Loading", session);
      keep(GameObject::Create("AdController"))->AddComponent<AdController>();
    }
    if (o.notificationController) {
      keep(GameObject::Create("NotificationController"))->AddComponent<NotificationController>()->LocalNotifications =
          o.texts;
    }
    if (o.manager) {
      GameObject* root = keep(GameObject::Create("Firebase_Manager_kx"));
      auto* manager = root->AddComponent<Firebase_Manager_kx>();
      GameObject* console = GameObject::Create("LoggerConsole", root);
      console->SetActive(false);
      manager->loggerObj = console;
    }
    if (o.zvk) {
      keep(GameObject::Create("ZVK_2020_FirebaseManager"))
          ->AddComponent<ZVK_2020_FirebaseManager>()
          ->LocalNotifications = o.texts;
    }
  }
};

}  // namespace pc::testing
