#pragma once
// Small builders of texts, buttons and house video placements shared by the
// engagement screens and the outcome screens that carry the house video.

#include <functional>

#include "ads/ZVKVideoAdButton.h"
#include "platform/ui/Widgets.h"
#include "scenes/BootScene.h"

namespace pc::engagement_widgets {

inline Text* AddText(GameObject* parent, const char* name, const char* text, int fontSize) {
  auto* t = CreateScreenObject(name, parent)->AddComponent<Text>();
  t->text = text;
  t->fontSize = fontSize;
  return t;
}

// Where an element sits on its parent, and its size (the full screen otherwise).
inline void Place(GameObject* go, Vector2 at, Vector2 size) {
  auto* rt = go->GetComponent<RectTransform>();
  rt->setAnchoredPosition(at);
  rt->sizeDelta = size;
}

inline Button* AddButton(GameObject* parent, const char* name, const char* label, Vector2 size,
                         std::function<void()> onClick = {}) {
  GameObject* go = CreateScreenObject(name, parent);
  go->GetComponent<RectTransform>()->sizeDelta = size;
  go->AddComponent<Image>();
  if (label) Place(AddText(go, "Text", label, 28)->gameObject(), {}, size);
  auto* button = go->AddComponent<Button>();
  if (onClick) button->onClick.AddListener(std::move(onClick));
  return button;
}

// A house video placement: the video's raw image on a button, with the small
// advertisement mark in its top-right corner at whatever size the remote
// values give the placement.
inline ZVKVideoAdButton* AddHouseVideoPlacement(GameObject* screen, Vector2 at = {}, Vector2 size = {320, 180}) {
  GameObject* video = CreateScreenObject("ZVKVideoAd", screen);
  Place(video, at, size);
  video->GetComponent<RectTransform>()->layoutSize = size;
  video->AddComponent<RawImage>();
  video->AddComponent<Button>();
  GameObject* symbol = CreateScreenObject("adSymbol", video);
  Place(symbol, {size.x / 2 - 24, size.y / 2 - 24}, {48, 48});
  auto* corner = symbol->GetComponent<RectTransform>();
  corner->anchorMin = corner->anchorMax = {1, 1};
  symbol->AddComponent<Image>();
  Place(AddText(symbol, "Text", "AD", 22)->gameObject(), {}, {48, 48});
  auto* placement = video->AddComponent<ZVKVideoAdButton>();
  placement->adSymbol = symbol;
  return placement;
}

}  // namespace pc::engagement_widgets
