// The engagement entrances in the menu's own pages. The garage, where the menu
// opens, carries the daily spin, the rate button, the rotating follow button
// and the rewarded-video marks by the free coins; the settings page the single
// follow and share buttons and the contact strip; the menu page's achievements
// and leaderboard buttons also reach the session manager.
#include "ads/AdManager.h"
#include "ads/VAdsIndicator.h"
#include "engagement/ExitPopUp.h"
#include "engagement/RateBtnHandler.h"
#include "engagement/SocialBtnsController.h"
#include "engagement/SocialButtonHandlers.h"
#include "engagement/SpinReward.h"
#include "engagement/SpinWheel.h"
#include "platform/engine/Engine.h"
#include "engagement/ZVKContactUS.h"
#include "menus/MenuUI.h"
#include "menus/SettingsUI.h"
#include "menus/UI_manager.h"
#include "menus/carSelectionUI.h"
#include "scenes/EngagementWidgets.h"

namespace pc {
namespace {

using namespace engagement_widgets;

template <class Handler>
GameObject* AddHandlerButton(GameObject* parent, const char* name, const char* label, int coins) {
  Button* button = AddButton(parent, name, label, {220, 70});
  button->gameObject()->AddComponent<Handler>()->RewardCoins = coins;
  return button->gameObject();
}

GameObject* AddMark(GameObject* parent, const char* name) {
  GameObject* go = CreateScreenObject(name, parent);
  go->GetComponent<RectTransform>()->sizeDelta = {48, 48};
  go->AddComponent<Image>();
  return go;
}

void BuildSocialPanel(GameObject* page) {
  GameObject* panel = CreateScreenObject("SocialBtns", page);
  panel->GetComponent<RectTransform>()->sizeDelta = {220, 70};
  // Its OnEnable shows the rotation once the scene is built, buttons included.
  auto* social = panel->AddComponent<SocialBtnsController>();
  struct Row {
    const char* name;
    const char* label;
    Ref<GameObject>* button;
    Ref<Text>* coins;
    void (SocialBtnsController::*click)();
  };
  const Row rows[] = {
      {"FacebookBtn", "Facebook", &social->FacebookBtn, &social->FBCoinsTxt, &SocialBtnsController::FacebookBtnClick},
      {"YoutubeBtn", "YouTube", &social->YoutubeBtn, &social->YoutubeCoinsTxt, &SocialBtnsController::YoutubeBtnClick},
      {"TwitterBtn", "Twitter", &social->TwitterBtn, &social->TwitterCoinsTxt, &SocialBtnsController::TwitterBtnClick},
      {"InstagramBtn", "Instagram", &social->InstagramBtn, &social->InstagramCoinsTxt, &SocialBtnsController::InstagramBtnClick},
  };
  for (const Row& row : rows) {
    Button* button = AddButton(panel, row.name, row.label, {220, 70}, [social, click = row.click] { (social->*click)(); });
    *row.button = button->gameObject();
    Place(button->transform().Find("Text")->gameObject(), {-30, 0}, {160, 70});
    *row.coins = AddText(button->gameObject(), "Coins", "", 24);
    Place((*row.coins)->gameObject(), {75, 0}, {60, 40});
  }
}

// The daily spin's wheel over the garage: the prizes of content/spin/ on its
// segments, the result under it and the button that collects it.
SpinWheel* BuildSpinWheel(GameObject* canvas) {
  GameObject* holder = CreateScreenObject("SpinWheel", canvas);
  auto* spinWheel = holder->AddComponent<SpinWheel>();
  const auto& content = Engine::current().contentDir();
  if (!content.empty()) spinWheel->prizes = SpinPrizes::Load(content);
  GameObject* page = CreateScreenObject("Page", holder);
  Place(page, {0, 0}, {1280, 720});
  page->AddComponent<Image>()->color = Color(0, 0, 0, 0.6f);  // dims the garage and takes its taps
  GameObject* panel = CreateScreenObject("Panel", page);
  Place(panel, {0, 0}, {600, 690});
  panel->AddComponent<Image>();
  Place(AddText(panel, "Title", "Daily Spin", 44)->gameObject(), {0, 300}, {520, 60});
  GameObject* wheel = CreateScreenObject("Wheel", panel);
  Place(wheel, {0, 35}, {440, 440});
  auto* face = wheel->AddComponent<Image>();
  face->sprite = "wheel" + std::to_string(spinWheel->prizes.segments());
  face->raycastTarget = false;
  spinWheel->wheel = wheel;
  spinWheel->radius = 140;
  for (int i = 0; i < spinWheel->prizes.segments(); ++i) {
    const bool car = i == spinWheel->prizes.carSegment;
    const std::string shown = car ? "CAR" : std::to_string(spinWheel->prizes.coins[static_cast<size_t>(i)]);
    Text* label = AddText(wheel, ("Prize" + std::to_string(i)).c_str(), shown.c_str(), car ? 30 : 26);
    Place(label->gameObject(), {0, 0}, {100, 40});
    spinWheel->labels.emplace_back(label);
  }
  spinWheel->resultText = AddText(panel, "Result", "", 34);
  Place(spinWheel->resultText->gameObject(), {0, -215}, {520, 50});
  Button* collect = AddButton(panel, "CollectButton", "Collect", {240, 70}, [spinWheel] { spinWheel->Close(); });
  Place(collect->gameObject(), {0, -290}, {240, 70});
  spinWheel->collectButton = collect->gameObject();
  spinWheel->page = page;
  page->SetActive(false);
  return spinWheel;
}

void BuildGarageEntrances(UI_manager& ui) {
  GameObject* page = ui.CarSelection.get();
  auto* selection = page->GetComponent<carSelectionUI>();

  Button* spin = AddButton(page, "SpinButton", "SPIN!", {220, 70});
  auto* spinReward = spin->gameObject()->AddComponent<SpinReward>();
  // One day between free spins.
  spinReward->MS_to_wait = 86400;
  SpinWheel* wheel = BuildSpinWheel(page->transform().parent()->gameObject());
  spin->onClick.AddListener([spinReward, wheel] {
    spinReward->SpinClick();
    wheel->Spin();
  });
  Button* rate = AddButton(page, "RateButton", "Rate us", {220, 70});
  rate->gameObject()->AddComponent<RateBtnHandler>();
  if (selection) {
    // They spring in with the page and step aside for the free-car offer.
    selection->buttons.push_back(spin->gameObject());
    selection->buttons.push_back(rate->gameObject());
  }
  BuildSocialPanel(page);

  GameObject* marks = CreateScreenObject("VAdsIndicator", page);
  marks->SetActive(false);
  auto* indicator = marks->AddComponent<VAdsIndicator>();
  AddButton(marks, "ShowAnyVideo", "Free video", {200, 60}, [indicator] { indicator->ShowAnyVideo(); });
  indicator->ironSourceImage = AddMark(marks, "ironSourceImage");
  indicator->AmbraImage = AddMark(marks, "AmbraImage");
  indicator->loadingImg = AddMark(marks, "loadingImg");
  Place(indicator->ironSourceImage.get(), {125, 0}, {40, 40});
  Place(indicator->loadingImg.get(), {125, 0}, {40, 40});
  Place(indicator->AmbraImage.get(), {170, 0}, {40, 40});
  marks->SetActive(true);
}

void BuildSettingsEntrances(UI_manager& ui) {
  GameObject* page = ui.SettingsPanel.get();
  std::vector<Ref<GameObject>> added{
      AddHandlerButton<FBLikeHandler>(page, "FBLike", "Like", 100),
      AddHandlerButton<FBShareHandler>(page, "FBShare", "Share on Facebook", 100),
      AddHandlerButton<TwitterFollowHandler>(page, "TwitterFollow", "Follow", 100),
      AddHandlerButton<InstagramFollowHandler>(page, "InstagramFollow", "Follow", 100),
      AddHandlerButton<YoutubeSubscribeHandler>(page, "YoutubeSubscribe", "Subscribe", 100),
  };
  GameObject* strip = CreateScreenObject("ContactUs", page);
  auto* contact = strip->AddComponent<ZVKContactUS>();
  contact->writeReview =
      AddButton(strip, "writeReview", "Write to us", {220, 70}, [contact] { contact->openContactUs(); })->gameObject();
  contact->giveReward = AddMark(strip, "giveReward");
  contact->giveReward->SetActive(false);
  added.emplace_back(strip);
  if (auto* entrance = page->GetComponent<SettingsUI>()) {
    entrance->Scalebuttons.insert(entrance->Scalebuttons.end(), added.begin(), added.end());
  }
}

// The menu page's own achievements and leaderboard buttons also ask the
// session manager, which has no such pages to show.
void BuildMenuPageEntrances(UI_manager& ui) {
  Transform& page = ui.MenuPanel->transform();
  if (Transform* b = page.Find("AchievementsButton")) b->gameObject()->AddComponent<ShowAchHandler>();
  if (Transform* b = page.Find("LeaderBoardButton")) b->gameObject()->AddComponent<ShowLBHandler>();
}

}  // namespace

void BuildMenuEngagement(UI_manager& ui) {
  BuildGarageEntrances(ui);
  BuildSettingsEntrances(ui);
  BuildMenuPageEntrances(ui);

  // The exit pop-up asks its question, and the return reward picks a level,
  // by the garage's car and level pages.
  auto up = [](const Ref<GameObject>& shown) { return shown && shown->activeInHierarchy(); };
  ExitPopUp::garageScreen = {&ui,
                             [up, ui = Ref<UI_manager>(&ui)] { return ui && up(ui->CarSelection); },
                             [up, ui = Ref<UI_manager>(&ui)] { return ui && up(ui->LevelSelection); },
                             [up, ui = Ref<UI_manager>(&ui)] {
                               if (!ui || !up(ui->SettingsPanel)) return false;
                               ui->Back();
                               return true;
                             }};
}

}  // namespace pc
