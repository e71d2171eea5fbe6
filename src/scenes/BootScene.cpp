/*
 * Builds the boot scene by clearing the per-launch statics and then running each listed part,
 * under its own guard, on one shared BootScene. The session and canvas builders fill that struct,
 * and later parts read it, so those two must stay ahead of their users in the list. The parts in
 * the other files also build on the kept-root and screen-object helpers defined here.
 */
#include "scenes/BootScene.h"

#include "ads/AdManager.h"
#include "engagement/WelcomeGiftPage.h"
#include "foundation/KeepAcrossScenes.h"
#include "foundation/PoliceCar_Gameconfigs.h"
#include "foundation/UiEventChecker.h"
#include "foundation/WebViewController.h"
#include "menus/CarSelection_Mini_kx.h"
#include "menus/CoinCounterManager.h"
#include "menus/HUDFPS.h"
#include "menus/Level_selection_UI.h"
#include "menus/UI_manager.h"
#include "menus/inGameQualityChecker.h"
#include "platform/engine/Engine.h"
#include "platform/ui/Widgets.h"
#include "scenes/LevelWidgets.h"
#include "scenes/Scenes.h"

namespace pc {
namespace {

constexpr Vector2 kScreen{1280, 720};

Text* AddText(GameObject* parent, const char* name, const char* text, int fontSize) {
  GameObject* go = CreateScreenObject(name, parent);
  auto* t = go->AddComponent<Text>();
  t->text = text;
  t->fontSize = fontSize;
  return t;
}

// The label is optional; when given, it becomes a child named "Text" that fills the button. No
// handler is attached, so the caller adds one to the returned object's Button.
GameObject* AddButton(GameObject* parent, const char* name, const char* label, Vector2 size) {
  GameObject* go = CreateScreenObject(name, parent);
  go->GetComponent<RectTransform>()->sizeDelta = size;
  go->AddComponent<Image>();
  go->AddComponent<Button>();
  if (label) AddText(go, "Text", label, 28)->GetComponent<RectTransform>()->sizeDelta = size;
  return go;
}

// Where an element sits on its panel, and its size (the full screen otherwise).
void Place(GameObject* go, Vector2 at, Vector2 size) {
  auto* rt = go->GetComponent<RectTransform>();
  rt->setAnchoredPosition(at);
  rt->sizeDelta = size;
}

}  // namespace

GameObject* CreateKeptRoot(const char* name) {
  GameObject* go = GameObject::Create(name);
  go->AddComponent<KeepAcrossScenes>();
  return go;
}

// Adds the RectTransform itself, so callers can fetch it from the result without a null check and
// shrink the element from full screen.
GameObject* CreateScreenObject(const char* name, GameObject* parent) {
  GameObject* go = GameObject::Create(name, parent);
  go->AddComponent<RectTransform>()->sizeDelta = kScreen;
  return go;
}

void BuildSessionObject(BootScene& boot) {
  // Stored before the rest is built, so later parts still find the session if something below
  // fails. BuildAdsObjects adds its callbacks component to it.
  boot.session = CreateKeptRoot("Session");
  GameObject* loading = CreateScreenObject("Loading", boot.session);
  loading->AddComponent<Image>()->color = Color::black();
  AddText(loading, "Text", "Loading...", 40);
  auto* manager = boot.session->AddComponent<AdManager>();
  manager->Loading = loading;
}

void BuildToastBridge(BootScene&) {
  GameObject* bridge = CreateKeptRoot("WebViewController");
  bridge->AddComponent<WebViewController>();
}

// Has to run before the parts that parent pages to boot.popUpCanvas; the ads and engagement parts
// skip those pages while it is null.
void BuildPopUpCanvas(BootScene& boot) {
  boot.popUpCanvas = CreateKeptRoot("PopUpCanvas");
  boot.popUpCanvas->AddComponent<RectTransform>()->sizeDelta = kScreen;
  boot.popUpCanvas->AddComponent<UiEventChecker>();
}

void BuildWelcomeGiftPage(BootScene& boot) {
  GameObject* holder = GameObject::Create("WelcomeGiftPage", boot.popUpCanvas);
  auto* page = holder->AddComponent<WelcomeGiftPage>();
  GameObject* shown = CreateScreenObject("Page", holder);
  shown->AddComponent<Image>()->color = Color(0, 0, 0, 0.6f);
  GameObject* popUp = CreateScreenObject("PopUp", shown);
  popUp->GetComponent<RectTransform>()->sizeDelta = {800, 500};
  popUp->AddComponent<Image>();
  page->Page = shown;
  page->PopUp = popUp;
  page->Desc = AddText(popUp, "Desc", "", 30);
  Place(page->Desc->gameObject(), {0, 60}, {700, 220});
  GameObject* claim = AddButton(popUp, "ClaimButton", "Claim", {300, 90});
  Place(claim, {0, -160}, {300, 90});
  BlinkHint(claim, {0, -14, 0});  // rests on the pop-up, wherever its drop-in brings it
  // Looks up the child by the name AddButton gives its label. Renaming that child, or passing a
  // null label, would leave Find without its target.
  page->ClaimButtonTxt = claim->transform().Find("Text")->gameObject()->GetComponent<Text>();
  claim->GetComponent<Button>()->onClick.AddListener([page] { page->claimBtnClick(); });
  page->closeButton = AddButton(popUp, "CloseButton", "X", {80, 80});
  Place(page->closeButton.get(), {370, 220}, {80, 80});
  page->closeButton->GetComponent<Button>()->onClick.AddListener([page] { page->CloseNow(); });
}

// The statics outlive a launch within the same process, so they are reset before any part can read
// them.
void BuildBootScene() {
  // Plain statics start at their initial values at every launch.
  PoliceCar_Gameconfigs::ResetForLaunch();
  CoinCounterManager::ResetForLaunch();
  UI_manager::ResetForLaunch();
  CarSelection_Mini_kx::ResetForLaunch();
  Level_selection_UI::ResetForLaunch();
  inGameQualityChecker::ResetForLaunch();
  HUDFPS::ResetForLaunch();
  ForgetLevelPlays();
  // Lives only until this function returns. Parts may copy its pointers, but a handler or
  // component must not keep a reference to the struct itself.
  BootScene boot;
  // A faulty part loses its own objects only.
  for (BootPart part : BootParts()) Engine::current().Guard("boot scene part", [&] { part(boot); });
}

}  // namespace pc
