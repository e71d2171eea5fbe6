#pragma once
// The texts of the reminders scheduled at every launch, and the saved time
// the reminders are counted from.

#include <chrono>
#include <string>
#include <vector>

#include "platform/engine/Behaviour.h"
#include "platform/engine/Object.h"

namespace pc {

class NotificationController : public Behaviour {
 public:
  const char* typeName() const override { return "NotificationController"; }

  static inline Ref<NotificationController> instance;
  static inline const std::string keyy = "NotificationTime";

  // Entries 0 and 1 are the texts of the start reminders.
  std::vector<std::string> LocalNotifications;

  // Settings of an outside push service that nothing in the game reads.
  std::string OneSignalAppID = "00000000-0000-0000-0000-000000000000";
  std::string GoogleProjectID = "000000000000";
  int duration = 48;
  std::vector<std::string> rewardTypes;
  std::vector<int> rewardCoins;

  void Awake() override;
  void OnDestroy() override;

  // The time since the saved "NotificationTime"; zero when none is saved or
  // the saved text is not a date and time (then an error is logged).
  static std::chrono::seconds GetFromLastTimer();
};

}  // namespace pc
