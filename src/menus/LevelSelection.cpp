/*
 * Start opens the first two level buttons when a stored preference is 1. gotoLevel shows one ramp
 * from the list, hides the others and closes the picker.
 */
#include "menus/LevelSelection.h"

#include "platform/engine/Log.h"
#include "platform/engine/PrefsStore.h"
#include "platform/ui/Widgets.h"

namespace pc {

void LevelSelection::Start() {
  if (PrefsStore::GetInt("2ndLevel", 0) != 1 || LevelButtons.size() < 2) return;
  for (int i = 0; i < 2; ++i) {
    if (auto* b = LevelButtons[static_cast<size_t>(i)] ? LevelButtons[static_cast<size_t>(i)]->GetComponent<Button>() : nullptr) {
      b->interactable = true;
    }
  }
  GameObject* second = LevelButtons[1].get();
  if (second && second->transform().childCount() > 1) {
    // The lock picture is found by position, as the button's second child, so the order of the
    // children matters. The count check above keeps GetChild(1) in range.
    if (auto* lock = second->transform().GetChild(1)->gameObject()->GetComponent<Image>()) lock->sprite = startButton;
  }
}

void LevelSelection::gotoLevel(int levelNumber) {
  if (levels.empty()) {
    Debug::LogError("LevelSelection: the picker has no ramps");
    return;
  }
  if (levelNumber < 0 || levelNumber >= static_cast<int>(levels.size())) {
    Debug::LogError("LevelSelection: ramp " + std::to_string(levelNumber) + " is outside the " +
                    std::to_string(levels.size()) + " ramps; ramp 0 is shown");
    levelNumber = 0;
  }
  // The ramps all go off first, so the one shown before need not be remembered.
  for (auto& l : levels) {
    if (l) l->SetActive(false);
  }
  if (levels[static_cast<size_t>(levelNumber)]) levels[static_cast<size_t>(levelNumber)]->SetActive(true);
  gameObject()->SetActive(false);
}

}  // namespace pc
