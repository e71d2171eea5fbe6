// The kept live-ops objects of the boot scene: the notification texts and the
// manager that reads the remote values, starts the ads and handles links.
#include "platform/ui/Widgets.h"
#include "scenes/BootScene.h"
#include "services/Firebase_Manager_kx.h"
#include "services/NotificationController.h"

namespace pc {

void BuildLiveOpsServices(BootScene&) {
  GameObject* texts = CreateKeptRoot("NotificationController");
  auto* controller = texts->AddComponent<NotificationController>();
  controller->LocalNotifications = {
      "Your police car is fuelled up: the new ramps are waiting!",
      "A new stunt level is open, officer. Jump in now!",
      "Your daily coins are ready to collect.",
  };

  GameObject* root = CreateKeptRoot("Firebase_Manager_kx");
  auto* manager = root->AddComponent<Firebase_Manager_kx>();
  GameObject* console = CreateScreenObject("LoggerConsole", root);
  console->AddComponent<Text>()->text = "debug console";
  console->SetActive(false);
  manager->loggerObj = console;
}

}  // namespace pc
