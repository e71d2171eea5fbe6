#pragma once
// Placing screen elements on the 1280 x 720 reference screen (the centre is
// 0, 0; y up): where each sits, how large it is, and the corner it holds on
// to when the window's shape differs.

#include <span>

#include "platform/engine/Math.h"

namespace pc {

class Transform;

struct Placement {
  const char* path;  // below the root the placements are applied to
  Vector2 at;
  Vector2 size;
  Vector2 anchor{0.5f, 0.5f};
};

inline constexpr Vector2 kTopLeft{0, 1}, kTopRight{1, 1}, kBottomLeft{0, 0}, kBottomRight{1, 0}, kTop{0.5f, 1},
    kBottom{0.5f, 0};

// Places one element; a button's label ("Text" or "Label") fills the button.
void Place(Transform& t, Vector2 at, Vector2 size, Vector2 anchor = {0.5f, 0.5f});
// Places every element found below `root`, in order (a later line wins); a path
// that names nothing is skipped, as a page built without that element has none.
void LayOut(Transform& root, std::span<const Placement> placements);

}  // namespace pc
