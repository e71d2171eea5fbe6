// The engagement buttons of the menu: the daily spin, rating, the social
// follow panel and the single share and follow buttons, the contact strip,
// and the rewarded-video marks.
#include "ads/AdManager.h"
#include "ads/VAdsIndicator.h"
#include "ads/ZVK_TestPage.h"
#include "engagement/ExitPopUp.h"
#include "engagement/RateBtnHandler.h"
#include "engagement/SocialBtnsController.h"
#include "engagement/SocialButtonHandlers.h"
#include "engagement/SpinReward.h"
#include "engagement/ZVKContactUS.h"
#include "menus/UI_manager.h"
#include "scenes/EngagementWidgets.h"

namespace pc {
namespace {

using namespace engagement_widgets;

template <class Handler>
void AddHandlerButton(GameObject* parent, const char* name, const char* label, int coins) {
  Button* button = AddButton(parent, name, label, {220, 80});
  button->gameObject()->AddComponent<Handler>()->RewardCoins = coins;
}

GameObject* At(GameObject* parent, const char* name) { return parent->transform().Find(name)->gameObject(); }

GameObject* AddMark(GameObject* parent, const char* name) {
  GameObject* go = CreateScreenObject(name, parent);
  go->GetComponent<RectTransform>()->sizeDelta = {48, 48};
  go->AddComponent<Image>();
  return go;
}

void BuildSocialPanel(GameObject* page) {
  GameObject* panel = CreateScreenObject("SocialBtns", page);
  panel->GetComponent<RectTransform>()->sizeDelta = {260, 80};
  // Its OnEnable shows the rotation once the scene is built, buttons included.
  auto* social = panel->AddComponent<SocialBtnsController>();
  struct Row {
    const char* name;
    Ref<GameObject>* button;
    Ref<Text>* coins;
    void (SocialBtnsController::*click)();
  };
  const Row rows[] = {
      {"FacebookBtn", &social->FacebookBtn, &social->FBCoinsTxt, &SocialBtnsController::FacebookBtnClick},
      {"YoutubeBtn", &social->YoutubeBtn, &social->YoutubeCoinsTxt, &SocialBtnsController::YoutubeBtnClick},
      {"TwitterBtn", &social->TwitterBtn, &social->TwitterCoinsTxt, &SocialBtnsController::TwitterBtnClick},
      {"InstagramBtn", &social->InstagramBtn, &social->InstagramCoinsTxt, &SocialBtnsController::InstagramBtnClick},
  };
  for (const Row& row : rows) {
    Button* button = AddButton(panel, row.name, nullptr, {260, 80}, [social, click = row.click] { (social->*click)(); });
    *row.button = button->gameObject();
    *row.coins = AddText(button->gameObject(), "Coins", "", 24);
  }
}

// Stand-ins of the garage's car and level pages, until the garage is built:
// the exit pop-up asks its question by them and the return reward picks a
// level while the level page is up.
void BuildGarageStandIns(GameObject* page, ZVK_TestPage* owner) {
  GameObject* cars = CreateScreenObject("CarSelectionStandIn", page);
  GameObject* levels = CreateScreenObject("LevelSelectionStandIn", page);
  for (GameObject* panel : {cars, levels}) {
    AddButton(panel, "Close", "Back", {200, 80}, [panel] { panel->SetActive(false); });
    panel->SetActive(false);
  }
  AddButton(page, "OpenCarSelection", "Cars", {200, 80}, [cars] { cars->SetActive(true); });
  AddButton(page, "OpenLevelSelection", "Levels", {200, 80}, [levels] { levels->SetActive(true); });
  // The garage's own pages count as well as the stand-ins.
  auto up = [](const Ref<GameObject>& shown) { return shown && shown->activeInHierarchy(); };
  ExitPopUp::garageScreen = {
      owner,
      [up, cars = Ref<GameObject>(cars)] { return up(cars) || (UI_manager::_instance && up(UI_manager::_instance->CarSelection)); },
      [up, levels = Ref<GameObject>(levels)] {
        return up(levels) || (UI_manager::_instance && up(UI_manager::_instance->LevelSelection));
      }};
}

}  // namespace

void BuildMenuEngagementPage(GameObject* canvas) {
  GameObject* page = CreateScreenObject("Engagement", canvas);
  auto* testPage = page->AddComponent<ZVK_TestPage>();

  Button* spin = AddButton(page, "SpinButton", "SPIN!", {240, 90});
  auto* spinReward = spin->gameObject()->AddComponent<SpinReward>();
  // One day between free spins.
  spinReward->MS_to_wait = 86400;
  spin->onClick.AddListener([spinReward] { spinReward->SpinClick(); });

  AddButton(page, "RateButton", "Rate us", {240, 90})->gameObject()->AddComponent<RateBtnHandler>();
  AddButton(page, "ShareButton", "Share", {240, 90}, [] {
    if (AdManager::instance) AdManager::instance->ShowSharePopUp();
  });

  BuildSocialPanel(page);
  AddHandlerButton<FBLikeHandler>(page, "FBLike", "Like", 100);
  AddHandlerButton<FBShareHandler>(page, "FBShare", "Share on Facebook", 100);
  AddHandlerButton<TwitterFollowHandler>(page, "TwitterFollow", "Follow", 100);
  AddHandlerButton<InstagramFollowHandler>(page, "InstagramFollow", "Follow", 100);
  AddHandlerButton<YoutubeSubscribeHandler>(page, "YoutubeSubscribe", "Subscribe", 100);
  AddHandlerButton<ShowAchHandler>(page, "ShowAch", "Achievements", 0);
  AddHandlerButton<ShowLBHandler>(page, "ShowLB", "Leaderboards", 0);

  GameObject* strip = CreateScreenObject("ContactUs", page);
  strip->GetComponent<RectTransform>()->sizeDelta = {260, 80};
  auto* contact = strip->AddComponent<ZVKContactUS>();
  contact->writeReview =
      AddButton(strip, "writeReview", "Write to us", {260, 80}, [contact] { contact->openContactUs(); })->gameObject();
  contact->giveReward = AddMark(strip, "giveReward");
  contact->giveReward->SetActive(false);

  GameObject* marks = CreateScreenObject("VAdsIndicator", page);
  marks->GetComponent<RectTransform>()->sizeDelta = {220, 80};
  marks->SetActive(false);
  auto* indicator = marks->AddComponent<VAdsIndicator>();
  indicator->ironSourceImage = AddMark(marks, "ironSourceImage");
  indicator->AmbraImage = AddMark(marks, "AmbraImage");
  indicator->loadingImg = AddMark(marks, "loadingImg");
  AddButton(marks, "ShowAnyVideo", "Free video", {220, 80}, [indicator] { indicator->ShowAnyVideo(); });
  marks->SetActive(true);

  BuildGarageStandIns(page, testPage);

  // The buttons in rows of four below the title; the stand-in screens stay full size.
  int slot = 0;
  for (Transform* child : page->transform().children()) {
    GameObject* go = child->gameObject();
    auto* rt = go->GetComponent<RectTransform>();
    if (!rt || rt->sizeDelta.x >= 1280) continue;
    rt->setAnchoredPosition({-450.0f + 300.0f * static_cast<float>(slot % 4), 180.0f - 100.0f * static_cast<float>(slot / 4)});
    ++slot;
  }
  // The social buttons take turns in one place.
  for (Transform* child : At(page, "SocialBtns")->transform().children()) child->gameObject()->GetComponent<RectTransform>()->setAnchoredPosition({});
}

}  // namespace pc
