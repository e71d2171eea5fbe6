#pragma once
// The player cars as prefabs: body (mass, centre of mass, box), the vehicle
// controller's wheels, suspension, engine, brake and steering, the car rules,
// a flame effect for the launch, its body's model and four wheel models. Both ramp levels and
// the car jump place entry "Selected_Car" of this list.

#include <string>
#include <vector>

#include "platform/engine/Math.h"
#include "platform/engine/Prefab.h"
#include "platform/vehicle/VehicleController.h"
#include "scenes/CarModels.h"

namespace pc {

struct PlayerCarBuild {
  std::string name = "Patrol";
  float mass = 1500;
  Vector3 centerOfMass{0, -0.35f, 0.1f};
  Vector3 size{1.9f, 1.4f, 4.6f};
  VehicleSetup setup;
  CarModel model;  // its look; the wheels' and ground's figures are filled from the setup
};

struct CarSpec;

// A car's model from its content, standing in the car's frame as the vehicle holds it at rest.
CarModel CarModelOf(const CarSpec& spec);
// The cars of the content folder, in index order; never empty.
std::vector<PlayerCarBuild> PlayerCarBuilds(const std::filesystem::path& contentDir);
Prefab PlayerCarPrefab(const PlayerCarBuild& car);

}  // namespace pc
