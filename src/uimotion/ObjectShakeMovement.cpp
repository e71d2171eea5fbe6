/*
 * Starts a repeating timer that first fires after one second; each shake also lasts one second, so
 * they follow one another closely.
 */
#include "uimotion/ObjectShakeMovement.h"

#include "platform/engine/GameObject.h"
#include "platform/tween/Tween.h"

namespace pc {

void ObjectShakeMovement::Start() {
  InvokeRepeating("buttonPress", 1, 1, [this] { buttonPress(); });
}

void ObjectShakeMovement::buttonPress() { Tween::ShakePosition(gameObject()).x(1.5f).y(1.5f).time(1).Start(); }

}  // namespace pc
