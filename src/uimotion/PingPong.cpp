/*
 * Waits startAfter on each enabling, then starts a ping-pong scale tween by the factors X and Y.
 */
#include "uimotion/PingPong.h"

#include "platform/engine/GameObject.h"
#include "platform/tween/Tween.h"

namespace pc {

void PingPong::OnEnable() {
  Invoke("TweenIn", startAfter, [this] { TweenIn(); });
}

void PingPong::TweenIn() {
  Tween::ScaleBy(gameObject()).x(X).y(Y).local().time(time).ease(effectType).loop(LoopType::pingPong).Start();
}

}  // namespace pc
