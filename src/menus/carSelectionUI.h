#pragma once
// The car selection page: the entrance of its buttons, coins for a rewarded
// video, and the coin payment the reward delivery also uses.

#include <vector>

#include "platform/engine/Behaviour.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Object.h"

namespace pc {

class car_details_kx;

class carSelectionUI : public Behaviour {
 public:
  const char* typeName() const override { return "carSelectionUI"; }

  static inline Ref<carSelectionUI> max;

  std::vector<Ref<GameObject>> buttons;
  float StartAfter = 0;
  Ref<car_details_kx> currentCarDetails;

  void Awake() override;
  void OnEnable() override;

  void Tween_Car();
  void getMoreCoins();
  // Saturates at the largest balance instead of wrapping to a negative one.
  void AddVideoRewardCoins(int coinsToadd);
};

}  // namespace pc
