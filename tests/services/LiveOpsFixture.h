#pragma once
// A launch of the live-ops objects on a stack engine, with the real
// remote-config stand-in (values in memory), the trace and the log at hand.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/cloud/RemoteConfig.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/engine/Trace.h"
#include "services/AwaitedFields.h"
#include "services/CloudServices.h"
#include "services/Firebase_Manager_kx.h"
#include "services/NotificationController.h"
#include "services/ZVK_2020_FirebaseManager.h"

namespace pc::testing {

struct LiveOpsOptions {
  bool notificationController = true;
  std::vector<std::string> texts = {"A", "B", "C"};
  DependencyStatus dependency = DependencyStatus::Available;
  // Extra objects of the test's own scene, built before the manager.
  std::function<void()> before;
};

class LiveOpsTest : public ::testing::Test {
 protected:
  LiveOpsTest() {
    Log::Clear();
    Firebase_Manager_kx::ResetForLaunch();
    ZVK_2020_FirebaseManager::ResetForLaunch();
    awaited::ResetForLaunch();
    NotificationController::instance = nullptr;
  }
  ~LiveOpsTest() override {
    engine.reset();
    CloudServices::remoteConfig = nullptr;
    CloudServices::analytics = nullptr;
    CloudServices::notifications = nullptr;
    CloudServices::links = nullptr;
  }

  void Launch(LiveOpsOptions options = {}) {
    RemoteConfigSettings rs;
    rs.dependencyStatus = options.dependency;
    remote = std::make_unique<LocalRemoteConfig>(rs);
    for (const auto& [k, v] : remoteValues) remote->SetRemoteValue(k, v);
    CloudServices::remoteConfig = remote.get();
    engine = std::make_unique<Engine>();
    engine->SetBuildList({{"Boot", [options] {
                             if (options.before) options.before();
                             if (options.notificationController) {
                               auto* n =
                                   GameObject::Create("NotificationController")->AddComponent<NotificationController>();
                               n->LocalNotifications = options.texts;
                             }
                             GameObject::Create("Firebase_Manager_kx")->AddComponent<Firebase_Manager_kx>();
                           }}});
    engine->Boot();
    engine->Step();
  }

  // Frames of 1/60 s until `done` holds or a real second has passed (completions run on a worker).
  bool StepUntil(const std::function<bool()>& done) {
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!done()) {
      if (std::chrono::steady_clock::now() > until) return false;
      engine->Step(1.0 / 60);
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return true;
  }

  bool RemoteRead() {
    return StepUntil([] { return Firebase_Manager_kx::mee && Firebase_Manager_kx::mee->onTimeDone; });
  }

  std::vector<TraceEvent> Events(std::string_view kind) const {
    std::vector<TraceEvent> out;
    for (const TraceEvent& e : engine->trace().events()) {
      if (e.kind == kind) out.push_back(e);
    }
    return out;
  }

  std::vector<std::pair<std::string, std::string>> remoteValues;
  std::unique_ptr<LocalRemoteConfig> remote;
  std::unique_ptr<Engine> engine;
};

}  // namespace pc::testing
