/*
 * Exempts its owning object from scene unloading once Awake runs.
 */
#include "foundation/KeepAcrossScenes.h"

#include "platform/engine/GameObject.h"
#include "platform/engine/Prefab.h"

namespace pc {

void KeepAcrossScenes::Awake() { DontDestroyOnLoad(gameObject()); }

}  // namespace pc
