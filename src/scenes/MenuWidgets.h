#pragma once
// Small builders of menu widgets shared by the scenes.

#include <functional>

#include "platform/engine/GameObject.h"
#include "platform/ui/Widgets.h"

namespace pc {

Text* MenuText(GameObject* parent, const char* name, const char* text, int fontSize);
// A button with an image, an optional label ("Text") and one click action.
GameObject* MenuButton(GameObject* parent, const char* name, const char* label, std::function<void()> onClick);

}  // namespace pc
