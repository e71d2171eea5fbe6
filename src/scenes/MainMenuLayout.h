#pragma once
// The menu's layout on the reference screen, applied once its pages are built.

namespace pc {

class GameObject;
void LayOutMainMenu(GameObject& canvas);

}  // namespace pc
