#pragma once
// Small builders of menu widgets shared by the scenes.

#include <functional>

#include "platform/engine/GameObject.h"
#include "platform/ui/Widgets.h"

namespace pc {

Text* MenuText(GameObject* parent, const char* name, const char* text, int fontSize);
// How a button answers the finger: it swells and springs back, or it squashes while held.
enum class Press { Punch, Squash };
// A button with an image, an optional label ("Text"), one click action and its press effect.
GameObject* MenuButton(GameObject* parent, const char* name, const char* label, std::function<void()> onClick,
                       Press press = Press::Punch);

}  // namespace pc
