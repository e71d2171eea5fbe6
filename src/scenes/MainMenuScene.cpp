// A stand-in main menu: a title and the sound table of the menu pages.
#include "foundation/SoundManager.h"
#include "foundation/UiEventChecker.h"
#include "platform/ui/Widgets.h"
#include "scenes/BootScene.h"
#include "scenes/Scenes.h"

namespace pc {

void BuildMainMenuScene() {
  GameObject* canvas = CreateScreenObject("Canvas", nullptr);
  canvas->AddComponent<UiEventChecker>();
  GameObject* title = CreateScreenObject("Title", canvas);
  auto* text = title->AddComponent<Text>();
  text->text = "Police Car Stunts";
  text->fontSize = 64;

  GameObject* soundObject = GameObject::Create("SoundManager");
  auto* table = soundObject->AddComponent<SoundManager>();
  for (const char* name : {"CLICK", "BACK", "Click2", "BUY", "Swish_for_Car", "EngineStart"}) {
    table->sounds.push_back({name, 0, name, 1, 1, false, {}});
  }
}

}  // namespace pc
