/*
 * Runs one ramp level from scene start to outcome. Start builds the level and places the car; from
 * then on Gametimer takes a second at a time off MissionController's missionValue, which is the
 * level's clock. The car reports its end through LevelCompleted and LevelFailed. A failure first
 * opens the pre-fail page, which is not yet an outcome: a rewarded video leads through
 * afterRingFilled to generateCarAtSavePoint and the run goes on. Once either outcome screen has
 * recorded a result, hasOutcome blocks a second one.
 */
#include "levels/M_GameManager.h"
#include "menus/Level_selection_UI.h"

#include <algorithm>

#include "ads/AdManager.h"
#include "ads/ZVK_VideoAd_kx.h"
#include "engagement/ExitPopUp.h"
#include "foundation/GameEnum.h"
#include "foundation/PrefKeys.h"
#include "foundation/SoundManager.h"
#include "levels/GameOverController.h"
#include "levels/M_PlayerController.h"
#include "levels/MissionController.h"
#include "levels/PreLevelFail.h"
#include "menus/HUDFPS.h"
#include "platform/engine/Input.h"
#include "platform/engine/Log.h"
#include "platform/engine/PrefsStore.h"
#include "platform/engine/Random.h"
#include "platform/engine/Rendering.h"
#include "platform/engine/SceneManager.h"
#include "platform/engine/Time.h"
#include "platform/vehicle/VehicleController.h"
#include "services/Firebase_Manager_kx.h"
#include "uimotion/PingPong.h"

namespace pc {

namespace {

// Returned by reference, so that assigning to it changes the level page's own choice.
int& SelectedLevel() { return Level_selection_UI::SelectedLevelTemp; }

// Switches only the Image component; the object itself stays active.
void SetImage(GameObject* go, bool on) {
  if (!go) return;
  if (auto* image = go->GetComponent<Image>()) image->setEnabled(on);
}

}  // namespace

void M_GameManager::PlaySound(const char* name) {
  if (SoundManager* s = SoundManager::_instance.get()) s->play(name);
}

void M_GameManager::Awake() {
  max = this;
  // The back key asks to give up while the player's car is in play.
  ExitPopUp::levelScreen = {this, [] { return PlayerCarAlive; }, {}};
}

void M_GameManager::OnDestroy() {
  // Cleared only while it still points here, so that a newer manager that has registered itself is
  // not wiped out.
  if (max == this) max = nullptr;
}

void M_GameManager::Start() {
  ZVK_VideoAd_kx::hide();
  // A car jump's slow motion must not reach this scene.
  Time::setTimeScale(1);
  static const char* const kTracks[] = {"bg", "bg1", "bg2"};
  PlaySound(kTracks[Random::Range(0, 3)]);
  // Must come before LevelsStartPoint, which reads the choice overwritten here.
  if (levelNumberInEditor > 0) {
    Debug::LogError("Testing levelNumberInEditor=" + std::to_string(levelNumberInEditor));
    PrefsStore::SetInt(GameEnum::SelectedLevel, levelNumberInEditor);
    SelectedLevel() = levelNumberInEditor;
  }
  InvokeRepeating("Gametimer", 1, 1, [this] { Gametimer(); });
  LevelsStartPoint();
  SetImage(boostButton.get(), false);
  if (AdManager* ads = AdManager::instance.get()) ads->RunActions(AdManager::PageType::InGame, SelectedLevel());
}

// Level numbers count from 1 and the list from 0: with 10 templates, level 10 gives index 9 and
// level 11 falls back to 0. An empty list also gives 0, so the caller has to check for that before
// indexing.
int M_GameManager::TemplateIndex(int level) const {
  if (level == 0 && !Missions.empty()) {
    // Nothing chosen yet: the scene was started without the level page.
    Debug::Log("No level chosen; playing level 1");
    return 0;
  }
  const int index = level - 1;
  if (index < 0 || index >= static_cast<int>(Missions.size())) {
    Debug::LogError("Level " + std::to_string(level) + " is not among the " + std::to_string(Missions.size()) +
                    " levels; playing level 1");
    return 0;
  }
  return index;
}

int M_GameManager::CarIndex() const {
  const int car = PrefsStore::GetInt(GameEnum::selectedCar, 0);
  if (car < 0 || car >= static_cast<int>(cars.size())) {
    Debug::LogError("Car " + std::to_string(car) + " is not among the " + std::to_string(cars.size()) +
                    " cars; using car 0");
    return 0;
  }
  return car;
}

GameObject* M_GameManager::PlaceCar(Vector3 position, Quaternion rotation) {
  // The emptiness test has to stay first: CarIndex returns 0 even for an empty list, and indexing
  // with it would then run past the end.
  if (cars.empty() || !cars[static_cast<size_t>(CarIndex())].valid()) {
    Debug::LogError("M_GameManager: no car to place");
    return nullptr;
  }
  return Instantiate(cars[static_cast<size_t>(CarIndex())], position, rotation);
}

// Builds the chosen level under gameManagerParent and puts the car at its start, turned towards
// rampLookAtObject. A template that cannot be used sends the player back to the menu, with
// isGameStarted taken back first.
void M_GameManager::LevelsStartPoint() {
  isGameStarted = true;
  const int index = TemplateIndex(SelectedLevel());
  if (Missions.empty() || !Missions[static_cast<size_t>(index)].valid()) {
    // The level's file did not load: nothing to play, back to the menu.
    Debug::LogError("Level " + std::to_string(SelectedLevel()) + " cannot be built; back to the main menu");
    isGameStarted = false;
    if (GameObject* cover = fakeLoadingObj.get()) cover->SetActive(true);
    SceneManager::LoadScene("MainMenu");
    return;
  }
  GameObject* parent = gameManagerParent.get();
  GameObject* mission = Instantiate(Missions[static_cast<size_t>(index)], parent ? &parent->transform() : nullptr);
  mission->SetActive(true);
  currentMission = mission;
  // Taken from the index actually built, not from the choice: if level 99 falls back to index 0,
  // this is 1, and completing the run unlocks level 2 only.
  m_level = index + 1;
  // Read only after the level copy is made and switched on, because the copy's MissionController
  // sets this pointer in its Awake.
  MissionController* mc = MissionController::max.get();
  if (!VehicleController::Player()) {
    if (mc && mc->levelStartPoint && mc->rampLookAtObject) {
      const Vector3 start = mc->levelStartPoint->transform().position();
      const Vector3 look = mc->rampLookAtObject->transform().position();
      PlaceCar(start, Quaternion::LookRotation(look - start));
      Invoke("startCheckingDelay", 2, &M_GameManager::startCheckingDelay);
    } else {
      Debug::LogError("M_GameManager: the level has no start point");
    }
  } else {
    Debug::LogError("Player Car already Instantiated...!!!");
  }
  if (Text* t = timeText.get()) t->gameObject()->SetActive(true);
}

void M_GameManager::startCheckingDelay() {
  // A stored quality of 0, which is also the default when nothing is stored, leaves the check off.
  HUDFPS::startCheckingQualityNow = PrefsStore::GetInt(GameEnum::QualityKey, 0) > 0;
}

// One tick of the clock. The label's colour and pulse are worked out anew from the time left, so
// added time turns the warning off by itself on the next tick. Going from 7 to 6 starts the red
// label and the beep; going from 4 to 3 opens the pre-fail page.
void M_GameManager::Gametimer() {
  if (GameObject* over = GameOverPage.get(); over && over->activeInHierarchy()) return;
  // A finished level keeps its screen: the clock must not open the pre-fail page over it.
  if (hasOutcome()) return;
  MissionController* mc = MissionController::max.get();
  if (!mc) return;
  Text* label = timeText.get();
  // While isGameStarted is false the tick still runs but takes nothing off, so the time left is
  // held.
  if (mc->missionValue >= 1 && isGameStarted) {
    --mc->missionValue;
    if (label) label->text = std::to_string(mc->missionValue);
  }
  if (mc->missionValue <= 0) {
    Firebase_Manager_kx::currentReason = failCoz::time;
    // Goes straight to the fail screen, without the pre-fail page and its offer of a video.
    if (GameOverController* fail = LevelFailObj.get()) fail->LevelFailed();
  }
  PingPong* pulse = timeTextPulse.get();
  if (mc->missionValue > 6) {
    if (pulse) pulse->setEnabled(false);
    if (label) label->color = Color(1, 0.92f, 0.016f);
  } else {
    PlaySound("warningbeep");
    if (pulse) pulse->setEnabled(true);
    if (label) label->color = Color(1, 0, 0);
    if (mc->missionValue == 3) {
      // Declining this page fails the level because the time ran out.
      Firebase_Manager_kx::currentReason = failCoz::time;
      // Holds the clock at 3 while the page is up; the flag below tells generateCarAtSavePoint
      // that time, not a crash, was the trouble.
      isGameStarted = false;
      isTimeAboutToOver = true;
      ShowPreFail();
    }
  }
}

// PlayerCarAlive is left as it is, because the run may still go on from this page.
void M_GameManager::ShowPreFail() {
  // Whichever showing this is, no car takes input behind the page.
  if (M_PlayerController* car = M_PlayerController::max.get()) car->gameObject()->SetActive(false);
  if (PreLevelFail* page = preLevel.get()) page->gameObject()->SetActive(true);
}

// Both flags are read on both screens, so a run that ended on one cannot end again on the other.
// The pre-fail page does not count, and a missing screen is skipped.
bool M_GameManager::hasOutcome() const {
  for (const Ref<GameOverController>& screen : {LevelCompletedObj, LevelFailObj}) {
    if (const GameOverController* s = screen.get(); s && (s->levelisCompletedOnce || s->levelisFailedOnce)) return true;
  }
  return false;
}

void M_GameManager::LevelCompleted() {
  if (hasOutcome()) return;
  GameOverController* done = LevelCompletedObj.get();
  // Without a completed screen nothing happens at all, not even the unlock.
  if (!done) return;
  done->gameObject()->SetActive(true);
  done->LevelCompleted();
  // Completed from the pre-fail page (by videos) as well as at the finish: the page goes, and no car is in play.
  PlayerCarAlive = false;
  if (PreLevelFail* page = preLevel.get()) page->gameObject()->SetActive(false);
  UnlockNextLevel();
}

// The car is only switched off and stays reachable through its static reference, so EndKnownDrive
// can still end the run through it. A star count outside 0 to 3 is brought to the nearer end.
void M_GameManager::ParkCarForKnownDrive(int stars) {
  collectedStarCount = std::clamp(stars, 0, 3);
  if (M_PlayerController* car = M_PlayerController::max.get()) car->gameObject()->SetActive(false);
}

void M_GameManager::EndKnownDrive(bool complete, failCoz cause) {
  // With the frame's delayed calls, where a zone the car drives into ends the run.
  Ref<M_PlayerController> car = M_PlayerController::max.get();
  Invoke("EndKnownDrive", 0, [this, car, complete, cause] {
    if (complete) {
      // The car's own methods are preferred because LevelFinish also resets the time scale; with
      // no car left the manager is called directly.
      if (car) {
        car->LevelFinish();
      } else {
        LevelCompleted();
      }
      return;
    }
    Firebase_Manager_kx::currentReason = cause;
    if (car) {
      car->LevelFail();
    } else {
      LevelFailed();
    }
  });
}

// Only ever raises the stored number, and never above the number of levels. With 10 levels,
// completing level 10 gives 10, not 11; replaying level 2 with 7 unlocked gives 3 and writes
// nothing.
void M_GameManager::UnlockNextLevel() const {
  const int next = std::min(m_level + 1, static_cast<int>(Missions.size()));
  if (next > PrefKeys::TotalUnlockedLevels.Get()) PrefKeys::TotalUnlockedLevels.Set(next);
}

// Opens the pre-fail page only. The run has no outcome yet, so a video can still bring the car
// back.
void M_GameManager::LevelFailed() {
  // A fall or a fail zone after the outcome (driving on past the finish) opens nothing.
  if (hasOutcome()) return;
  ShowPreFail();
}

// With a car in play this fails the run at once on the fail screen, skipping the pre-fail page.
// Otherwise it covers the screen and leaves for the main menu.
void M_GameManager::EscapeToLevelFailOrCarSelection() {
  GameOverController* fail = LevelFailObj.get();
  if (!PlayerCarAlive) {
    if (GameObject* cover = fakeLoadingObj.get()) cover->SetActive(true);
    if (fail) fail->gotoMainMenu();
    return;
  }
  Firebase_Manager_kx::currentReason = failCoz::escape;
  if (fail) fail->LevelFailed();
}

void M_GameManager::OnPauseButton() {
  PlaySound("CLICK");
  Time::setTimeScale(0);
  if (GameObject* page = PausePage.get()) page->SetActive(true);
}

void M_GameManager::OnResumeButton() {
  PlaySound("CLICK");
  Time::setTimeScale(1);
  if (GameObject* page = PausePage.get()) page->SetActive(false);
}

void M_GameManager::MainMenuButtonInPause() {
  PlaySound("CLICK");
  // The time scale outlasts the scene, so without this the menu would be loaded with time still
  // stopped by the pause.
  Time::setTimeScale(1);
  SceneManager::LoadScene("MainMenu");
}

void M_GameManager::RestartButtonInPause() {
  PlaySound("CLICK");
  Time::setTimeScale(1);
  SceneManager::LoadScene("Zantorel");
}

void M_GameManager::ButtonClickSound() { PlaySound("CLICK"); }

// The switch state holds what the next press does: 1 turns fog on, 0 turns it off. It starts at 0,
// so the first press turns fog off and the label red.
void M_GameManager::enableFog(Text& label) {
  if (n == 1) {
    RenderSettings::setFog(true);
    n = 0;
    label.color = Color(0, 1, 0);
  } else {
    RenderSettings::setFog(false);
    n = 1;
    label.color = Color(1, 0, 0);
  }
}

void M_GameManager::ShowControls() {
  for (const auto& b : controlButtons) {
    if (GameObject* go = b.get()) go->SetActive(true);
  }
  // These two have their Image switched separately, and activating the object does not enable a
  // disabled component.
  for (size_t i : {size_t{2}, size_t{3}}) {
    if (i < controlButtons.size()) SetImage(controlButtons[i].get(), true);
  }
}

void M_GameManager::afterRingFilled() {
  AdManager* ads = AdManager::instance.get();
  if (!ads) return;
  // The video can outlast the scene, so the callback holds a reference it can test instead of a
  // bare pointer.
  Ref<M_GameManager> self = this;
  ads->ShowRewardVideoWithCallback([self](bool rewarded) {
    M_GameManager* gm = self.get();
    // A video that closes after the run ended brings no car and no controls back.
    if (!rewarded || !gm || gm->hasOutcome()) return;
    gm->ShowControls();
    if (PreLevelFail* page = gm->preLevel.get()) page->gameObject()->SetActive(false);
    // The tick at 3 seconds cleared this; without setting it again the clock would stand still for
    // the rest of the run.
    gm->isGameStarted = true;
    gm->generateCarAtSavePoint();
  });
}

// Continues a run in one of two ways. If time was running out, the same car comes back where it
// stood, with 60 seconds on the clock. After any other failure a new car is placed at the save
// point, or at the level start when there is none to use, and the time left is kept.
void M_GameManager::generateCarAtSavePoint() {
  Time::setTimeScale(1);
  MissionController* mc = MissionController::max.get();
  if (!mc) return;
  // Has to be fetched before PlaceCar, since the new car's Awake makes the static reference point
  // to itself.
  GameObject* previous = M_PlayerController::max ? M_PlayerController::max->gameObject() : nullptr;
  if (isTimeAboutToOver) {
    mc->missionValue = 60;
    isTimeAboutToOver = false;
    if (previous) previous->SetActive(true);
    return;
  }
  isTimeAboutToOver = false;
  // The car that failed stays where it is, but only the new one drives.
  if (previous) previous->SetActive(false);
  // A savepointNum of 0 means the level start is used even if the level has save points. An index
  // out of range falls back to the first point, and an empty entry falls through to the level
  // start.
  if (!mc->savePoints.empty() && savepointNum != 0) {
    int i = currentSavePoint;
    if (i < 0 || i >= static_cast<int>(mc->savePoints.size())) i = 0;
    if (GameObject* point = mc->savePoints[static_cast<size_t>(i)].get()) {
      PlaceCar(point->transform().position(), point->transform().rotation());
      return;
    }
  }
  if (mc->levelStartPoint && mc->rampLookAtObject) {
    const Vector3 start = mc->levelStartPoint->transform().position();
    const Vector3 look = mc->rampLookAtObject->transform().position();
    PlaceCar(start, Quaternion::LookRotation(look - start));
  }
}

// Changes only the number; the label and its colour follow on the next tick of Gametimer.
void M_GameManager::addTimerInGame(int timeToAdd) {
  if (MissionController* mc = MissionController::max.get()) mc->missionValue += timeToAdd;
}

void M_GameManager::Update() {
  if (Input::GetDebugKeyDown(KeyCode::L)) LevelCompleted();
  if (Input::GetDebugKeyDown(KeyCode::F)) LevelFailed();
}

}  // namespace pc
