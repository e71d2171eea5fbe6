// The kept ad objects of the boot scene: the ad controller, the reward
// callbacks on the session object and the coins-added pop-up.
#include "ads/AdController.h"
#include "ads/CallbacksController.h"
#include "ads/CoinsAddedPopUp.h"
#include "platform/ui/Widgets.h"
#include "scenes/BootScene.h"

namespace pc {
namespace {

Text* AddText(GameObject* parent, const char* name, int fontSize) {
  auto* t = CreateScreenObject(name, parent)->AddComponent<Text>();
  t->fontSize = fontSize;
  return t;
}

// Where an element sits on its panel, and its size (the full screen otherwise).
void Place(Component* c, Vector2 at, Vector2 size) {
  auto* rt = c->gameObject()->GetComponent<RectTransform>();
  rt->setAnchoredPosition(at);
  rt->sizeDelta = size;
}

Button* AddButton(GameObject* parent, const char* name, const char* label, Vector2 size, Vector2 at) {
  GameObject* go = CreateScreenObject(name, parent);
  go->GetComponent<RectTransform>()->sizeDelta = size;
  go->GetComponent<RectTransform>()->setAnchoredPosition(at);
  go->AddComponent<Image>();
  if (label) {
    Text* text = AddText(go, "Text", 28);
    text->text = label;
    Place(text, {}, size);
  }
  return go->AddComponent<Button>();
}

// A page holder under the pop-up canvas, its dimmed full-screen page and the panel on it.
GameObject* AddPage(BootScene& boot, const char* name, GameObject*& page, Vector2 panelSize) {
  GameObject* holder = GameObject::Create(name, boot.popUpCanvas);
  page = CreateScreenObject("Page", holder);
  page->AddComponent<Image>()->color = Color(0, 0, 0, 0.6f);
  GameObject* panel = CreateScreenObject("PopUp", page);
  panel->GetComponent<RectTransform>()->sizeDelta = panelSize;
  panel->AddComponent<Image>();
  return panel;
}

void BuildCoinsAddedPopUp(BootScene& boot) {
  GameObject* page = nullptr;
  GameObject* panel = AddPage(boot, "CoinsAddedPopUp", page, {800, 500});
  auto* popUp = page->parent()->AddComponent<CoinsAddedPopUp>();
  popUp->Page = page;
  popUp->PopUp = panel;
  popUp->Desc = AddText(panel, "Desc", 34);
  Place(popUp->Desc.get(), {0, 120}, {700, 100});
  popUp->RewardDesc = AddText(panel, "RewardDesc", 30);
  Place(popUp->RewardDesc.get(), {0, 20}, {700, 80});
  Button* watch = AddButton(panel, "WatchVideoBtn", "Watch video", {360, 90}, {0, -150});
  watch->onClick.AddListener([popUp] { popUp->WatchVideoClick(); });
  Button* close = AddButton(panel, "CloseBtn", "X", {80, 80}, {370, 220});
  close->onClick.AddListener([popUp] { popUp->Close(); });
  popUp->CloseBtn = close->gameObject();
}

}  // namespace

void BuildAdsObjects(BootScene& boot) {
  if (boot.session) boot.session->AddComponent<CallbacksController>();
  CreateKeptRoot("AdController")->AddComponent<AdController>();
  if (!boot.popUpCanvas) return;
  BuildCoinsAddedPopUp(boot);
}

}  // namespace pc
