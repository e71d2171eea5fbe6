/*
 * A static call resets the registered probe and starts a repeating step that moves it around the
 * circle, while trigger contacts fill startPoint and endPoint. The sweep ends by cancelling itself
 * and parking the probe.
 */
#include "levels/startEndTrigger_kx.h"

#include <cmath>

#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/physics/Collider.h"

namespace pc {

void startEndTrigger_kx::Start() {
  angleDelta = 2 * Mathf::PI / 30;
  fullCircleInRad = 2 * Mathf::PI;
}

void startEndTrigger_kx::findStartAndEndNow(Vector3 _playerCarPos) {
  startEndTrigger_kx* me = mee.get();
  if (!me) {
    Debug::Log("findStartAndEndNow: no probe in this scene");
    return;
  }
  me->currentAngle = 0;
  me->steps = 0;
  me->playerCarPos = _playerCarPos;
  me->startPoint = me->endPoint = Vector3{};
  // The first step comes after 1 s and the others 0.1 s apart, so 31 steps take about 4 s.
  me->InvokeRepeating("loopCircle", 1, 0.1f, [me] { me->loopCircle(); });
}

void startEndTrigger_kx::loopCircle() {
  float a = currentAngle;
  randomInCircle = playerCarPos + Vector3{radiousToFindSE * std::cos(a), 0, radiousToFindSE * std::sin(a)};
  transform().setPosition(randomInCircle);
  // Summed in single precision on purpose: the 31st step reaches the full circle.
  currentAngle += angleDelta;
  ++steps;
  if (currentAngle >= fullCircleInRad) {
    CancelInvoke("loopCircle");
    transform().setPosition({0, 5000, 0});
  }
}

void startEndTrigger_kx::OnTriggerEnter(Collider& other) {
  Vector3 q = other.transform().position();
  if (startPoint == Vector3{}) {
    startPoint = q;
    return;
  }
  float d = Vector3::Distance(startPoint, q);
  // The first end point must lie farther from the start than the radius; after that only a farther
  // one replaces it. With radius 10, a contact 8 away is ignored and one 12 away is taken.
  if ((endPoint == Vector3{} && d > radiousToFindSE) ||
      (!(endPoint == Vector3{}) && d > Vector3::Distance(startPoint, endPoint))) {
    endPoint = q;
  }
}

}  // namespace pc
