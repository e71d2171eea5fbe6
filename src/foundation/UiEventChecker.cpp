#include "foundation/UiEventChecker.h"

#include "platform/engine/Engine.h"
#include "platform/ui/Widgets.h"

namespace pc {

void UiEventChecker::Awake() {
  // Searched, not asked of EventSystem::current(): a dispatcher later in this
  // scene has not been enabled yet.
  for (GameObject* root : Engine::current().AllRoots()) {
    if (root->destroyRequested()) continue;
    if (root->GetComponentInChildren<EventSystem>()) return;
  }
  GameObject* go = GameObject::Create("EventSystem");
  go->AddComponent<EventSystem>();
  go->AddComponent<StandaloneInputModule>()->forceModuleActive = true;
}

}  // namespace pc
