#pragma once
// The pop-up that thanks the player for a coin reward and offers another
// video for more coins. Its close button comes in late.

#include "ads/AdManager.h"
#include "platform/engine/Behaviour.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Object.h"
#include "platform/ui/Widgets.h"

namespace pc {

class CoinsAddedPopUp : public Behaviour {
 public:
  const char* typeName() const override { return "CoinsAddedPopUp"; }

  static inline Ref<CoinsAddedPopUp> instance;

  // The whole pop-up, shown and hidden; the component itself stays on a live object.
  Ref<GameObject> Page;
  Ref<GameObject> PopUp;
  Ref<GameObject> CloseBtn;
  Ref<Text> Desc;
  Ref<Text> RewardDesc;

  void Awake() override;

  void Open(int Coins, AdManager::RewardDescType rewardType);
  void Close();
  void WatchVideoClick();

  bool isOpen() const;

  static constexpr float kCloseBtnDelay = 2.5f;

 private:
  void AnimateIn();
};

}  // namespace pc
