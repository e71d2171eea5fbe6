/*
 * Builds menu widgets and their entrance animations out of plain components, so that scenes share
 * one look and timing. The widget builders create a screen object under the given parent, while
 * the entrance helpers add a configured MoveUIBase to an object that exists already and return it,
 * so a caller can still change its figures. An element needs its text or image, in its final
 * colour, before a fade is added, because the fade reads them at once.
 */
#include "scenes/MenuWidgets.h"

#include "menus/CoinCounterManager.h"
#include "platform/engine/Audio.h"
#include "scenes/BootScene.h"
#include "uimotion/ButtonAnims.h"
#include "uimotion/ButtonClickEffect.h"
#include "uimotion/MoveUIBase.h"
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
  // An empty function adds no listener, so a caller can attach its own later; a null label
  // likewise leaves the button without a text child.
  if (onClick) button->onClick.AddListener(std::move(onClick));
  if (label) MenuText(go, "Text", label, 28);
  if (press == Press::Punch) {
    go->AddComponent<ButtonClickEffect>();
  } else {
    go->AddComponent<longSooth>();
  }
  return go;
}

CoinCounterManager* AddCoinCounter() {
  GameObject* counter = GameObject::Create("CoinCounterManager");
  auto* manager = counter->AddComponent<CoinCounterManager>();
  // The name serves as object name, clip and key for the manager's field below: whatever is not
  // "soundCoins" lands in soundCash.
  for (const char* name : {"soundCoins", "soundCash"}) {
    GameObject* go = GameObject::Create(name, counter);
    auto* source = go->AddComponent<AudioSource>();
    source->clip = name;
    source->loop = true;
    (std::string_view(name) == "soundCoins" ? manager->soundCoins : manager->soundCash) = source;
  }
  return manager;
}

ButtonAnims* ReplayEntrance(GameObject* page) {
  auto* anims = page->AddComponent<ButtonAnims>();
  anims->replayOnEnable = true;
  return anims;
}

MoveUIBase* SlideIn(GameObject* go, From side, int distance, float delay) {
  if (!go->GetComponent<Image>()) {  // the element's image, clear: a holder of other elements draws nothing itself
    auto* clear = go->AddComponent<Image>();
    clear->color = Color(1, 1, 1, 0);
    clear->raycastTarget = false;
  }
  auto* m = go->AddComponent<MoveUIBase>();
  // Exactly one axis is set, and left or up tells the side on it: From::Right is xDir with left
  // false, From::Below is yDir with up false.
  m->xDir = side == From::Left || side == From::Right;
  m->yDir = !m->xDir;
  m->left = side == From::Left;
  m->up = side == From::Above;
  m->addValue = distance;
  m->time = 0.5f;
  m->delay = delay;
  m->effectType = Ease::easeOutCubic;
  m->directPlay = true;
  return m;
}

MoveUIBase* FadeIn(GameObject* go, float delay) {
  auto* m = go->AddComponent<MoveUIBase>();
  m->alphaFade = true;
  m->time = 0.6f;
  m->delay = delay;
  m->effectType = Ease::linear;
  m->directPlay = true;
  // Played on creation the fade starts from the alpha it is built with: it is built transparent.
  if (Text* text = go->GetComponent<Text>()) {
    // The target is saved before the alpha is cleared: a text built at 0.8 keeps 0.8 in alphaVal
    // and starts at 0. In the other order the target would be 0 as well.
    m->IsText = true;
    m->_textColor = text->color;
    m->alphaVal = text->color.a;
    text->color.a = 0;
  } else if (Image* image = go->GetComponent<Image>()) {
    m->alphaVal = image->color.a;
    image->color.a = 0;
  }
  return m;
}

MoveUIBase* PopIn(GameObject* go, float delay) {
  auto* m = go->AddComponent<MoveUIBase>();
  m->popup = true;
  m->_val = 0.5f;
  m->time = 0.35f;
  m->delay = delay;
  m->effectType = Ease::easeOutBack;
  m->directPlay = true;
  return m;
}

}  // namespace pc
