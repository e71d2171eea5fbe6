#pragma once
// The screens of the two driving scenes laid out on the reference screen:
// the heads-up elements in the corners and along the edges, so the road
// stays in view, and the pages as panels in the middle.

namespace pc {

class GameObject;
void LayOutLevelScreens(GameObject& canvas);
void LayOutCarJumpScreens(GameObject& canvas);

}  // namespace pc
