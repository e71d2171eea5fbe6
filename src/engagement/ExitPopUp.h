#pragma once
// The exit pop-up: owns the back key in every scene (a first press asks a
// question that depends on where the player is, a second closes it), and
// watches the application's focus. A loss of focus the game itself causes
// (an ad, the share sheet, a store page) is announced first; any other counts
// as the player leaving, and returning may unlock a level or a car.

#include <functional>

#include "platform/engine/Behaviour.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Object.h"
#include "platform/ui/Widgets.h"

namespace pc {

class ZVKContactUS;
class ZVK_VideoAd_kx;

class ExitPopUp : public Behaviour {
 public:
  const char* typeName() const override { return "ExitPopUp"; }

  static inline Ref<ExitPopUp> instance;
  Ref<GameObject> ExitInNoNet;  // the whole pop-up; hidden on creation
  Ref<GameObject> PopUp;
  Ref<Text> Description;
  Ref<GameObject> YesBtn;
  Ref<GameObject> NoBtn;
  Ref<GameObject> hiddenNo;
  Ref<GameObject> Closebutton;
  Ref<ZVKContactUS> WriteOrReward;
  Ref<ZVK_VideoAd_kx> videAd;
  bool isNativeExtiOpened = false;
  // True from creation until 2 s after the first announcement.
  bool expectedFocus = true;
  static inline bool needNoVideo = false;
  static inline bool givenUnlockForNotfocused = false;

  // What the screens of the running scene tell the pop-up. Each is held
  // weakly with the screen that set it, so a screen that has gone is skipped.
  struct LevelScreen {
    Ref<Behaviour> owner;           // the level manager of a ramp level or a car jump
    std::function<bool()> carAlive;  // the player's car is still in the run
    std::function<void()> completeRun;  // finish the run as completed (car jump)
  };
  struct GarageScreen {
    Ref<Behaviour> owner;
    std::function<bool()> carSelectionActive;
    std::function<bool()> levelSelectionActive;
    // Closes the page the back key closes before it asks anything (settings); true when one closed.
    std::function<bool()> closeTopPage;
  };
  static inline LevelScreen levelScreen;
  static inline GarageScreen garageScreen;

  void Awake() override;
  void Update() override;
  void OnApplicationFocus(bool hasFocus) override;

  void YesClick();
  void NoClick();
  void watchVideo();

  // The coming loss of focus is the game's own for the next 2 s.
  static void setExpectedFocus();
  void delayexpectedFocus();
  void delayQuit();
  void delayAdInExit();
  void hideCloseDelay();

  static void ResetForLaunch();

 private:
  void BackKey();
  void HidePopUp();
  void ReturnReward();
  bool InLevelScene(const char* scene) const;
  bool CarAlive() const;
  bool GarageCarSelection() const;
  bool GarageLevelSelection() const;
};

}  // namespace pc
