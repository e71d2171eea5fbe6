#pragma once
// The cars of the game, one content file each (content/cars/car0.json, car1.json, ...):
// what the garage shows and sells (name, price, statistics, showroom model) and
// what the vehicle is built from (body, wheels, suspension, engine, brake, steering).

#include <filesystem>
#include <string>
#include <vector>

#include "platform/engine/Math.h"

namespace pc {

struct CarSpec {
  std::string name = "Patrol";
  int price = 0;  // coins; car 0 is the free starter

  // Display values of the garage's bars, 0 to 1.
  struct Stats {
    float speed = 0.4f, acceleration = 0.35f, suspension = 0.5f;
  } stats;
  struct Showroom {
    Vector3 color{0.1f, 0.2f, 0.6f};
    Vector3 size{1.9f, 1.4f, 4.6f};
    // The model's shape (one of kStyles) and its police livery: the doors' panel and a stripe along the sides.
    std::string style = "sedan";
    Vector3 livery{0.95f, 0.95f, 0.95f};
    Vector3 stripe{0.85f, 0.1f, 0.1f};
    static constexpr const char* kStyles[] = {"sedan", "coupe", "estate", "sport", "suv", "super"};
  } showroom;

  struct Body {
    float mass = 1500;
    Vector3 centerOfMass{0, -0.35f, 0.1f};
    Vector3 size{1.9f, 1.4f, 4.6f};
  } body;
  struct Wheels {
    float radius = 0.36f, width = 0.25f, frontZ = 1.35f, rearZ = -1.35f, halfTrack = 0.82f, connectionY = -0.2f;
  } wheels;
  struct Suspension {
    float restLength = 0.35f, stiffness = 28.0f, damping = 2.3f, compression = 4.4f, maxTravelCm = 40.0f,
          frictionSlip = 2.0f;
  } suspension;
  struct EngineSpec {
    float torque = 3200, maxSpeed = 55;
  } engine;
  float brake = 4000;  // N per wheel at full brake
  struct Steering {
    float maxAngle = 0.5f, speed = 2.5f;
  } steering;
};

class CarTable {
 public:
  // More files than this are not read (a folder flooded by mistake).
  static constexpr int kMaxCars = 64;
  // The built-in table used when content/cars/ holds no car.
  static constexpr int kDefaultCount = 6;

  // Cars in index order: car0.json, car1.json, ... up to the first missing
  // index. A field that is missing or malformed logs an error naming file and
  // field and keeps its default; a file that is not a JSON object keeps the
  // whole default car. Never empty.
  static std::vector<CarSpec> Load(const std::filesystem::path& contentDir);

  // The car used in place of index `index` when its content is unusable.
  static CarSpec Default(int index);
};

}  // namespace pc
