#pragma once
// The lighter start-up object: the service check and two reminders, without
// remote values, analytics or ads.

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/Behaviour.h"

namespace pc {

class ZVK_2020_FirebaseManager : public Behaviour {
 public:
  const char* typeName() const override { return "ZVK_2020_FirebaseManager"; }

  static inline bool testerMode = false;
  // Set by the check's completion on the service's thread.
  static inline std::atomic<bool> isInitDone{false};
  bool onTimeFireInit = false;
  std::vector<std::string> LocalNotifications;

  static void ResetForLaunch();

  void Start() override;
  void Update() override;

 private:
  struct CheckState;
  void ReportCheck();
  std::shared_ptr<CheckState> m_check;
};

}  // namespace pc
