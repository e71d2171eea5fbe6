#pragma once
// The car-jump scene: the upgrade screen (bonus, engine, boost bought with
// coins or videos), tap to play, placing the player's car, and what the car
// rules and stop zones need (result screen, distance, effects). Each scene
// start adds 30 to the stored launch acceleration "flyboost"; the car is given
// it up to maxFlyboost.

#include <array>
#include <limits>
#include <vector>

#include "platform/engine/Behaviour.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Prefab.h"
#include "platform/ui/Widgets.h"

namespace pc {

class GameOverController;
class LevelSelection;

class CarJump_GameManager : public Behaviour {
 public:
  const char* typeName() const override { return "CarJump_GameManager"; }
  static inline Ref<CarJump_GameManager> mee;

  float distance = 0;
  // The car's launch acceleration is the stored "flyboost" up to this: the landing area's stop
  // zones are laid out for every flight within it (the scene sets it from its layout).
  int maxFlyboost = std::numeric_limits<int>::max();
  Ref<Text> distanceText;
  std::vector<Prefab> cars;
  Ref<Transform> carStartPoint, rampLookAtObject;
  Ref<GameObject> GasButton, taptoPlayButton, levelsButton;
  Ref<Button> bonusButton, engineButton, boostButton;
  Ref<Text> BonusLevel, EngineLevel, BoostLevel;
  int BonusLevelNumber = 1, EngineLevelNumber = 1, BoostLevelNumber = 1;
  Ref<Text> BonusCostValue, EngineCostValue, BoostCostValue;
  int upgradeBonusCost = 0, upgradeEngineCost = 0, upgradeBoostCost = 0;
  std::array<Ref<GameObject>, 3> watchVideoButtons;
  Ref<GameObject> BonusDoopButton, EngineDoopButton, BoostDoopButton;
  int buttonPressCount = 0;
  Ref<Text> IngameCoinsText;
  Ref<LevelSelection> levelSelection;
  Ref<GameOverController> gameOver;
  Ref<Image> boostFillingImage;
  Ref<GameObject> RaysForSpeed;
  Prefab RockHitParticle;
  Ref<GameObject> cameraCut;
  Ref<GameObject> SecondLevelUnlockText;
  Ref<GameObject> finishTower;

  void Tap_to_Start();
  void BonusButtonClicked() { Upgrade(0); }
  void EngineButtonClicked() { Upgrade(1); }
  void BoostButtonClicked() { Upgrade(2); }
  void DelayDisableDoopButtons();
  void LevelSelectionButtonClick();
  void SkipButtonClick();
  void SelectedCarInstantiate();
  // Shows the second-ramp text and hides it again 2 s later.
  void ShowSecondLevelUnlockText();
  // The coin counter counts to the stored balance, after an upgrade and after
  // the result screen paid the jump's coins (the start writes it at once).
  void ShowCoins();

  void Awake() override;
  void Start() override;

 private:
  struct Upgradeable {
    const char* key;
    Button* button;
    Text* levelText;
    Text* costText;
    int* level;
    int* cost;
    GameObject* doop;
  };
  Upgradeable Slot(int k);
  void Upgrade(int k);
  void RefreshSelectable();
};

}  // namespace pc
