/*
 * Brings the page's buttons in one after another and pays coins for a rewarded video. The video's
 * callback runs later and leads into AddVideoRewardCoins, which writes the stored balance first
 * and the on-screen counter second.
 */
#include "menus/carSelectionUI.h"

#include <algorithm>
#include <limits>

#include "ads/AdManager.h"
#include "foundation/PrefKeys.h"
#include "menus/CoinCounterManager.h"
#include "menus/UI_manager.h"
#include "menus/car_details_kx.h"
#include "platform/tween/Tween.h"
#include "platform/ui/Widgets.h"

namespace pc {

void carSelectionUI::Awake() { max = this; }

// At the enabling, not a frame later: the buttons are on their start at once.
void carSelectionUI::OnEnable() { Tween_Car(); }

// Each button springs up from zero scale, 0.1 s after the one before: with StartAfter 2, the third
// button (i = 2) waits (2 + 2) * 0.1 = 0.4 s.
void carSelectionUI::Tween_Car() {
  for (size_t i = 0; i < buttons.size(); ++i) {
    Tween::ScaleFrom(buttons[i].get())
        .x(0)
        .y(0)
        .local()
        .time(0.5f)
        .delay((StartAfter + static_cast<float>(i)) * 0.1f)
        .ease(Ease::spring)
        .Start();
  }
}

void carSelectionUI::getMoreCoins() {
  if (!AdManager::instance) return;
  Ref<carSelectionUI> self = this;
  AdManager::instance->ShowRewardVideoWithCallback([self](bool rewarded) {
    // The page may be gone by the time the video ends, so self is tested again before use.
    if (!rewarded || !self) return;
    constexpr int kCoins = 100;
    self->AddVideoRewardCoins(kCoins);
    AdManager::ShowToast(std::to_string(kCoins) + " Coins added successfully");
  });
}

void carSelectionUI::AddVideoRewardCoins(int coinsToadd) {
  // Added in 64 bits so the clamp sees the true sum: 2147483600 + 100 is stored as 2147483647.
  const int64_t sum = static_cast<int64_t>(PrefKeys::InGameCoins.Get()) + coinsToadd;
  const int total = static_cast<int>(
      std::clamp<int64_t>(sum, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
  PrefKeys::InGameCoins.Set(total);
  if (UI_manager::_instance) {
    UI_manager::_instance->totalCoins = total;
    CoinCounterManager::CountTo(UI_manager::_instance->totalCoinsText.get(), total);
  }
}

}  // namespace pc
