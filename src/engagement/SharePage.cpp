/*
 * Adds a delayed close button to the pop-up page and handles the share tap: ShareClick marks
 * sharing as done, calls the manager's share and starts the coin payment before closing.
 */
#include "engagement/SharePage.h"

#include "ads/AdManager.h"
#include "foundation/PrefKeys.h"
#include "platform/tween/Tween.h"

namespace pc {

std::string SharePage::OpenText() const { return AdManager::instance ? AdManager::instance->ShareDesc : std::string(); }

void SharePage::Open() {
  TextPopUpPage::Open();
  if (!CloseBtn) return;
  Tween::Stop(CloseBtn.get());
  // The grow-in ends at the scale the button has now, so one cut short by reopening must not leave
  // it partly grown.
  CloseBtn->transform().setLocalScale(Vector3{1, 1, 1});
  (void)Tween::ScaleFrom(CloseBtn.get()).x(0).y(0).time(0.5f).delay(2.5f).ease(Ease::spring).Start();
  // Scaled to nothing, the button cannot be hit by a finger until it grows in.
  auto* button = CloseBtn->GetComponent<Button>();
  if (!button) return;
  button->interactable = false;
  // Without this, a page reopened after 1 s would have its button enabled at 2.5 s instead of 3.5
  // s.
  CancelInvoke("CloseBtnShown");
  Invoke("CloseBtnShown", 2.5f, [close = Ref<Button>(button)] {
    if (close) close->interactable = true;
  });
}

void SharePage::ShareClick() {
  PrefKeys::IsFBShared.Set("true");
  AdManager* manager = AdManager::instance.get();
  if (manager) {
    // Passes no reward, since the routine below pays the coins.
    manager->FacebookShare(0);
    if (manager->ShareCoins > 0) {
      manager->StartRoutine(manager->AddCoinsWithDelay(2, manager->ShareCoins, AdManager::RewardDescType::Sharing));
    }
  }
  Close();
}

}  // namespace pc
