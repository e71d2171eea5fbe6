// The ramp-level scene, empty until the level code fills it.
#include "scenes/Scenes.h"

namespace pc {

void BuildZantorelScene() {}

}  // namespace pc
