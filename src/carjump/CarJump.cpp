/*
 * Sets the player car's brake to 10 in LateUpdate unless gas is positive.
 */
#include "carjump/CarJump.h"

#include "platform/vehicle/VehicleController.h"

namespace pc {

void CarJump::LateUpdate() {
  VehicleController* car = VehicleController::Player();
  if (car && !(car->gasInput > 0)) car->brakeInput = 10;
}

}  // namespace pc
