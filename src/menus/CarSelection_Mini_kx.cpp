/*
 * A tap stores the car in the static carIndex and then calls the other parts of the selection
 * page. Each of them is optional: an absent one is skipped and the rest still run.
 */
#include "menus/CarSelection_Mini_kx.h"

#include "foundation/SoundManager.h"
#include "menus/UI_manager.h"
#include "menus/carSelectionUI.h"
#include "menus/car_details_kx.h"
#include "platform/engine/Log.h"

namespace pc {

void CarSelection_Mini_kx::Awake() { mee = this; }

void CarSelection_Mini_kx::OnEnable() {
  if (showLockedCarsFirst && myScrollRect) myScrollRect->horizontalNormalizedPosition = 1;
}

void CarSelection_Mini_kx::onMiniCarClick(int carID) {
  if (SoundManager::_instance) SoundManager::_instance->play("EngineStart");
  carIndex = carID;
  // Must follow the write to carIndex, which the garage reads for price and lock.
  if (UI_manager::_instance) UI_manager::_instance->CheckPriceAndLock_kx();
  // A bad index, an empty button slot and an unset border all end in the same error, while
  // carIndex keeps the new value.
  if (carID >= 0 && static_cast<size_t>(carID) < allButtons.size() && allButtons[carID] && selectionBorder) {
    selectionBorder->transform().SetParent(&allButtons[carID]->transform(), false);
    if (auto* rect = selectionBorder->gameObject()->GetComponent<RectTransform>()) {
      rect->sizeDelta = {256, 128};
      rect->setAnchoredPosition({0, 0});
    }
  } else {
    Debug::LogError("CarSelection_Mini_kx: no small car button for car " + std::to_string(carID));
  }
  if (carSelectionUI::max && carSelectionUI::max->currentCarDetails) {
    carSelectionUI::max->currentCarDetails->showCarDetailsFor(carID);
  }
}

void CarSelection_Mini_kx::moveSliderToThisCar(int CarID) {
  if (!myScrollRect) return;
  // Each car takes 0.05 of the scroll range: car 4 gives 0.2, and car 20 gives 1, the end of the
  // row.
  myScrollRect->horizontalNormalizedPosition = showLockedCarsFirst ? 1.0f : static_cast<float>(CarID) * 0.05f;
}

void CarSelection_Mini_kx::ResetForLaunch() {
  carIndex = 0;
  showLockedCarsFirst = false;
}

}  // namespace pc
