/*
 * Each late update turns the distance to the followed transform into the field of view of the
 * Camera beside it.
 */
#include "platform/vehicle/TrackingZoom.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/GameObject.h"
#include "platform/engine/Rendering.h"
#include "platform/vehicle/VehicleController.h"

namespace pc {

Transform* TrackingZoom::followed() const {
  if (Transform* t = target.get()) return t;
  VehicleController* car = VehicleController::Player();
  return car ? &car->transform() : nullptr;
}

float TrackingZoom::FieldOfViewAt(float distance) const {
  // With size 3 and share 0.2, 20 m gives 2 * atan(0.375), about 41 degrees.
  const float wanted = 2 * std::atan(size / (2 * std::max(share, 0.01f) * std::max(distance, 0.01f))) * 180 / Mathf::PI;
  // The inner min keeps the bounds ordered, as std::clamp requires.
  return std::clamp(wanted, std::min(narrowest, widest), widest);
}

void TrackingZoom::LateUpdate() {
  Camera* camera = GetComponent<Camera>();
  Transform* t = followed();
  if (!camera || !t) return;
  camera->fieldOfView = FieldOfViewAt(Vector3::Distance(transform().position(), t->position()));
}

}  // namespace pc
