#pragma once
// What the page's tests read of the running game: where each screen object
// was drawn in the last frame, the active scene, the player's car, and stored
// prefs. The same things the desktop build's screenshot rects and `prefs get`
// tell.

namespace pc {

class ScreenView;

class WebProbe {
 public:
  // The screens drawn last; null when they go away.
  static void SetScreens(const ScreenView* screens);
};

}  // namespace pc
