/*
 * Runs the screen before a jump: it places the chosen car, sells three upgrades for coins or for a
 * rewarded video, and clears the buttons once driving starts. Coins, upgrade levels and the fly
 * boost are kept in PrefsStore and read back when the scene starts, while prices are drawn afresh.
 * The upgrades share one code path, in which Slot maps an index to its widgets, level and cost,
 * and the same index picks the video offer. Start has to run before a purchase, because it sets
 * the prices that purchases and button states rest on.
 */
#include "carjump/CarJump_GameManager.h"

#include <algorithm>

#include "ads/AdManager.h"
#include "engagement/ExitPopUp.h"
#include "foundation/GameEnum.h"
#include "foundation/SoundManager.h"
#include "levels/GameOverController.h"
#include "levels/M_GameManager.h"
#include "levels/M_PlayerController.h"
#include "menus/CoinCounterManager.h"
#include "menus/LevelSelection.h"
#include "platform/engine/Log.h"
#include "platform/engine/PrefsStore.h"
#include "platform/engine/Random.h"
#include "platform/engine/SceneManager.h"
#include "platform/engine/Time.h"
#include "platform/vehicle/VehicleController.h"

namespace pc {
namespace {

// Does nothing when there is no sound manager, so callers need not check for one.
void Play(std::string_view name) {
  if (SoundManager* s = SoundManager::_instance.get()) s->play(name);
}

void SetText(const Ref<Text>& t, std::string s) {
  if (t) t->text = std::move(s);
}

}  // namespace

void CarJump_GameManager::Awake() {
  mee = this;
  // The launch slows time; a new scene always starts at the normal rate.
  Time::setTimeScale(1);
  // Yes on the back key's question ends a jump still in play as completed.
  Ref<CarJump_GameManager> self = this;
  // Hands over a test for whether a jump is in play and the action for yes. The action holds a Ref
  // and checks it, because it may run after this manager is gone.
  ExitPopUp::levelScreen = {this, [] { return M_GameManager::PlayerCarAlive; }, [self] {
                              if (!self || !self->gameOver) return;
                              self->gameOver->completionCause = "escape";
                              self->gameOver->LevelCompleted();
                            }};
}

// The level and cost pointers lead to this object's own members, so writing through them changes
// the manager itself. The widget pointers can be null and are checked where they are used. An
// index other than 0 or 1 yields the boost slot.
CarJump_GameManager::Upgradeable CarJump_GameManager::Slot(int k) {
  switch (k) {
    case 0: return {"BonusLevelNumber", bonusButton.get(), BonusLevel.get(), BonusCostValue.get(), &BonusLevelNumber, &upgradeBonusCost, BonusDoopButton.get()};
    case 1: return {"EngineLevelNumber", engineButton.get(), EngineLevel.get(), EngineCostValue.get(), &EngineLevelNumber, &upgradeEngineCost, EngineDoopButton.get()};
    default: return {"BoostLevelNumber", boostButton.get(), BoostLevel.get(), BoostCostValue.get(), &BoostLevelNumber, &upgradeBoostCost, BoostDoopButton.get()};
  }
}

void CarJump_GameManager::Start() {
  static constexpr const char* kTracks[] = {"bg", "bg1", "bg2"};
  Play(kTracks[Random::Range(0, 3)]);
  if (GasButton) GasButton->SetActive(false);
  for (int k = 0; k < 3; ++k) {
    // Kept off until the prices are drawn; RefreshSelectable then decides which buttons can be
    // pressed.
    if (Button* b = Slot(k).button) b->interactable = false;
  }
  SetText(IngameCoinsText, std::to_string(PrefsStore::GetInt(GameEnum::InGameCoins, 0)));
  SelectedCarInstantiate();
  for (int k = 0; k < 3; ++k) {
    Upgradeable s = Slot(k);
    *s.level = PrefsStore::GetInt(s.key, 1);
    if (s.levelText) s.levelText->text = "Level  " + std::to_string(*s.level);
    *s.cost = Random::Range(100, 300);
    if (s.costText) s.costText->text = std::to_string(*s.cost);
  }
  // Must follow the loop above, since it compares the coins with the prices just drawn.
  RefreshSelectable();
  if (PrefsStore::GetInt("2ndLevel", 0) == 1 && levelSelection && levelSelection->LevelButtons.size() > 1) {
    if (auto* b = levelSelection->LevelButtons[1] ? levelSelection->LevelButtons[1]->GetComponent<Button>() : nullptr) {
      b->interactable = true;
    }
  }
  // Each start of the scene adds 30 to the stored boost: with nothing stored, the first start
  // saves 130 and the next 160. The cap applies to the value given to the car, not to the stored
  // one.
  int flyboost = PrefsStore::GetInt("flyboost", 100) + 30;
  PrefsStore::SetInt("flyboost", flyboost);
  if (M_PlayerController* car = M_PlayerController::max.get()) {
    car->flyboost = std::min(PrefsStore::GetInt("flyboost", 100), maxFlyboost);
  } else {
    Debug::Log("CarJump_GameManager: no player car; flyboost is stored only");
  }
}

void CarJump_GameManager::SelectedCarInstantiate() {
  if (VehicleController::Player()) {
    Debug::LogError("Player Car already Instantiated...!!!");
    return;
  }
  if (cars.empty()) {
    Debug::LogError("CarJump_GameManager: the scene has no cars to place");
    return;
  }
  int index = PrefsStore::GetInt(GameEnum::selectedCar, 0);
  // A stored index can lie outside this scene's list, so it is checked before it is used as a
  // subscript.
  if (index < 0 || index >= static_cast<int>(cars.size())) {
    Debug::LogError("Selected_Car " + std::to_string(index) + " is outside the " + std::to_string(cars.size()) +
                    " cars of this scene; car 0 is placed");
    index = 0;
  }
  Vector3 at = carStartPoint ? carStartPoint->position() : Vector3{};
  Quaternion facing = Quaternion::identity();
  if (rampLookAtObject) {
    Vector3 to = rampLookAtObject->position() - at;
    // Dropping the height leaves only a turn about the vertical axis, so the car stands level even
    // when the target is higher. A target straight above the start leaves no direction to
    // normalize, and the car keeps the identity rotation.
    to.y = 0;
    if (to.magnitude() > 1e-4f) facing = Quaternion::LookRotation(to.normalized());
  }
  Instantiate(cars[static_cast<size_t>(index)], at, facing);
}

void CarJump_GameManager::RefreshSelectable() {
  int coins = PrefsStore::GetInt(GameEnum::InGameCoins, 0);
  for (int k = 0; k < 3; ++k) {
    Upgradeable s = Slot(k);
    // Having exactly the price is enough: at a cost of 150, 150 coins enable the button and 149 do
    // not.
    if (s.button) s.button->interactable = coins >= *s.cost;
  }
}

void CarJump_GameManager::Tap_to_Start() {
  Play("CLICK");
  if (taptoPlayButton) taptoPlayButton->SetActive(false);
  if (GasButton) GasButton->SetActive(true);
  for (int k = 0; k < 3; ++k) {
    if (Button* b = Slot(k).button) b->gameObject()->SetActive(false);
  }
  // The video offers are upgrade buttons too: none stays pressable while the car drives.
  for (const Ref<GameObject>& offer : watchVideoButtons) {
    if (offer) offer->SetActive(false);
  }
  if (levelsButton) levelsButton->SetActive(false);
}

void CarJump_GameManager::Upgrade(int k) {
  Play("CLICK");
  Upgradeable s = Slot(k);
  // An active video offer on this slot takes the place of the payment: the level then rises only
  // in the callback, and no coins are deducted.
  if (watchVideoButtons[static_cast<size_t>(k)] && watchVideoButtons[static_cast<size_t>(k)]->activeSelf()) {
    if (AdManager* ads = AdManager::instance.get()) {
      // The scene may be gone when the video closes.
      Ref<CarJump_GameManager> self = this;
      ads->ShowRewardVideoWithCallback([self, k](bool rewarded) {
        CarJump_GameManager* me = self.get();
        if (!rewarded || !me) return;
        // Looked up again, because the raw widget pointers taken before the video may no longer be
        // valid.
        Upgradeable slot = me->Slot(k);
        *slot.level += 1;
        if (slot.levelText) slot.levelText->text = "Level  " + std::to_string(*slot.level);
        PrefsStore::SetInt(slot.key, *slot.level);
        // A video that closes after Tap to Play brings no offer back over the driving.
        const bool upgrading = me->taptoPlayButton && me->taptoPlayButton->activeSelf();
        auto& offer = me->watchVideoButtons[static_cast<size_t>(Random::Range(0, 3))];
        if (offer && upgrading) offer->SetActive(true);
      });
    } else {
      Debug::Log("Upgrade: no ad manager; no video to show");
    }
  } else {
    // Together with the increment further down, a coin purchase counts 2 in slots 0 and 1 but 1 in
    // slot 2, and a video tap counts 1. Two purchases in slot 0 thus reach 4 and pass the
    // threshold.
    if (k != 2) ++buttonPressCount;
    // Expects the balance to cover the price, which is what RefreshSelectable enables the button
    // for. With 500 coins and a price of 150, 350 are stored.
    int coins = PrefsStore::GetInt(GameEnum::InGameCoins, 0) - *s.cost;
    PrefsStore::SetInt(GameEnum::InGameCoins, coins);
    ShowCoins();
    *s.level += 1;
    if (s.levelText) s.levelText->text = "Level  " + std::to_string(*s.level);
    PrefsStore::SetInt(s.key, *s.level);
  }
  *s.cost = Random::Range(100, 300) * 10;
  if (s.costText) s.costText->text = std::to_string(*s.cost);
  for (int j = 0; j < 3; ++j) {
    if (Button* b = Slot(j).button) b->interactable = false;
  }
  RefreshSelectable();
  ++buttonPressCount;
  if (buttonPressCount > 2) {
    // Hides the offers first, so that only the one for the slot just used is showing.
    for (auto& w : watchVideoButtons) {
      if (w) w->SetActive(false);
    }
    if (watchVideoButtons[static_cast<size_t>(k)]) watchVideoButtons[static_cast<size_t>(k)]->SetActive(true);
    // Has to come after RefreshSelectable, which may have disabled the button for lack of coins;
    // the video offer needs none.
    if (s.button) s.button->interactable = true;
  }
  if (s.doop) s.doop->SetActive(true);
  Invoke("DelayDisableDoopButtons", 2, &CarJump_GameManager::DelayDisableDoopButtons);
}

void CarJump_GameManager::DelayDisableDoopButtons() {
  for (const Ref<GameObject>& d : {BonusDoopButton, EngineDoopButton, BoostDoopButton}) {
    if (d) d->SetActive(false);
  }
}

void CarJump_GameManager::LevelSelectionButtonClick() {
  Play("CLICK");
  if (levelSelection) levelSelection->gameObject()->SetActive(true);
}

void CarJump_GameManager::SkipButtonClick() { SceneManager::LoadScene("MainMenu"); }

// Counts towards the stored balance, so a caller must save the new amount first.
void CarJump_GameManager::ShowCoins() {
  CoinCounterManager::CountTo(IngameCoinsText.get(), PrefsStore::GetInt(GameEnum::InGameCoins, 0));
}

void CarJump_GameManager::ShowSecondLevelUnlockText() {
  if (!SecondLevelUnlockText) return;
  SecondLevelUnlockText->SetActive(true);
  // The delayed call holds its own Ref to the text and checks it, so it does not depend on the
  // text still existing two seconds later.
  Ref<GameObject> text = SecondLevelUnlockText;
  Invoke("hideSecondLevelUnlockText", 2, [text] {
    if (text) text->SetActive(false);
  });
}

}  // namespace pc
