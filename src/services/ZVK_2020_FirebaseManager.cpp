/*
 * Starts the remote-configuration dependency check, registers the notification channels and
 * schedules two reminders from LocalNotifications. The check's result travels through an atomic
 * that Update polls, so its outcome is logged from Update and not from the completion callback.
 * ResetForLaunch clears the two static flags, which outlive any single instance.
 */
#include "services/ZVK_2020_FirebaseManager.h"

#include <chrono>

#include "foundation/PrefKeys.h"
#include "platform/cloud/RemoteConfig.h"
#include "platform/engine/Log.h"
#include "services/CloudServices.h"
#include "services/NotificationSchedule.h"

namespace pc {

// Shared by the object and the callback, so a late result still has a place to land once the
// object is gone. kPending must differ from every DependencyStatus value, or that outcome would
// never be reported.
struct ZVK_2020_FirebaseManager::CheckState {
  static constexpr int kPending = -1;
  std::atomic<int> status{kPending};
  bool reported = false;
};

void ZVK_2020_FirebaseManager::ResetForLaunch() {
  testerMode = false;
  isInitDone = false;
}

void ZVK_2020_FirebaseManager::Start() {
  using namespace std::chrono_literals;
  if (PrefKeys::Qorvalund.Has()) testerMode = true;
  if (RemoteConfigService* service = CloudServices::remoteConfig) {
    m_check = std::make_shared<CheckState>();
    // Captures the shared state and not `this`, because the completion may come after the object's
    // end; isInitDone is static and needs no object.
    service->CheckAndFixDependenciesAsync([check = m_check](DependencyStatus status) {
      if (status == DependencyStatus::Available) isInitDone = true;
      // Pairs with the acquire load in ReportCheck.
      check->status.store(static_cast<int>(status), std::memory_order_release);
    });
  } else {
    Debug::LogError("Could not resolve all Firebase dependencies: no remote-configuration service in this build");
  }
  NotificationSchedule::RegisterStartChannels();
  // Texts 0 and 1 are read below; with fewer, Start ends here with the check and the channels
  // already set up.
  if (LocalNotifications.size() < 2) {
    Debug::LogError("ZVK_2020_FirebaseManager.LocalNotifications holds " + std::to_string(LocalNotifications.size()) +
                    " texts, 2 are needed: its notifications are not scheduled");
    return;
  }
  NotificationSchedule::Send("vaultrix", "Rovex New Challenge request from neighbour!", LocalNotifications[0], "", "",
                             24h);
  NotificationSchedule::Send("vaultrix2", "Rovex New Friend request..!", LocalNotifications[1], "", "", 10s);
}

void ZVK_2020_FirebaseManager::ReportCheck() {
  if (!m_check || m_check->reported) return;
  int status = m_check->status.load(std::memory_order_acquire);
  if (status == CheckState::kPending) return;
  m_check->reported = true;
  auto s = static_cast<DependencyStatus>(status);
  if (s != DependencyStatus::Available) {
    Debug::LogError(std::string("Could not resolve all Firebase dependencies: ") + ToString(s));
  }
}

void ZVK_2020_FirebaseManager::Update() {
  ReportCheck();
  // The flag belongs to the instance while isInitDone is static, so a later instance can log on
  // its first Update.
  if (isInitDone && !onTimeFireInit) {
    onTimeFireInit = true;
    // It waits on an empty list of tasks, so the wait ends at once.
    Debug::Log("RemoteConfig done..!");
  }
}

}  // namespace pc
