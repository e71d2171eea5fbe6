/*
 * Builds interface pieces for the driving scenes by creating a screen object under a given parent
 * and attaching its components. Most builders return the part the caller still has to place or
 * fill. They set looks and behaviour but no positions, so layout comes afterwards, and BlinkHint,
 * which reads a position, has to run after that.
 */
#include "scenes/LevelWidgets.h"

#include "foundation/SoundManager.h"
#include "menus/LevelCompleteUI.h"
#include "platform/engine/Audio.h"
#include "platform/vehicle/DriveButton.h"
#include "scenes/BootScene.h"
#include "uimotion/ButtonClickEffect.h"
#include "uimotion/fadeanim.h"

namespace pc {

Text* LevelLabel(GameObject* parent, const char* name, const std::string& text, int size) {
  GameObject* go = CreateScreenObject(name, parent);
  auto* t = go->AddComponent<Text>();
  t->text = text;
  t->fontSize = size;
  return t;
}

Button* LevelButton(GameObject* parent, const char* name, const std::string& text, std::function<void()> onClick) {
  GameObject* go = CreateScreenObject(name, parent);
  go->AddComponent<Image>();
  auto* b = go->AddComponent<Button>();
  b->onClick.AddListener(std::move(onClick));
  LevelLabel(go, "Label", text);
  go->AddComponent<ButtonClickEffect>();  // swells and springs back under the finger
  return b;
}

Text* ResultCoins(GameObject* page) {
  Text* amount = LevelLabel(page, "Rewards", "1000", 44);
  amount->color = Color(1.0f, 0.86f, 0.3f, 1);
  auto* icon = CreateScreenObject("CoinIcon", amount->gameObject())->AddComponent<Image>();
  icon->sprite = "coinIcon";
  icon->raycastTarget = false;
  LevelLabel(amount->gameObject(), "Unit", "Coins", 32);
  return amount;
}

// The stars come back in the order they are made, Star0 first, so an index into the result matches
// the number in the object's name.
std::vector<Ref<Image>> ResultStars(GameObject* page) {
  GameObject* row = CreateScreenObject("Stars", page);
  std::vector<Ref<Image>> stars;
  for (int i = 0; i < 3; ++i) {
    auto* star = CreateScreenObject(("Star" + std::to_string(i)).c_str(), row)->AddComponent<Image>();
    star->sprite = "starEmpty";
    star->raycastTarget = false;
    stars.emplace_back(star);
  }
  return stars;
}

void AddCompleteEntrance(GameObject* page, std::vector<GameObject*> moving, std::vector<GameObject*> growing) {
  auto* entrance = page->AddComponent<LevelCompleteUI>();
  for (GameObject* piece : moving) entrance->MoveButtons.emplace_back(piece);
  for (GameObject* button : growing) entrance->Scalebuttons.emplace_back(button);
}

void BlinkHint(GameObject* go, Vector3 offset) {
  // The destination is worked out once, from where the object stands now: a hint at (0, -180) with
  // offset (0, 40) gets (0, -140). Moving the object later does not update it.
  go->AddComponent<fadeanim>()->DestinationPos = go->transform().localPosition() + offset;
}

GameObject* LevelPedal(GameObject* parent, const char* name, Control control) {
  // Whatever is not Gas, Brake or Left ends up as ">", so a control added to the enum would be
  // labelled as right steering until it gets its own case.
  const char* label = control == Control::Gas ? "GAS" : control == Control::Brake ? "BRAKE" : control == Control::Left ? "<" : ">";
  const Color tint = control == Control::Gas     ? Color(0.2f, 0.8f, 0.3f, 0.55f)
                     : control == Control::Brake ? Color(0.9f, 0.2f, 0.15f, 0.55f)
                                                 : Color(0.95f, 0.95f, 1.0f, 0.35f);
  GameObject* go = CreateScreenObject(name, parent);
  go->AddComponent<Image>()->color = tint;
  go->AddComponent<DriveButton>()->control = control;
  LevelLabel(go, "Label", label, 34);
  return go;
}

GameObject* LevelPage(GameObject* parent, const char* name) {
  GameObject* go = CreateScreenObject(name, parent);
  go->AddComponent<Image>();
  return go;
}

void AddLevelSounds(GameObject* root) {
  auto* table = root->AddComponent<SoundManager>();
  root->AddComponent<AudioSource>();
  for (const char* name : {"bg", "bg1", "bg2", "CLICK", "Boost_start", "Boost", "Cheer", "levelcomplete", "levelfail",
                           "warningbeep", "dhoom", "car", "starsound", "GlassBreak"}) {
    // The test is case-sensitive: "bg", "bg1" and "bg2" pass, while "Boost" does not. A new clip
    // whose name starts with "bg" becomes looping music without further changes.
    const bool music = name[0] == 'b' && name[1] == 'g';
    table->sounds.push_back({name, 0, name, 1, 1, music, {}});
    if (music) table->musicEntries.push_back(name);
  }
}

}  // namespace pc
