#pragma once
// The cars' models, built from their content: a body of its style (bonnet,
// cabin with its windows, bumpers, lights), the police livery and light bar on
// the player's cars, and wheels with tyres and spoked rims. The player's wheels
// are models of their own that the vehicle turns; a traffic car's and a
// showroom car's are part of the body.

#include <string>

#include "platform/engine/Math.h"
#include "platform/engine/Rendering.h"

namespace pc {

class GameObject;

struct CarModel {
  std::string style = "sedan";  // sedan, coupe, estate, sport, suv, super
  Color paint{0.1f, 0.2f, 0.6f, 1};
  Color livery{0.95f, 0.95f, 0.95f, 1};
  Color stripe{0.85f, 0.1f, 0.1f, 1};
  bool police = true;  // livery and light bar
  Vector3 size{1.9f, 1.4f, 4.6f};
  float wheelRadius = 0.36f, wheelWidth = 0.25f, frontZ = 1.35f, rearZ = -1.35f, halfTrack = 0.82f;
  float groundY = -0.8f;  // where the tyres meet the ground, in the car's frame
};

// The body; with `wheels`, the four wheels too, resting on the ground.
MeshFilter::Mesh CarBodyMesh(const CarModel& car, bool wheels);
// A wheel about its centre, its axle along x, the rim's face towards `side` (-1 left, 1 right),
// moved out along x by `outset` so that it stands clear of the body's side.
MeshFilter::Mesh CarWheelMesh(float radius, float width, float side, float outset);
// How far a wheel of this car stands out from its mounting point to clear the body.
float WheelOutset(const CarModel& car);
// Gives the object the body's model (its collider then draws nothing of its own).
void DressCar(GameObject& car, const CarModel& model, bool wheels);
// A wheel of the car as a model of its own, a child of the car at its place at rest:
// 0 front left, 1 front right, 2 rear left, 3 rear right.
GameObject* AddWheel(GameObject& car, const CarModel& model, int wheel, const char* name);

}  // namespace pc
