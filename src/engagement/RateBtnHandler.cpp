/*
 * Keeps a rate button clickable until the player has rated. Start settles the state from the
 * stored flag and wires the click to the manager's rate pop-up, while a RatePage subscription,
 * held only while the component is enabled, switches the button off once rating succeeds.
 */
#include "engagement/RateBtnHandler.h"

#include "ads/AdManager.h"
#include "engagement/RatePage.h"
#include "foundation/PrefKeys.h"
#include "platform/engine/GameObject.h"
#include "platform/ui/Widgets.h"

namespace pc {
namespace {
void SetInteractable(GameObject* go, bool on) {
  if (auto* button = go->GetComponent<Button>()) button->interactable = on;
}
}  // namespace

void RateBtnHandler::OnEnable() {
  RatePage::Subscribe(this, [this] { SuccessCallBack(); });
}

void RateBtnHandler::OnDisable() { RatePage::Unsubscribe(this); }

void RateBtnHandler::Start() {
  if (PrefKeys::IsRated.IsTrue()) {
    SetInteractable(gameObject(), false);
    return;
  }
  SetInteractable(gameObject(), true);
  if (auto* button = gameObject()->GetComponent<Button>()) {
    // The manager is looked up at click time, so it may appear after this runs.
    button->onClick.AddListener([] {
      if (AdManager::instance) AdManager::instance->ShowRatePopUp();
    });
  }
}

void RateBtnHandler::SuccessCallBack() { SetInteractable(gameObject(), false); }
void RateBtnHandler::FailCallBack() { SetInteractable(gameObject(), true); }

}  // namespace pc
