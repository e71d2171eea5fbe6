#pragma once
// A hint that blinks and slides in again and again for as long as it lives.

#include "platform/engine/Behaviour.h"
#include "platform/engine/Math.h"

namespace pc {

class fadeanim : public Behaviour {
 public:
  const char* typeName() const override { return "fadeanim"; }
  fadeanim();

  float timeForAnim = 0.2f;
  Vector3 _Initpos{};
  Vector3 DestinationPos{};

  void Start() override;
  void SpriteFade(float value);
  void OnMoveUpComplete();

 private:
  void SlideIn();
};

}  // namespace pc
