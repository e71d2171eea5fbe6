#pragma once
// The row of small car buttons on the car selection page: a tap makes that
// car the viewed one, frames it, and shows its price, lock and statistics.

#include <vector>

#include "platform/engine/Behaviour.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Object.h"
#include "platform/ui/Widgets.h"

namespace pc {

class CarSelection_Mini_kx : public Behaviour {
 public:
  const char* typeName() const override { return "CarSelection_Mini_kx"; }

  static inline Ref<CarSelection_Mini_kx> mee;
  // The viewed car, read by the garage for price, lock, buy and choice.
  static inline int carIndex = 0;
  // Remote switch: the row starts scrolled to its end, where the locked cars are.
  static inline bool showLockedCarsFirst = false;

  Ref<ScrollRect> myScrollRect;
  Ref<Image> selectionBorder;
  std::vector<Ref<GameObject>> allButtons;

  void Awake() override;
  void OnEnable() override;

  void onMiniCarClick(int carID);
  void moveSliderToThisCar(int CarID);

  static void ResetForLaunch();
};

}  // namespace pc
