#pragma once
// The result screens of a run: level complete (the last jump's distance,
// 1000 coins, double coins for a rewarded video, the second ramp opened by a
// jump of 350 m or more) and level failed; both hide the driving controls.
// Each outcome runs at most once per screen object. Every outcome is recorded
// in the trace (kind "outcome": result, cause, distance, coins).

#include <string>
#include <vector>

#include "platform/engine/Behaviour.h"
#include "platform/engine/GameObject.h"
#include "platform/ui/Widgets.h"

namespace pc {

class GameOverController : public Behaviour {
 public:
  const char* typeName() const override { return "GameOverController"; }

  Ref<GameObject> LevelCompletedPage;
  Ref<GameObject> LevelFailPage;
  Ref<Text> RewardsText;
  Ref<Text> DistanceText;
  Ref<Image> DistanceCalculationImage;
  Ref<GameObject> driveControlsCanvas;
  // The stars of the run in rows of three (one a page), lit as many as were collected.
  std::vector<Ref<Image>> StarsEarned;
  // What failed the run, in the player's words.
  Ref<Text> ReasonText;
  bool levelisCompletedOnce = false;
  bool levelisFailedOnce = false;
  bool alreadyDoubleXRewarded = false;
  // What ended the run, for the trace ("landed", "water" from the car rules, "finish" in a ramp level).
  std::string completionCause = "landed";

  void LevelCompleted();
  void LevelFailed();
  void NextButtonClick();
  void RetryButtonClick();
  void MenuMainCLicked();
  void gotoMainMenu();
  void gotoVaultrix();
  void getDoubleCoins();
  void DistanceCalculationProcess();

  void Awake() override;
  void OnDisable() override;

 private:
  void ShowStarsEarned();
  // The page's coins count to what it paid, 1000 or, doubled, 2000.
  void CountRewards();
  static constexpr int kRewardFrames = 40;
  float m_distance = 0;
};

}  // namespace pc
