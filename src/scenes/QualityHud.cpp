/*
 * Builds one canvas holding a red warning border, a three-level drop-down and a frame-rate meter,
 * tied together by the quality checker: the drop-down reports changes to it, it holds the border,
 * and the meter holds a pointer to it.
 */
#include "scenes/QualityHud.h"

#include "menus/HUDFPS.h"
#include "menus/HideUnderPages.h"
#include "menus/inGameQualityChecker.h"
#include "platform/engine/GameObject.h"
#include "platform/ui/Widgets.h"
#include "scenes/BootScene.h"

namespace pc {

void BuildQualityHud(const std::vector<GameObject*>& pages) {
  GameObject* canvas = CreateScreenObject("QualityCanvas", nullptr);
  GameObject* border = CreateScreenObject("WarningBorder", canvas);
  auto* frame = border->AddComponent<Image>();
  frame->color = Color(1, 0, 0, 0.8f);
  frame->raycastTarget = false;
  // Starts hidden; the checker gets its pointer below.
  border->SetActive(false);

  GameObject* dropObject = CreateScreenObject("QualityDropDown", canvas);
  // A small choice in the top-right corner, out of the road's way.
  auto* place = dropObject->GetComponent<RectTransform>();
  place->sizeDelta = {200, 48};
  place->setAnchoredPosition({520, 320});
  place->anchorMin = place->anchorMax = {1, 1};
  auto* drop = dropObject->AddComponent<Dropdown>();
  drop->options = {"Low", "Medium", "High"};
  auto* checker = dropObject->AddComponent<inGameQualityChecker>();
  checker->WarningBorder = border;
  checker->QualityDropDown = drop;
  drop->onValueChanged.AddListener([checker](int) { checker->OnChangeDropDownMenu(); });
  auto* under = canvas->AddComponent<HideUnderPages>();
  for (GameObject* page : pages) under->pages.emplace_back(page);
  // Only the drop-down is listed to hide, so the border and the meter are left alone when a page
  // shows.
  under->hidden.emplace_back(dropObject);

  // Built after the checker, whose pointer it needs.
  GameObject* meter = GameObject::Create("HUDFPS", canvas);
  meter->AddComponent<HUDFPS>()->changeQualtiyWarning = checker;
}

}  // namespace pc
