// The car-jump scene, empty until the car-jump code fills it.
#include "scenes/Scenes.h"

namespace pc {

void BuildZantorelCarJumpScene() {}

}  // namespace pc
