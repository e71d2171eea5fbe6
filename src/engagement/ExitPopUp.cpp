/*
 * Turns the back key into a question and the answer into a finished run, a quit or a closed
 * pop-up, and turns an unannounced loss of focus into a link or ad and perhaps a reward. Running
 * screens put callbacks in levelScreen and garageScreen, and these decide the question and what
 * YesClick does. Later steps are named delayed calls, so an ad due half a second after a yes comes
 * before the quit at one second. Code about to take the focus away has to call setExpectedFocus
 * first, or ReturnReward runs.
 */
#include "engagement/ExitPopUp.h"

#include <string>

#include "ads/AdManager.h"
#include "engagement/OutsideLinks.h"
#include "engagement/ZVKContactUS.h"
#include "ads/ZVK_VideoAd_kx.h"
#include "foundation/PrefKeys.h"
#include "platform/cloud/RemoteConfig.h"
#include "platform/engine/Application.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Input.h"
#include "platform/engine/Log.h"
#include "platform/engine/Trace.h"
#include "platform/tween/Tween.h"
#include "services/CloudServices.h"
#include "services/Firebase_Manager_kx.h"
#include "services/XmlToFirebaseRemote.h"

namespace pc {
namespace {

void Show(const Ref<GameObject>& go, bool on) {
  if (go) go->SetActive(on);
}

}  // namespace

void ExitPopUp::Awake() {
  instance = this;
  Show(ExitInNoNet, false);
}

// These statics outlive a scene and its pop-up, so they are cleared by hand; emptying the two
// screen structs also drops their callbacks.
void ExitPopUp::ResetForLaunch() {
  needNoVideo = false;
  givenUnlockForNotfocused = false;
  levelScreen = {};
  garageScreen = {};
}

void ExitPopUp::setExpectedFocus() {
  ExitPopUp* popUp = instance.get();
  if (!popUp) return;
  popUp->expectedFocus = true;
  // Dropping the pending timer gives a repeated announcement its full time: calls at 0 s and 1.5 s
  // keep the flag up until 3.5 s, not 2 s.
  popUp->CancelInvoke("delayexpectedFocus");
  popUp->Invoke("delayexpectedFocus", 2.0f, [popUp] { popUp->delayexpectedFocus(); });
}

void ExitPopUp::delayexpectedFocus() { expectedFocus = false; }

bool ExitPopUp::InLevelScene(const char* scene) const {
  return Engine::current().activeScene().name == scene && levelScreen.owner;
}

// The owner is tested before its callback runs, and an unset callback counts as false because
// calling an empty std::function throws. The garage queries below keep the same rule.
bool ExitPopUp::CarAlive() const { return levelScreen.owner && levelScreen.carAlive && levelScreen.carAlive(); }

bool ExitPopUp::GarageCarSelection() const {
  return garageScreen.owner && garageScreen.carSelectionActive && garageScreen.carSelectionActive();
}

bool ExitPopUp::GarageLevelSelection() const {
  return garageScreen.owner && garageScreen.levelSelectionActive && garageScreen.levelSelectionActive();
}

void ExitPopUp::Update() {
  if (Input::GetKeyDown(KeyCode::Escape)) BackKey();
}

void ExitPopUp::BackKey() {
  if (isNativeExtiOpened) {
    // After a close within the first second, a pending hideCloseDelay would show Closebutton and
    // WriteOrReward again although the pop-up is gone.
    CancelInvoke("hideCloseDelay");
    if (videAd) videAd->hideForExit();
    if (WriteOrReward) WriteOrReward->hideNow();
    HidePopUp();
    return;
  }
  // As a phone's back key closes the top page first.
  if (garageScreen.owner && garageScreen.closeTopPage && garageScreen.closeTopPage()) return;
  Show(ExitInNoNet, true);
  if (Firebase_Manager_kx::onExitpageShownAd && AdManager::instance) AdManager::instance->ShowAd();
  if (PopUp) {
    // The resting place is set first because the tween starts at y 1000 and springs back to it.
    PopUp->transform().setLocalPosition(Vector3{0, -42, 0});
    (void)Tween::MoveFrom(PopUp.get()).y(1000).local().time(0.1f).ease(Ease::spring).Start();
  }
  std::string question = "Are you sure you want to exit GAME ?";
  if (InLevelScene("Zantorel")) {
    question = CarAlive() ? "Are you sure you want to give up ?" : "Do you want to go back to Main Menu ?";
  } else if (GarageCarSelection() || GarageLevelSelection()) {
    question = "Do you want to go back to Main Menu ?";
  }
  if (Description) Description->text = question;
  float delay = 0.1f;
  // YesBtn grows in after 0.1 s and NoBtn after 0.2 s; the delay advances even when a button is
  // missing.
  for (const Ref<GameObject>& button : {YesBtn, NoBtn}) {
    if (button) {
      button->transform().setLocalScale(Vector3{1, 1, 1});
      (void)Tween::ScaleFrom(button.get()).x(0).y(0).time(0.1f).delay(delay).ease(Ease::spring).Start();
    }
    delay += 0.1f;
  }
  isNativeExtiOpened = true;
  Trace::Record("page", {{"name", "ExitPopUp"}, {"open", true}, {"question", question}});
  Firebase_Manager_kx::LogEvent("ExitPopup");
  Show(needNoVideo ? hiddenNo : NoBtn, false);
  if (WriteOrReward) WriteOrReward->hideNow();
  Show(Closebutton, false);
  Invoke("hideCloseDelay", 1.0f, [this] { hideCloseDelay(); });
}

void ExitPopUp::hideCloseDelay() {
  Show(Closebutton, true);
  if (WriteOrReward) WriteOrReward->showNow();
}

void ExitPopUp::HidePopUp() {
  // Only an open pop-up records a close, so a repeated call adds no second trace entry.
  if (isNativeExtiOpened) Trace::Record("page", {{"name", "ExitPopUp"}, {"open", false}});
  Show(ExitInNoNet, false);
  isNativeExtiOpened = false;
}

void ExitPopUp::YesClick() {
  if (InLevelScene("Zantorel_carJump")) {
    // With the car still in the run, yes ends the run and the game stays open; otherwise the
    // application quits. delayAdInExit is queued in both cases.
    if (CarAlive()) {
      if (levelScreen.completeRun) levelScreen.completeRun();
      Firebase_Manager_kx::currentReason = failCoz::escape;
    } else {
      Firebase_Manager_kx::fireYesExitVideo(true, false);
      Invoke("delayQuit", 1.0f, [this] { delayQuit(); });
    }
    Invoke("delayAdInExit", 0.5f, [this] { delayAdInExit(); });
    HidePopUp();
    Firebase_Manager_kx::fireExitVideo(false);
    return;
  }
  if (GarageCarSelection()) {
    Invoke("delayAdInExit", 0.5f, [this] { delayAdInExit(); });
    HidePopUp();
    Firebase_Manager_kx::fireYesExitVideo(true, false);
    Invoke("delayQuit", 1.0f, [this] { delayQuit(); });
    return;
  }
  // Here the pop-up stays up during the second before the quit.
  Firebase_Manager_kx::fireExitVideo(false);
  Firebase_Manager_kx::fireYesExitVideo(true, false);
  Invoke("delayQuit", 1.0f, [this] { delayQuit(); });
}

void ExitPopUp::delayAdInExit() {
  const std::string value =
      CloudServices::remoteConfig ? CloudServices::remoteConfig->GetValue(XmlToFirebaseRemote::ingameexita) : "";
  // A value of one character, such as "0", switches the ad off, and so does a missing remote
  // config.
  if (value.size() <= 1) return;
  Firebase_Manager_kx::fireYesExitVideo(true, true);
  if (AdManager::instance) AdManager::instance->ShowAd();
}

void ExitPopUp::delayQuit() {
  // Opening the link can take the focus; announced first, that loss does not set off ReturnReward.
  setExpectedFocus();
  const std::string& link = Firebase_Manager_kx::fullyExitLink2;
  // The key is marked only once the link has opened, so a refused link leaves it unset.
  // ReturnReward shares the key, so a link or ad spent there rules this one out.
  if (link.size() > 5 && !PrefKeys::AlreadyWentOnExitLink.Has() && OutsideLinks::OpenRemote(link, "ExitPopUp fexit2")) {
    PrefKeys::AlreadyWentOnExitLink.Mark();
  }
  Application::Quit();
}

void ExitPopUp::NoClick() { HidePopUp(); }

void ExitPopUp::watchVideo() {
  // The callback ignores the video's result, and the pop-up closes without waiting for it.
  if (AdManager::instance) AdManager::instance->ShowRewardVideoWithCallback([](bool) {});
  Firebase_Manager_kx::fireExitVideo(true);
  NoClick();
}

void ExitPopUp::OnApplicationFocus(bool hasFocus) {
  // The work is done as the focus goes, not when it returns.
  if (hasFocus || expectedFocus) return;
  ReturnReward();
}

void ExitPopUp::ReturnReward() {
  if (Firebase_Manager_kx::testerMode && AdManager::instance) AdManager::ShowToast("Unexpected Close..!");
  const std::string& link = Firebase_Manager_kx::fullyExitLink;
  if (link.size() > 5 && !PrefKeys::AlreadyWentOnExitLink.Has() && OutsideLinks::OpenRemote(link, "ExitPopUp fexit")) {
    PrefKeys::AlreadyWentOnExitLink.Mark();
  }
  // A link opened just above has set the key, so the ad is skipped: one of the two happens, not
  // both. The key is spent even when there is no AdManager to show the ad.
  if (Firebase_Manager_kx::fullyExitAd && !PrefKeys::AlreadyWentOnExitLink.Has()) {
    PrefKeys::AlreadyWentOnExitLink.Mark();
    if (AdManager::instance) AdManager::instance->ShowAd();
  }
  if (Firebase_Manager_kx::exitmessage.size() < 3) return;
  // The flag limits a run to one reward, and the stored count lets rewards through at 0, 1 and 2.
  if (givenUnlockForNotfocused || PrefKeys::GivenUnlockForNotfocused.Get() > 2) return;

  if (Engine::current().activeScene().name == "Zantorel" || GarageLevelSelection()) {
    // With ten levels shipped, 9 unlocked gives level 10, while 10 unlocked asks for 11 and is
    // refused.
    const int next = PrefKeys::TotalUnlockedLevels.Get() + 1;
    // A reward that would open no real level is not given, and the run keeps its one reward.
    if (next > ShippedContent::LevelCount()) {
      Debug::LogWarning("ExitPopUp: level " + std::to_string(next) + " is not shipped; no return reward");
      return;
    }
    givenUnlockForNotfocused = true;
    PrefKeys::GivenUnlockForNotfocused.Set(PrefKeys::GivenUnlockForNotfocused.Get() + 1);
    AdManager::ShowToast("Congratulations..! New Level Unlocked..!\nLevel " + std::to_string(next));
    PrefKeys::TotalUnlockedLevels.Set(next);
    Firebase_Manager_kx::emmediateNotification("Congratulations..! New Level Unlocked..!\nLevel" + std::to_string(next));
    return;
  }
  // The reward is the car after the selected one. With six cars, indexes 0 to 5, a selected 5 asks
  // for 6 and is refused; the run's flag then stays unset, so a later loss of focus can still earn
  // one.
  const int car = PrefKeys::SelectedCar.Get() + 1;
  if (car < 1 || car >= ShippedContent::CarCount() || CarOwnedKey::Has(car)) {
    Debug::LogWarning("ExitPopUp: car " + std::to_string(car) + " does not exist or is owned; no return reward");
    return;
  }
  givenUnlockForNotfocused = true;
  AdManager::ShowToast("Congratulations..! New Car Unlocked..!");
  CarOwnedKey::Mark(car);
  Firebase_Manager_kx::emmediateNotification("Congratulations..! New Car Unlocked..!");
}

}  // namespace pc
