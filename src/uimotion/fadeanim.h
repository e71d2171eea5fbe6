#pragma once
// A hint that blinks and slides in again and again for as long as it lives.
// Its places are in its parent's space: on a pop-up or page that moves in, it
// rests where the entrance brings it and slides with it.

#include "platform/engine/Behaviour.h"
#include "platform/engine/Math.h"

namespace pc {

class fadeanim : public Behaviour {
 public:
  const char* typeName() const override { return "fadeanim"; }
  fadeanim();

  float timeForAnim = 0.2f;
  Vector3 _Initpos{};        // local rest place
  Vector3 DestinationPos{};  // local place each slide starts from

  void Start() override;
  void SpriteFade(float value);
  void OnMoveUpComplete();

 private:
  void SlideIn();
};

}  // namespace pc
