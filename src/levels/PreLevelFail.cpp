#include "levels/PreLevelFail.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "ads/AdManager.h"
#include "foundation/SoundManager.h"
#include "levels/GameOverController.h"
#include "levels/M_GameManager.h"
#include "levels/M_PlayerController.h"
#include "services/Firebase_Manager_kx.h"

namespace pc {

namespace {
void ShowControls(M_GameManager& gm, bool on) {
  for (const auto& b : gm.controlButtons) {
    if (GameObject* go = b.get()) go->SetActive(on);
  }
}
}  // namespace

const char* PreLevelFail::ReasonLine(failCoz cause) {
  switch (cause) {
    case failCoz::slipped: return "you slipped out";
    case failCoz::time: return "run out of time";
    case failCoz::water: return "fell in the water";
    case failCoz::escape: return "gave up";
  }
  return "";
}

void PreLevelFail::OnEnable() {
  // At every showing, not only the first: after a continue the run's controls are back and must go again.
  if (SoundManager* s = SoundManager::_instance.get()) s->Stop("warningbeep");
  if (M_PlayerController* car = M_PlayerController::max.get()) car->gameObject()->SetActive(false);
  M_GameManager* gm = M_GameManager::max.get();
  if (gm) ShowControls(*gm, false);
  if (AdManager* ads = AdManager::instance.get()) ads->RunActions(AdManager::PageType::PreLF, 1);
  // A negative remote value asks for no videos at all.
  currentVideoCount = std::max(0, requiredVideosToLC);
  if (GameObject* offer = WatchVideoToLC.get()) offer->SetActive(currentVideoCount != 0);
  if (currentVideoCount != 0) {
    // Written in place: the labels keep their room from one showing to the next.
    char line[64];
    if (Text* t = watchVideoMessage.get()) {
      std::snprintf(line, sizeof line, "Watch %d Video's to Unlock Next Level", currentVideoCount);
      t->text = line;
    }
    if (Text* t = videoCounter.get()) {
      std::snprintf(line, sizeof line, "%d", currentVideoCount);
      t->text = line;
    }
  }
  if (Text* t = reasonText.get()) t->text = ReasonLine(Firebase_Manager_kx::currentReason);
  if (gm) gm->isGameStarted = false;
  if (Image* ring = img.get()) ring->fillAmount = 0;
  CancelInvoke();
}

void PreLevelFail::saveButton() {
  if (M_GameManager* gm = M_GameManager::max.get()) gm->afterRingFilled();
}

void PreLevelFail::delayFailPage() {
  M_GameManager* gm = M_GameManager::max.get();
  if (!gm) return;
  gameObject()->SetActive(false);
  // The run ended while the page was up: it only closes.
  if (gm->hasOutcome()) return;
  ShowControls(*gm, true);
  // The same failure screen as the timer and the give-up, so the failure runs once.
  if (GameOverController* fail = gm->LevelFailObj.get()) fail->LevelFailed();
}

void PreLevelFail::watch5VideosButtonClick() {
  AdManager* ads = AdManager::instance.get();
  if (!ads) return;
  Ref<PreLevelFail> self = this;
  ads->ShowRewardVideoWithCallback([self](bool rewarded) {
    PreLevelFail* page = self.get();
    // With a count of 2, two rewards show 1 and then 0, and the second completes the level. A
    // reward arriving at 0 is dropped, so completion runs once per showing.
    if (!rewarded || !page || page->currentVideoCount <= 0) return;
    --page->currentVideoCount;
    if (Text* t = page->videoCounter.get()) t->text = std::to_string(page->currentVideoCount);
    if (page->currentVideoCount == 0) {
      if (M_GameManager* gm = M_GameManager::max.get()) gm->LevelCompleted();
    }
  });
}

}  // namespace pc
