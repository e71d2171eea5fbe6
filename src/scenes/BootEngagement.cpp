// The kept engagement objects of the boot scene: the exit pop-up with its
// question, the rate, share and reward-car pages, the house video player and
// the loading overlay that can start it.
#include "ads/LoadingScreenAd.h"
#include "ads/ZVKVideoAdButton.h"
#include "ads/ZVK_VideoAd_kx.h"
#include "engagement/ExitPopUp.h"
#include "engagement/RatePage.h"
#include "engagement/RewardCar.h"
#include "engagement/SharePage.h"
#include "engagement/ZVKContactUS.h"
#include "platform/engine/VideoPlayer.h"
#include "platform/net/ContentServer.h"
#include "platform/ui/Widgets.h"
#include "scenes/BootScene.h"
#include "scenes/EngagementWidgets.h"
#include "scenes/MenuWidgets.h"
#include "uimotion/MoveUIBase.h"

namespace pc {
namespace {

using namespace engagement_widgets;

// Gives back two objects: the dimmed page through the `page` reference and the panel as the
// result. The holder is not returned, but page->parent() reaches it, and the builders below put
// the page's component there, one level above the object they hand it as Page. Hiding the page
// therefore leaves the component's own object active.
GameObject* AddPage(BootScene& boot, const char* name, GameObject*& page, Vector2 panelSize) {
  GameObject* holder = GameObject::Create(name, boot.popUpCanvas);
  page = CreateScreenObject("Page", holder);
  page->AddComponent<Image>()->color = Color(0, 0, 0, 0.6f);
  GameObject* panel = CreateScreenObject("PopUp", page);
  panel->GetComponent<RectTransform>()->sizeDelta = panelSize;
  panel->AddComponent<Image>();
  return panel;
}

// Builds the exit question on a kept root of its own instead of the pop-up canvas, so it exists
// even when the canvas does not. The button handlers capture the raw `exit` pointer, a component
// on that same root, above the buttons that call it.
void BuildExitPopUp(ZVK_VideoAd_kx* houseVideo) {
  GameObject* root = CreateKeptRoot("ExitPopUp");
  root->AddComponent<RectTransform>()->sizeDelta = {1280, 720};
  GameObject* whole = CreateScreenObject("ExitInNoNet", root);
  whole->AddComponent<Image>()->color = Color(0, 0, 0, 0.6f);
  // The dimming fades in under the dropping panel each time the question is asked.
  ReplayEntrance(whole);
  FadeIn(whole, 0)->time = 0.3f;
  GameObject* panel = CreateScreenObject("PopUp", whole);
  // The height 440 is also the divisor in the pivot below: 42 / 440 is about 0.095, which puts the
  // pivot's y at about 0.405. A new height has to be changed in both places, or the panel opens
  // off centre.
  panel->GetComponent<RectTransform>()->sizeDelta = {760, 440};
  // Opening puts the panel's pivot 42 units below the screen's centre: the
  // pivot sits as far below the panel's middle, so the panel opens centred.
  panel->GetComponent<RectTransform>()->pivot = {0.5f, 0.5f - 42.0f / 440.0f};
  panel->AddComponent<Image>();
  auto* exit = root->AddComponent<ExitPopUp>();
  exit->ExitInNoNet = whole;
  exit->PopUp = panel;
  exit->Description = AddText(panel, "Description", "Are you sure you want to exit GAME ?", 34);
  // Question, answers, the video offer and the contact strip, top to bottom inside the panel.
  Place(exit->Description->gameObject(), {0, 130}, {600, 90});
  exit->YesBtn = AddButton(panel, "YesBtn", "Yes", {220, 90}, [exit] { exit->YesClick(); })->gameObject();
  exit->NoBtn = AddButton(panel, "NoBtn", "No", {220, 90}, [exit] { exit->NoClick(); })->gameObject();
  // Has the place, size and handler of NoBtn, so the player gets the same answer whichever of the
  // two is pressed. Moving one means moving the other.
  exit->hiddenNo = AddButton(panel, "hiddenNo", "No", {220, 90}, [exit] { exit->NoClick(); })->gameObject();
  Place(exit->YesBtn.get(), {-130, 25}, {220, 90});
  Place(exit->NoBtn.get(), {130, 25}, {220, 90});
  Place(exit->hiddenNo.get(), {130, 25}, {220, 90});
  Place(AddButton(panel, "WatchVideoBtn", "Watch a video", {300, 80}, [exit] { exit->watchVideo(); })->gameObject(),
        {0, -75}, {300, 80});
  // Closing counts as answering No: the X runs the same NoClick as the two No buttons.
  exit->Closebutton = AddButton(panel, "Closebutton", "X", {80, 80}, [exit] { exit->NoClick(); })->gameObject();
  Place(exit->Closebutton.get(), {340, 180}, {80, 80});
  GameObject* strip = CreateScreenObject("WriteOrReward", panel);
  Place(strip, {0, -170}, {600, 80});
  auto* contact = strip->AddComponent<ZVKContactUS>();
  contact->writeReview = AddButton(strip, "writeReview", "Write to us", {300, 70}, [contact] { contact->openContactUs(); })
                             ->gameObject();
  contact->giveReward = CreateScreenObject("giveReward", strip);
  Place(contact->giveReward.get(), {}, {300, 70});  // in the strip, where the writing offer was
  contact->giveReward->AddComponent<Image>();
  // Starts inactive, so the strip opens with the writing offer alone.
  contact->giveReward->SetActive(false);
  exit->WriteOrReward = contact;
  exit->videAd = houseVideo;
}

// Needs boot.popUpCanvas: the page hangs under it, and BuildEngagementObjects returns before this
// call when it is null. The same holds for the share and reward-car builders.
void BuildRatePage(BootScene& boot) {
  GameObject* page = nullptr;
  GameObject* panel = AddPage(boot, "RatePage", page, {800, 500});
  auto* rate = page->parent()->AddComponent<RatePage>();
  rate->Page = page;
  rate->PopUp = panel;
  rate->Desc = AddText(panel, "Desc", "How do you like the game?", 30);
  Place(rate->Desc->gameObject(), {0, 150}, {700, 120});
  GameObject* stars = CreateScreenObject("Stars", panel);
  Place(stars, {0, 30}, {500, 80});
  // The stars count from 1, the number StarClick receives. `i` is captured by value, as each
  // handler runs long after the loop variable is gone.
  for (int i = 1; i <= 5; ++i) {
    Button* star = AddButton(stars, ("Star" + std::to_string(i)).c_str(), nullptr, {80, 80},
                             [rate, i] { rate->StarClick(i); });
    // Steps of 100 units around the strip's middle: star 1 sits at -200, star 3 at 0 and star 5 at
    // 200. With stars 80 wide this leaves gaps of 20.
    Place(star->gameObject(), {-200.0f + 100.0f * static_cast<float>(i - 1), 0}, {80, 80});
    star->gameObject()->GetComponent<Image>()->sprite = "starEmpty";  // an unlit star; its fill lights it
    GameObject* fill = CreateScreenObject("Fill", star->gameObject());
    Place(fill, {}, {64, 64});
    auto* lit = fill->AddComponent<Image>();
    lit->sprite = "star";
    lit->color = Color(1, 0.8f, 0, 1);
    // Pushed in loop order, so entry i - 1 is the fill of star i: FillStars[0] belongs to the star
    // that sends StarClick(1).
    rate->FillStars.push_back(fill);
  }
  rate->RateBtn = AddButton(panel, "RateBtn", "Rate", {260, 90}, [rate] { rate->RateClick(); })->gameObject();
  rate->ThankYouBtn = AddButton(panel, "ThankYouBtn", "Thank you", {260, 90}, [rate] { rate->ThankYouClick(); })->gameObject();
  // Both buttons take the same spot and neither is hidden here; which one shows is left to
  // RatePage.
  Place(rate->RateBtn.get(), {0, -130}, {260, 90});
  Place(rate->ThankYouBtn.get(), {0, -130}, {260, 90});
  Place(AddButton(panel, "CloseBtn", "X", {80, 80}, [rate] { rate->Close(); })->gameObject(), {370, 220}, {80, 80});
}

void BuildSharePage(BootScene& boot) {
  GameObject* page = nullptr;
  GameObject* panel = AddPage(boot, "SharePage", page, {800, 500});
  auto* share = page->parent()->AddComponent<SharePage>();
  share->Page = page;
  share->PopUp = panel;
  share->Desc = AddText(panel, "Desc", "Share the game with your friends!", 30);
  Place(share->Desc->gameObject(), {0, 60}, {700, 240});
  Place(AddButton(panel, "ShareBtn", "Share", {260, 90}, [share] { share->ShareClick(); })->gameObject(), {0, -150},
        {260, 90});
  // Kept in the component as well as wired, unlike the share button, which is reachable only
  // through the panel.
  share->CloseBtn = AddButton(panel, "CloseBtn", "X", {80, 80}, [share] { share->Close(); })->gameObject();
  Place(share->CloseBtn.get(), {370, 220}, {80, 80});
}

// RewardCar receives only the dimmed page. The panel merely parents the text and the buttons, so
// it appears and disappears with that page.
void BuildRewardCarPage(BootScene& boot) {
  GameObject* page = nullptr;
  GameObject* panel = AddPage(boot, "RewardCar", page, {700, 420});
  auto* reward = page->parent()->AddComponent<RewardCar>();
  reward->Page = page;
  Place(AddText(panel, "Desc", "A new car is waiting for you!", 30)->gameObject(), {0, 80}, {600, 120});
  Place(AddButton(panel, "ClaimButton", "Claim", {260, 90}, [reward] { reward->claimBtnClick(); })->gameObject(),
        {0, -100}, {260, 90});
  Place(AddButton(panel, "CloseButton", "X", {80, 80}, [reward] { reward->CloseNow(); })->gameObject(), {320, 170},
        {80, 80});
}

// Returns the video component in either case, because the exit pop-up stores it. A missing canvas
// costs only the loading overlay, which needs a screen root to hang from.
ZVK_VideoAd_kx* BuildHouseVideo(BootScene& boot) {
  GameObject* root = CreateKeptRoot("ZVK_VideoAd_kx");
  auto* player = root->AddComponent<VideoPlayer>();
  // The maker's video; here the one the local content server serves.
  player->url = ContentAddress::Url("video/house_video.mp4");
  auto* video = root->AddComponent<ZVK_VideoAd_kx>();
  video->myvideoPlayer = player;
  if (!boot.popUpCanvas) return video;
  GameObject* holder = GameObject::Create("LoadingScreenAd", boot.popUpCanvas);
  // The component sits on the holder and not on the black image, so switching the image off below
  // does not deactivate the component's own object.
  auto* overlay = holder->AddComponent<LoadingScreenAd>();
  overlay->loadingImag = CreateScreenObject("loadingImag", holder);
  overlay->loadingImag->AddComponent<Image>()->color = Color::black();
  overlay->loadingImag->SetActive(false);
  return video;
}

}  // namespace

// Resets come first, before any object is built, so they cannot wipe what the new components write
// into the statics.
void BuildEngagementObjects(BootScene& boot) {
  // Plain statics start at their first values at every launch.
  ExitPopUp::ResetForLaunch();
  ZVKContactUS::ResetForLaunch();
  ZVK_VideoAd_kx::ResetForLaunch();
  // Set directly, where the classes around it go through their ResetForLaunch.
  ZVKVideoAdButton::VideoSizeFromYU = {0, 0};
  RatePage::ResetForLaunch();
  // The inner call finishes first, so the video exists when the exit pop-up takes its pointer.
  // Neither needs the canvas, which is why this line stands before the check.
  BuildExitPopUp(BuildHouseVideo(boot));
  // The canvas can be null here: BuildBootScene guards each part by itself, so a failure in the
  // canvas part does not stop this one.
  if (!boot.popUpCanvas) return;
  BuildRatePage(boot);
  BuildSharePage(boot);
  BuildRewardCarPage(boot);
}

}  // namespace pc
