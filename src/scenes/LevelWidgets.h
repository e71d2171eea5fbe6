#pragma once
// Small builders shared by the two driving scenes: labels, buttons, pedals,
// pages and the scene's sound table.

#include <functional>
#include <string>
#include <vector>

#include "platform/engine/GameObject.h"
#include "platform/engine/Input.h"
#include "platform/ui/Widgets.h"

namespace pc {

Text* LevelLabel(GameObject* parent, const char* name, const std::string& text, int size = 28);
// A button with an image, a "Label" child, one click action and the press's punch.
Button* LevelButton(GameObject* parent, const char* name, const std::string& text, std::function<void()> onClick);
// The coins a result page pays, "Rewards": the amount between a coin and its
// unit, which move with it.
Text* ResultCoins(GameObject* page);
// A row of three unlit stars, "Stars"; the result screen lights those the run collected.
std::vector<Ref<Image>> ResultStars(GameObject* page);
// The level-complete page's entrance: four pieces slide in, then the buttons grow in.
void AddCompleteEntrance(GameObject* page, std::vector<GameObject*> moving, std::vector<GameObject*> growing);
// A hint that blinks and, again and again, slides onto its place from `offset`
// away (fadeanim): the next thing to press. Placed after the layout, where it
// stands.
void BlinkHint(GameObject* go, Vector3 offset);
// A driving pedal the finger holds down, tinted and labelled by its control
// (gas green, brake red, steering light) so the world shows through.
GameObject* LevelPedal(GameObject* parent, const char* name, Control control);
// A page drawn as a panel over the world; its elements are its children.
GameObject* LevelPage(GameObject* parent, const char* name);
// The sound table of a driving scene; the "bg" clips loop.
void AddLevelSounds(GameObject* root);

}  // namespace pc
