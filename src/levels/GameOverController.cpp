/*
 * Closes a run as completed or failed. Both paths pass a guard, swap the driving controls for a
 * result page, then report to ads, analytics and the trace; completion also pays coins and may
 * open the second level. The distance bar and the coin count are animated afterwards by timed
 * calls and do not affect what was paid. A rewarded video can add a second payment while the
 * screen still exists.
 */
#include "levels/GameOverController.h"

#include <cmath>

#include "ads/AdManager.h"
#include "ads/ZVK_VideoAd_kx.h"
#include "carjump/CarJump_GameManager.h"
#include "foundation/GameEnum.h"
#include "foundation/SoundManager.h"
#include "levels/M_GameManager.h"
#include "levels/M_PlayerController.h"
#include "levels/PreLevelFail.h"
#include "platform/engine/Log.h"
#include "platform/engine/PrefsStore.h"
#include "platform/engine/SceneManager.h"
#include "platform/engine/Time.h"
#include "platform/engine/Trace.h"
#include "menus/CoinCounterManager.h"
#include "menus/Level_selection_UI.h"
#include "services/Firebase_Manager_kx.h"

namespace pc {
namespace {

void Play(std::string_view name) {
  if (SoundManager* s = SoundManager::_instance.get()) s->play(name);
}
void Stop(std::string_view name) {
  if (SoundManager* s = SoundManager::_instance.get()) s->Stop(name);
}

// Rounds to the nearest metre, halves away from zero: 12.5 gives "13m".
std::string Metres(float distance) { return std::to_string(static_cast<int>(std::lround(distance))) + "m"; }

// A ramp level's two screens share its one outcome: whichever came first holds.
bool RunEndedElsewhere(const GameOverController& screen) {
  const M_GameManager* level = M_GameManager::max.get();
  // Without a level manager, or for a screen that is not one of its two, the shared outcome does
  // not apply, and the screen's own flag is the only guard.
  if (!level || (level->LevelCompletedObj != &screen && level->LevelFailObj != &screen)) return false;
  if (!level->hasOutcome()) return false;
  Debug::Log("the level already has its outcome");
  return true;
}

}  // namespace

void GameOverController::Awake() {
  // Both scene changes can also be asked for by message name; the argument is ignored.
  OnMessage("gotoMainMenu", [this](const MessageArg&) { gotoMainMenu(); });
  OnMessage("gotoVaultrix", [this](const MessageArg&) { gotoVaultrix(); });
}

void GameOverController::LevelCompleted() {
  if (levelisCompletedOnce || RunEndedElsewhere(*this)) return;
  CarJump_GameManager* jump = CarJump_GameManager::mee.get();
  if (!jump) Debug::Log("LevelCompleted: no car-jump manager in this scene; no jump distance");
  // Without a jump manager the distance is 0, so the bar has nothing to fill and the second level
  // cannot open.
  m_distance = jump ? jump->distance : 0.0f;
  if (DistanceText) DistanceText->text = Metres(m_distance);
  InvokeRepeating("DistanceCalculationProcess", 0.001f, 0.001f, [this] { DistanceCalculationProcess(); });
  // Set before the payment below, so a repeated call returns at the guard and cannot pay again.
  levelisCompletedOnce = true;
  Play("Cheer");
  Play("levelcomplete");
  // No car is driven any more: the pedals (and the car jump's skip) leave with the run, as on a failure.
  if (driveControlsCanvas) driveControlsCanvas->SetActive(false);
  if (LevelCompletedPage) LevelCompletedPage->SetActive(true);
  ShowStarsEarned();
  if (RewardsText) {
    // The amount counts up once it has slid onto the page (at 1.1 s).
    RewardsText->text = "0";
    Invoke("CountRewards", 0.9f, [this] { CountRewards(); });
  }
  // The coins are stored at once, ahead of the count-up on the page, so leaving early loses
  // nothing.
  int coins = PrefsStore::GetInt(GameEnum::InGameCoins, 0) + 1000;
  PrefsStore::SetInt(GameEnum::InGameCoins, coins);
  if (jump) jump->ShowCoins();
  if (AdManager* ads = AdManager::instance.get()) {
    ads->RunActions(AdManager::PageType::LC, Level_selection_UI::SelectedLevelTemp);
  }
  ZVK_VideoAd_kx::ZVKVideoAdNow(false);
  Firebase_Manager_kx::fireLCompleted(PrefsStore::GetInt(GameEnum::selectedCar, 0));
  alreadyDoubleXRewarded = false;
  if (jump) {
    Trace::Record("outcome", {{"result", "complete"},
                              {"cause", completionCause},
                              {"distance", static_cast<double>(m_distance)},
                              {"coins", 1000},
                              {"balance", coins}});
  } else {  // a ramp level measures no jump
    Trace::Record("outcome", {{"result", "complete"}, {"cause", completionCause}, {"coins", 1000}, {"balance", coins}});
  }
  // The unrounded distance decides: 349.6 m shows "350m" and opens nothing.
  if (m_distance >= 350 && PrefsStore::GetInt("2ndLevel", 0) == 0) {
    if (jump) jump->ShowSecondLevelUnlockText();
    // Kept in the preferences, so the unlock text appears for the first long jump and not for
    // later ones.
    PrefsStore::SetInt("2ndLevel", 1);
  }
}

void GameOverController::CountRewards() {
  if (!RewardsText) return;
  // A video reward may call this while the delayed first count is still booked. Without the
  // cancel, that one would start the count over.
  CancelInvoke("CountRewards");
  CoinCounterManager::CountTo(RewardsText.get(), alreadyDoubleXRewarded ? 2000 : 1000, kRewardFrames);
}

void GameOverController::ShowStarsEarned() {
  const M_GameManager* level = M_GameManager::max.get();
  // Without a level manager no star counts as earned, and the whole list shows empty stars.
  const int earned = level ? level->collectedStarCount : 0;
  for (size_t i = 0; i < StarsEarned.size(); ++i) {
    // The remainder gives the place within a row of three. With 2 earned, indices 0, 1, 3 and 4
    // are lit and 2 and 5 stay empty.
    if (Image* star = StarsEarned[i].get()) star->sprite = static_cast<int>(i % 3) < earned ? "star" : "starEmpty";
  }
}

void GameOverController::DistanceCalculationProcess() {
  Image* bar = DistanceCalculationImage.get();
  // The bar stands for 500 m and grows by 0.001 a call: 250 m stops at about 0.5 after some 500
  // calls, and 600 m stops at a full bar. A missing bar ends the repetition at once.
  if (bar && bar->fillAmount < m_distance / 500.0f && bar->fillAmount < 1) {
    bar->fillAmount = std::min(1.0f, bar->fillAmount + 0.001f);
    return;
  }
  CancelInvoke("DistanceCalculationProcess");
}

void GameOverController::getDoubleCoins() {
  AdManager* ads = AdManager::instance.get();
  if (!ads) {
    Debug::Log("getDoubleCoins: no ad manager; no video to show");
    return;
  }
  // The screen may be gone when the video closes.
  Ref<GameOverController> self = this;
  ads->ShowRewardVideoWithCallback([self](bool rewarded) {
    GameOverController* me = self.get();
    // A video that earned no reward, or a screen gone in the meantime, pays nothing.
    if (!rewarded || !me) return;
    // Checked when the video closes, not when it is asked for, so two requests in a row still pay
    // only once.
    if (me->alreadyDoubleXRewarded) {
      AdManager::ShowToast("Already doubled this reward");
      return;
    }
    // This must come before CountRewards, which reads the flag to choose 2000 over 1000.
    me->alreadyDoubleXRewarded = true;
    me->CountRewards();
    // The balance is read afresh, as it may have changed during the video. Only 1000 is added
    // because LevelCompleted has already paid the first 1000.
    PrefsStore::SetInt(GameEnum::InGameCoins, PrefsStore::GetInt(GameEnum::InGameCoins, 0) + 1000);
    if (CarJump_GameManager* jump = CarJump_GameManager::mee.get()) jump->ShowCoins();
  });
}

void GameOverController::LevelFailed() {
  if (levelisFailedOnce) {
    Debug::Log("already failed..!");
    return;
  }
  if (RunEndedElsewhere(*this)) return;
  // Set before any of the effects below, so a second call during them stops at the guard above.
  levelisFailedOnce = true;
  M_GameManager::PlayerCarAlive = false;
  Stop("warningbeep");
  Stop("bg");
  Stop("Cheer");
  Play("levelfail");
  M_GameManager* level = M_GameManager::max.get();
  if (level && level->timeText) level->timeText->gameObject()->SetActive(false);
  if (driveControlsCanvas) driveControlsCanvas->SetActive(false);
  if (LevelFailPage) LevelFailPage->SetActive(true);
  ShowStarsEarned();
  // The reason must be set before this method is called: the page, the analytics event and the
  // trace all take it from the same static.
  if (ReasonText) ReasonText->text = PreLevelFail::ReasonLine(Firebase_Manager_kx::currentReason);
  if (M_PlayerController* car = M_PlayerController::max.get()) car->gameObject()->SetActive(false);
  if (level && level->currentMission) level->currentMission->SetActive(false);
  if (AdManager* ads = AdManager::instance.get()) {
    ads->RunActions(AdManager::PageType::LF, Level_selection_UI::SelectedLevelTemp);
  }
  ZVK_VideoAd_kx::ZVKVideoAdNow(false);
  Firebase_Manager_kx::fireLFail(PrefsStore::GetInt(GameEnum::selectedCar, 0), Firebase_Manager_kx::currentReason);
  Trace::Record("outcome", {{"result", "failed"},
                            {"cause", ToString(Firebase_Manager_kx::currentReason)},
                            {"coins", 0},
                            {"balance", PrefsStore::GetInt(GameEnum::InGameCoins, 0)}});
}

// The screen going away (or its scene) takes the house video with it.
void GameOverController::OnDisable() { ZVK_VideoAd_kx::hide(); }

// The click waits one second before the scene changes, and so does a retry.
void GameOverController::NextButtonClick() { Invoke("gotoMainMenu", 1, &GameOverController::gotoMainMenu); }

void GameOverController::RetryButtonClick() { Invoke("gotoVaultrix", 1, &GameOverController::gotoVaultrix); }

void GameOverController::MenuMainCLicked() {
  // A page opened while the game is paused has time scale 0. It is restored first so that the menu
  // does not start frozen, and the scene is then loaded without a delay.
  if (Time::timeScale() == 0) Time::setTimeScale(1);
  gotoMainMenu();
}

void GameOverController::gotoMainMenu() { SceneManager::LoadScene("MainMenu"); }

void GameOverController::gotoVaultrix() { SceneManager::LoadScene("Zantorel_carJump"); }

}  // namespace pc
