/*
 * Puts the shared player's picture into one button on a screen and opens the click link when it is
 * tapped. Awake hides the picture, and OnEnable keeps the object active only on listed levels. The
 * picture appears when ZVK_VideoAd_kx calls showVideoImage with a prepared video, and the ad
 * symbol follows half a second later. hideVideoImage undoes all of this and makes the button
 * ignore taps.
 */
#include "ads/ZVKVideoAdButton.h"

#include <algorithm>
#include <string>

#include "ads/ZVK_VideoAd_kx.h"
#include "engagement/ExitPopUp.h"
#include "engagement/OutsideLinks.h"
#include "foundation/PrefKeys.h"
#include "platform/engine/Trace.h"
#include "services/Firebase_Manager_kx.h"

namespace pc {

void ZVKVideoAdButton::Awake() {
  myRawImage = gameObject()->GetComponent<RawImage>();
  myButton = gameObject()->GetComponent<Button>();
  myRect = gameObject()->GetComponent<RectTransform>();
  if (myButton) myButton->onClick.AddListener([self = Ref<ZVKVideoAdButton>(this)] {
    if (self) self->MDclickOnVideoad();
  });
  hideVideoImage();
}

void ZVKVideoAdButton::OnEnable() {
  const std::string level = std::to_string(PrefKeys::CurrentLevel.Get());
  const auto& levels = Firebase_Manager_kx::zvkVinThisLevels;
  // The comparison is between texts, so level 7 matches the entry "7" but not "07".
  if (std::find(levels.begin(), levels.end(), level) == levels.end()) {
    gameObject()->SetActive(false);
    if (ZVK_VideoAd_kx::mee) ZVK_VideoAd_kx::mee->PauseVideo();
    return;
  }
  if (ZVK_VideoAd_kx::mee) ZVK_VideoAd_kx::mee->PlayVideo();
}

void ZVKVideoAdButton::OnDisable() {
  if (ZVK_VideoAd_kx::mee) ZVK_VideoAd_kx::mee->PauseVideo();
}

void ZVKVideoAdButton::showVideoImage() {
  ZVK_VideoAd_kx* player = ZVK_VideoAd_kx::mee.get();
  if (!player || !player->prepared()) return;
  if (myButton) myButton->interactable = true;
  if (myRawImage) {
    myRawImage->color.a = 1;
    myRawImage->texture = player->myvideoPlayer->texture();
  }
  player->myvideoPlayer->Play();
  CancelInvoke("delayAdsymbleshow");
  Invoke("delayAdsymbleshow", 0.5f, [this] { delayAdsymbleshow(); });
  if (VideoSizeFromYU.x > 0 && myRect) myRect->sizeDelta = VideoSizeFromYU;
  Trace::Record("page", {{"name", "ZVKVideoAdButton"}, {"open", true}, {"object", gameObject()->name()}});
}

void ZVKVideoAdButton::delayAdsymbleshow() {
  if (adSymbol) adSymbol->SetActive(true);
  if (ZVK_VideoAd_kx::mee) ZVK_VideoAd_kx::mee->PlayVideo();
}

void ZVKVideoAdButton::hideVideoImage() {
  if (myButton) myButton->interactable = false;
  // Hiding works through alpha, not SetActive, because the search for placements skips inactive
  // objects and could not find this one again.
  if (myRawImage) myRawImage->color.a = 0;
  if (adSymbol) adSymbol->SetActive(false);
  CancelInvoke("delayAdsymbleshow");
}

void ZVKVideoAdButton::MDclickOnVideoad() {
  const std::string& link = ZVK_VideoAd_kx::ZVKVideoAdClickLink;
  if (link.empty()) {
    hideVideoImage();
    return;
  }
  // Opening the link takes the focus away; announcing it first keeps the tap from counting as
  // leaving the game.
  ExitPopUp::setExpectedFocus();
  OutsideLinks::OpenRemote(link, "ZVKVideoAdButton linkto");
}

}  // namespace pc
