#pragma once
// A moving obstacle of a ramp level: a pendulum, a rammer, a spinning bar or
// a spring platform. Motions are per frame, and stop once no player car is
// alive.

#include "platform/engine/Behaviour.h"

namespace pc {

enum class obstacleType { hang = 0, vertical = 1, rotateObject = 2, SpringPlatform = 3 };

class ObstacleController : public Behaviour {
 public:
  const char* typeName() const override { return "ObstacleController"; }

  obstacleType _obstacleType = obstacleType::hang;
  int zRotation = 0;        // degrees
  float yPosition = 0;      // local height
  float rotateSpeed = 90;   // degrees per second
  bool isHangReached = false;
  bool isVerticalRammerReached = false;

  void Update() override;

 private:
  // Up by `up` a frame to `top`, then down by `down` to 0; the frame that
  // reaches either end already turns back.
  void Bounce(float up, float top, float down);
  EulerCache m_turn;  // the spinning bar's turn a frame
};

}  // namespace pc
