#pragma once
// Small builders of menu widgets shared by the scenes.

#include <functional>

#include "platform/engine/GameObject.h"
#include "platform/ui/Widgets.h"

namespace pc {

class ButtonAnims;
class CoinCounterManager;
class MoveUIBase;

Text* MenuText(GameObject* parent, const char* name, const char* text, int fontSize);
// How a button answers the finger: it swells and springs back, or it squashes while held.
enum class Press { Punch, Squash };
// A button with an image, an optional label ("Text"), one click action and its press effect.
GameObject* MenuButton(GameObject* parent, const char* name, const char* label, std::function<void()> onClick,
                       Press press = Press::Punch);

// The scene's coin counter with its coin and cash sounds: the coin labels of
// the scene count to their new figures.
CoinCounterManager* AddCoinCounter();

// Entrances of a page's elements (MoveUIBase), played as the element is
// created, that is when its page first opens, and again at every later opening
// of the page that carries the ReplayEntrance.
ButtonAnims* ReplayEntrance(GameObject* page);
// Where a sliding element waits before it comes in.
enum class From { Left, Right, Above, Below };
MoveUIBase* SlideIn(GameObject* go, From side, int distance, float delay = 0);
// A text or an image fades in from transparent to the alpha it is built with.
MoveUIBase* FadeIn(GameObject* go, float delay = 0);
// Grows from half its size, overshooting a little.
MoveUIBase* PopIn(GameObject* go, float delay = 0);

}  // namespace pc
