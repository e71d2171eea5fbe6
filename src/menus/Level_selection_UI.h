#pragma once
// The level selection page: one button per ramp level, the first
// "TotalUnlockedLevels" open and the rest locked, and the start of the chosen
// level. `SelectedLevelTemp` is the current level number of the whole run.

#include <vector>

#include "platform/engine/Behaviour.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Object.h"
#include "platform/ui/Widgets.h"

namespace pc {

class Level_selection_UI : public Behaviour {
 public:
  const char* typeName() const override { return "Level_selection_UI"; }

  static inline Ref<Level_selection_UI> max;
  // Not restored from storage: the first chosen level sets it.
  static inline int SelectedLevelTemp = 0;
  // Remote switch: the list starts scrolled towards the locked levels.
  static inline bool needToShowLockedFirst = false;

  float StartAfter = 0;
  Ref<GameObject> fakeLoadingImg;
  Ref<GameObject> Header;
  Ref<GameObject> backButton;
  // In level order; each has a button and, as its second child, a lock picture.
  std::vector<Ref<GameObject>> buttons;
  Ref<ScrollRect> myScrollRect;
  // Levels the content holds; the buttons past them stay locked. Below 0: all.
  int levelsInContent = -1;

  void Awake() override;
  void OnEnable() override;
  void Start() override;

  void levelshift(int levelnumber);
  void loadToANotherScene();
  void delayLoadGame();
  void delayLoadGameWithNewCar();
  // `wait` seconds more before each tween: the enabling asks with StartAfter,
  // so the buttons wait at their start (nothing) from the first frame.
  void TweenUI(float wait = 0);
  // Opens the first "TotalUnlockedLevels" buttons and locks the rest.
  void RefreshLocks();

  static void ResetForLaunch();

 private:
  bool m_started = false;
};

}  // namespace pc
