#include "scenes/MenuWidgets.h"

#include "scenes/BootScene.h"
#include "uimotion/ButtonClickEffect.h"
#include "uimotion/longSooth.h"

namespace pc {

Text* MenuText(GameObject* parent, const char* name, const char* text, int fontSize) {
  GameObject* go = CreateScreenObject(name, parent);
  auto* t = go->AddComponent<Text>();
  t->text = text;
  t->fontSize = fontSize;
  return t;
}

GameObject* MenuButton(GameObject* parent, const char* name, const char* label, std::function<void()> onClick,
                       Press press) {
  GameObject* go = CreateScreenObject(name, parent);
  go->GetComponent<RectTransform>()->sizeDelta = {240, 90};
  go->AddComponent<Image>();
  auto* button = go->AddComponent<Button>();
  if (onClick) button->onClick.AddListener(std::move(onClick));
  if (label) MenuText(go, "Text", label, 28);
  if (press == Press::Punch) {
    go->AddComponent<ButtonClickEffect>();
  } else {
    go->AddComponent<longSooth>();
  }
  return go;
}

}  // namespace pc
