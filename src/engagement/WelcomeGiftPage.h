#pragma once
// The welcome page: the coin bonus of the very first launch and, reworded,
// the offer of a better car for a level or of a booster, each for a video.
// It sits on a kept object, so it stays on screen over scene changes.

#include <functional>

#include "platform/engine/Behaviour.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Object.h"
#include "platform/ui/Widgets.h"

namespace pc {

class WelcomeGiftPage : public Behaviour {
 public:
  const char* typeName() const override { return "WelcomeGiftPage"; }

  static inline Ref<WelcomeGiftPage> instance;
  Ref<GameObject> Page;   // what opening shows; hidden on creation
  Ref<GameObject> PopUp;  // the panel that slides in
  Ref<Text> Desc;
  Ref<Text> ClaimButtonTxt;
  Ref<GameObject> closeButton;
  static inline bool forUnlockCar = false;
  static inline bool forBooster = false;

  void Awake() override;

  void Open();
  // The level page that asks for a better car passes itself, how it loads the
  // level with the new car, and what it undoes when the player declines (it
  // waits for a load that will not come). A page that has gone is skipped.
  // False when the offer cannot be shown.
  bool Open_UnlockNewCar(Behaviour* levelPage = nullptr, std::function<void()> loadWithNewCar = {},
                         std::function<void()> onDecline = {});
  void Open_Booster();
  void claimBtnClick();
  void CloseNow();
  void delayshowClose();
  bool isOpen() const;

  // The car index that level `level` (counted from 1) asks for. Cars count from
  // 0, so car c is the player's car number c + 1, the level's own number; past
  // the last shipped car, the last car serves every level.
  static int CarForLevel(int level);

 private:
  void Show(float tweenTime);
  // An offer replaced or closed without its claim gives the level page back.
  void DropNewCarOffer();
  Ref<Behaviour> m_levelPage;
  std::function<void()> m_loadWithNewCar;
  std::function<void()> m_onDecline;
};

}  // namespace pc
