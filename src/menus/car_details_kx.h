#pragma once
// The three statistic bars of the viewed car (speed, acceleration,
// suspension); each can be raised for a rewarded video until the menu reloads.

#include <vector>

#include "platform/engine/Behaviour.h"
#include "platform/engine/Object.h"
#include "platform/ui/Widgets.h"

namespace pc {

class car_details_kx : public Behaviour {
 public:
  const char* typeName() const override { return "car_details_kx"; }

  Ref<Image> torc, accelaration, suspension;
  // Each bar's value in figures, as a share of a full bar ("72%").
  Ref<Text> torcValue, accelarationValue, suspensionValue;
  int tempCarId = 0;
  float neededTorck = 0, neededAccelaration = 0, neededSuspension = 0;
  // By car index, 0 to 1; filled by the scene from the car table.
  std::vector<float> torcs, accelarations, suspensions;

  void showCarDetailsFor(int CarID);
  void watchVideoForSpeedClick();
  void watchVideoForAccelarationClick();
  void watchVideoForSuspensionClick();

 private:
  void Raise(std::vector<float>& values, float& shown, const Ref<Image>& bar, const Ref<Text>& figure);
  float Entry(const std::vector<float>& values, int carId, const char* list) const;
};

}  // namespace pc
