#pragma once
// A fixed camera's zoom lens: narrows its camera's field of view as what it
// follows gets farther, so that `size` metres of it fill at least `share` of
// the view's height, between the widest and the narrowest view. It only
// zooms; whatever aims the camera keeps aiming it.

#include "platform/engine/Behaviour.h"
#include "platform/engine/Object.h"

namespace pc {

class Transform;

class TrackingZoom final : public Behaviour {
 public:
  const char* typeName() const override { return "TrackingZoom"; }

  float size = 3;       // metres: about a car's length
  float share = 0.2f;   // of the view's height
  float widest = 60;    // degrees, vertical
  float narrowest = 2;
  // What it follows; the player vehicle when empty.
  Ref<Transform> target;

  void LateUpdate() override;
  Transform* followed() const;
  // The vertical field of view that frames `size` at `distance` metres.
  float FieldOfViewAt(float distance) const;
};

}  // namespace pc
