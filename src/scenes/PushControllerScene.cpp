// The notification landing scene: a title and a way back to the menu.
#include "platform/engine/SceneManager.h"
#include "platform/ui/Widgets.h"
#include "foundation/UiEventChecker.h"
#include "scenes/BootScene.h"
#include "scenes/Scenes.h"

namespace pc {

// Builds the whole scene on one canvas. The Back button's handler captures nothing and names the
// target scene itself, so it depends on no object built here; its label is a child of the button
// and goes wherever the button goes.
void BuildPushControllerScene() {
  GameObject* canvas = CreateScreenObject("Canvas", nullptr);
  canvas->AddComponent<UiEventChecker>();
  auto* title = CreateScreenObject("Title", canvas)->AddComponent<Text>();
  title->text = "PushController";
  title->fontSize = 48;
  GameObject* back = CreateScreenObject("BackButton", canvas);
  back->GetComponent<RectTransform>()->sizeDelta = {240, 90};
  back->AddComponent<Image>();
  back->AddComponent<Button>()->onClick.AddListener([] { SceneManager::LoadScene("MainMenu"); });
  auto* label = CreateScreenObject("Text", back)->AddComponent<Text>();
  label->text = "Back";
}

}  // namespace pc
