/*
 * Shows one car's three statistics as bars with percentages and raises one of them when a rewarded
 * video pays out. showCarDetailsFor remembers the car and copies its list entries into the needed
 * values; a later Raise changes both the list and that copy, then redraws the bar. It therefore
 * has to run before a raise can reach the intended car.
 */
#include "menus/car_details_kx.h"

#include <cmath>
#include <string>

#include "ads/AdManager.h"
#include "foundation/CarTable.h"
#include "platform/engine/Log.h"
#include "platform/tween/Tween.h"

namespace pc {
namespace {
void BarTo(const Ref<Image>& bar, const Ref<Text>& figure, float value) {
  if (figure) figure->text = std::to_string(static_cast<int>(std::lround(value * 100))) + "%";
  if (!bar) return;
  Tween::ScaleTo(bar->gameObject(), {value, 1, 1}).time(0.5f).Start();
}
}  // namespace

// An index outside the list is logged and answered with a CarSpec::Stats default.
float car_details_kx::Entry(const std::vector<float>& values, int carId, const char* list) const {
  if (carId >= 0 && static_cast<size_t>(carId) < values.size()) return values[carId];
  Debug::LogError(std::string("car_details_kx: no ") + list + " for car " + std::to_string(carId) +
                  "; showing the default");
  const CarSpec::Stats defaults;
  // The list is recognised by its address, so callers must pass the member vector itself; a copy
  // would fall through to the suspension default.
  if (&values == &torcs) return defaults.speed;
  if (&values == &accelarations) return defaults.acceleration;
  return defaults.suspension;
}

void car_details_kx::showCarDetailsFor(int CarID) {
  tempCarId = CarID;
  gameObject()->SetActive(true);
  transform().setLocalScale({0, 1, 1});
  transform().setLocalScale({1, 1, 1});
  neededTorck = Entry(torcs, CarID, "speed");
  neededAccelaration = Entry(accelarations, CarID, "acceleration");
  neededSuspension = Entry(suspensions, CarID, "suspension");
  // Emptied before BarTo, so that each bar grows from zero and not from the previous car's value.
  for (const Ref<Image>* bar : {&torc, &accelaration, &suspension}) {
    if (*bar) (*bar)->transform().setLocalScale({0, 1, 1});
  }
  BarTo(torc, torcValue, neededTorck);
  BarTo(accelaration, accelarationValue, neededAccelaration);
  BarTo(suspension, suspensionValue, neededSuspension);
}

// Both values and shown are references to members, so the raise is still there when this car is
// shown again.
void car_details_kx::Raise(std::vector<float>& values, float& shown, const Ref<Image>& bar, const Ref<Text>& figure) {
  // A bar already at 1 or more gains nothing and is only redrawn.
  if (shown < 1) {
    if (tempCarId < 0) return;
    // A car beyond the list was shown with a default, so the list grows with that value first:
    // shown at 0.5, it is raised to 0.7.
    if (static_cast<size_t>(tempCarId) >= values.size()) values.resize(static_cast<size_t>(tempCarId) + 1, shown);
    values[tempCarId] += 0.2f;
    shown = values[tempCarId];
  }
  BarTo(bar, figure, shown);
}

void car_details_kx::watchVideoForSpeedClick() {
  if (!AdManager::instance) return;
  Ref<car_details_kx> self = this;
  AdManager::instance->ShowRewardVideoWithCallback([self](bool rewarded) {
    if (rewarded && self) self->Raise(self->torcs, self->neededTorck, self->torc, self->torcValue);
  });
}

void car_details_kx::watchVideoForAccelarationClick() {
  if (!AdManager::instance) return;
  Ref<car_details_kx> self = this;
  AdManager::instance->ShowRewardVideoWithCallback([self](bool rewarded) {
    if (rewarded && self) {
      self->Raise(self->accelarations, self->neededAccelaration, self->accelaration, self->accelarationValue);
    }
  });
}

void car_details_kx::watchVideoForSuspensionClick() {
  if (!AdManager::instance) return;
  Ref<car_details_kx> self = this;
  AdManager::instance->ShowRewardVideoWithCallback([self](bool rewarded) {
    if (rewarded && self) {
      self->Raise(self->suspensions, self->neededSuspension, self->suspension, self->suspensionValue);
    }
  });
}

}  // namespace pc
