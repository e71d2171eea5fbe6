// The car-jump scene, empty until the car-jump code fills it.
#include "scenes/QualityHud.h"
#include "scenes/Scenes.h"

namespace pc {

void BuildZantorelCarJumpScene() { BuildQualityHud(); }

}  // namespace pc
