#pragma once
// The quality pieces every level scene carries: the quality checker with its
// drop-down and warning border, and the frame-rate meter. The drop-down goes
// out of sight while any of the scene's `pages` is shown.

#include <vector>

namespace pc {

class GameObject;

void BuildQualityHud(const std::vector<GameObject*>& pages);

}  // namespace pc
