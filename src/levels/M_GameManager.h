#pragma once
// The level manager of the ramp-level scene: builds the chosen level, places
// the player's car, counts the level's time down, pauses and restarts,
// re-spawns the car after a failure when the player watched a video, and
// hands over to the outcome screens.

#include <string>
#include <vector>

#include "platform/engine/Behaviour.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Prefab.h"
#include "platform/ui/Widgets.h"
#include "services/AwaitedFields.h"

namespace pc {

class GameOverController;
class PreLevelFail;
class PingPong;

class M_GameManager : public Behaviour {
 public:
  const char* typeName() const override { return "M_GameManager"; }

  static inline Ref<M_GameManager> max;
  // True while a player car is in play; read by the hazards and the exit pop-up.
  static inline bool PlayerCarAlive = false;

  int levelNumberInEditor = 0;  // above 0 it overrides the chosen level
  std::vector<Prefab> Missions;  // template L - 1 is level L
  Ref<GameObject> gameManagerParent;
  std::vector<Prefab> cars;
  std::vector<Ref<GameObject>> controlButtons;
  Ref<GameObject> boostButton;
  Ref<Text> timeText;
  Ref<PingPong> timeTextPulse;  // the pulsing effect on the time label
  Ref<GameObject> PausePage, GameOverPage, fakeLoadingObj;
  Ref<GameOverController> LevelCompletedObj, LevelFailObj;
  Ref<PreLevelFail> preLevel;
  Prefab burstParticles;
  Ref<GameObject> starAnimObject;
  std::vector<Ref<GameObject>> inGameStars;
  int collectedStarCount = 0;
  int currentSavePoint = 0;
  int savepointNum = 0;
  bool isGameStarted = false;
  bool isTimeAboutToOver = false;
  int n = 0;  // fog switch state

  // The level copy placed under gameManagerParent.
  Ref<GameObject> currentMission;

  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;

  void LevelCompleted();
  void LevelFailed();
  void EscapeToLevelFailOrCarSelection();
  void OnPauseButton();
  void OnResumeButton();
  void MainMenuButtonInPause();
  void RestartButtonInPause();
  void ButtonClickSound();
  void enableFog(Text& label);
  void afterRingFilled();
  void generateCarAtSavePoint();
  static void addTimerInGame(int timeToAdd);
  void Gametimer();
  void LevelsStartPoint();
  void startCheckingDelay();

  // The template index of level L, or 0 with an error line when L is not in the list.
  int TemplateIndex(int level) const;
  // The car template of "Selected_Car", or 0 with an error line when it is not in the list.
  int CarIndex() const;
  // True once the run is complete or failed, by whichever path: nothing may give it a second outcome.
  bool hasOutcome() const;

  // A drive whose end is known (the same level, car and line driven alike before) stands in for driving
  // it again: the car leaves play with the stars that drive took, the level's clock runs on, and in the
  // frame the drive ended (EndKnownDrive called before it) the run ends by the path the driven car took.
  // A run out of time needs no end: the clock ends it by itself.
  void ParkCarForKnownDrive(int stars);
  void EndKnownDrive(bool complete, awaited::failCoz cause);

 private:
  GameObject* PlaceCar(Vector3 position, Quaternion rotation);
  void ShowPreFail();
  void ShowControls();
  void UnlockNextLevel() const;
  static void PlaySound(const char* name);

  int m_level = 0;  // the level number built, counted from 1
};

}  // namespace pc
