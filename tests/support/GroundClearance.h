#pragma once
// How high a point stands over the still ground under it (terrain, road, ramps, walls): the
// first collider without a body that a ray down from far above meets. Negative when the point
// is inside it; infinite over nothing.

#include <limits>

#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"

namespace pc::testing {

inline float HeightOverGround(Vector3 at) {
  float from = at.y + 100;
  RaycastHit hit;
  while (PhysicsWorld::Get().Raycast({at.x, from, at.z}, {0, -1, 0}, 1000, hit)) {
    if (!hit.collider->attachedRigidbody()) return at.y - hit.point.y;
    from = hit.point.y - 0.01f;  // a car, a hazard or a person: look on below it
  }
  return std::numeric_limits<float>::infinity();
}

}  // namespace pc::testing
