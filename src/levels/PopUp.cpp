/*
 * Offers a video when the car slipped out or time ran short. ShowPopupFor opens the pop-up through
 * the static reference, hiding the controls and holding the clock. Either button brings both back;
 * yesClick also asks for a rewarded video and, once it is earned, has the level manager bring the
 * car back.
 */
#include "levels/PopUp.h"

#include "ads/AdManager.h"
#include "foundation/SoundManager.h"
#include "levels/M_GameManager.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"

namespace pc {
namespace {

// The level's control buttons and the images of entries 2 and 3.
void Controls(bool shown) {
  M_GameManager* gm = M_GameManager::max.get();
  if (!gm) {
    Debug::Log("PopUp: no level manager in this scene; the controls stay as they are");
    return;
  }
  for (const Ref<GameObject>& b : gm->controlButtons) {
    if (GameObject* go = b.get()) go->SetActive(shown);
  }
  for (size_t i : {size_t{2}, size_t{3}}) {
    GameObject* go = i < gm->controlButtons.size() ? gm->controlButtons[i].get() : nullptr;
    if (Image* image = go ? go->GetComponent<Image>() : nullptr) image->setEnabled(shown);
  }
  // Gametimer takes no seconds off while this is false, so the pop-up costs no time.
  gm->isGameStarted = shown;
}

}  // namespace

void PopUp::Awake() {
  // Registered before switching itself off, so that ShowPopupFor can find the inactive pop-up
  // later.
  mee = this;
  gameObject()->SetActive(false);
}

void PopUp::ShowPopupFor(PopUpType type) {
  PopUp* me = mee.get();
  if (!me) {
    Debug::Log("ShowPopupFor: no pop-up in this scene");
    return;
  }
  if (SoundManager* s = SoundManager::_instance.get()) s->Stop("warningbeep");
  Controls(false);
  me->gameObject()->SetActive(true);
  currentType = type;
  if (me->descriptionTxt) {
    me->descriptionTxt->text = type == PopUpType::savepoint ? "Oh!! you slipped out \nWatch Video To Resume..!"
                                                             : "run out of time.!, \nWatch Video To Increase Time..!";
  }
}

bool PopUp::isOpenedThis(PopUpType type) {
  PopUp* me = mee.get();
  // The type keeps its last value after closing, so the object must also be active.
  return currentType == type && me && me->gameObject()->activeInHierarchy();
}

void PopUp::yesClick() {
  Controls(true);
  AdManager* ads = AdManager::instance.get();
  if (!ads) {
    Debug::Log("PopUp: no ad manager; no video to show");
    return;
  }
  // The level may be gone when the video closes.
  Ref<PopUp> self = this;
  ads->ShowRewardVideoWithCallback([self](bool rewarded) {
    if (!rewarded) return;
    if (M_GameManager* gm = M_GameManager::max.get()) gm->generateCarAtSavePoint();
    if (PopUp* me = self.get()) me->CloseMeAfterWatch();
  });
}

void PopUp::noClick() {
  Controls(true);
  CloseMeAfterWatch();
}

void PopUp::CloseMe() { gameObject()->SetActive(false); }

void PopUp::CloseMeAfterWatch() {
  CloseMe();
  // The second close catches a pop-up that was switched on again within that tenth of a second.
  Invoke("CloseMe", 0.1f, &PopUp::CloseMe);
}

}  // namespace pc
