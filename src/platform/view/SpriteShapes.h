#pragma once
// The pictures of the sprites the screens name, drawn from flat shapes in the
// game's own colours: a lit star and an unlit one, the padlock, a coin, a hint arrow, an open
// ramp's start mark, a prize wheel and the two faces of the sound toggle. Any other sprite
// has no picture of its own and is drawn as a plain image.

#include <string_view>

#include "imgui.h"
#include "platform/engine/Math.h"

namespace pc {

class SpriteShapes {
 public:
  // Whether the sprite has a picture of its own.
  static bool Knows(std::string_view sprite);
  // Whether the picture is a symbol on a button's own face (the face is drawn first).
  static bool OnButtonFace(std::string_view sprite);
  // Draws the sprite's picture into the box a..b. A tint other than white
  // colours a star, and lies under a padlock as the veil it locks behind.
  // A prize wheel ("wheel8": eight segments) turns by `turnDegrees`, clockwise; its pointer stays at the top.
  static void Draw(ImDrawList* dl, std::string_view sprite, ImVec2 a, ImVec2 b, Color tint, float alpha,
                   float turnDegrees = 0);
};

}  // namespace pc
