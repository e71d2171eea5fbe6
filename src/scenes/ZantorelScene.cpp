// The ramp-level scene, empty until the level code fills it.
#include "scenes/QualityHud.h"
#include "scenes/Scenes.h"

namespace pc {

void BuildZantorelScene() { BuildQualityHud(); }

}  // namespace pc
