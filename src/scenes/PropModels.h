#pragma once
// The models of a level's moving things and people, each fitted to the box its
// collider is (`size`, centred on its object): the pendulum hammer on its
// gantry, the rammer, the spring platform on its coil, the spinning bar, the
// saucer, the helicopter and its rotor, the jet, the propeller on its mast, a
// bystander's legs, body and head, the glass target's frame and the finish gate.

#include "platform/engine/Math.h"
#include "platform/engine/Rendering.h"

namespace pc {

class GameObject;

namespace props {

MeshFilter::Mesh Pendulum(Vector3 size);
// The still gantry the pendulum swings in, its axle `height` above the ground.
MeshFilter::Mesh PendulumFrame(Vector3 size, float height);
MeshFilter::Mesh Rammer(Vector3 size);
MeshFilter::Mesh SpringPlatform(Vector3 size);
MeshFilter::Mesh SpinningBar(Vector3 size);
// A post from the ground up to a hub `height` above it.
MeshFilter::Mesh Post(float height, float radius);
MeshFilter::Mesh Saucer(Vector3 size);
MeshFilter::Mesh Helicopter(Vector3 size);
MeshFilter::Mesh Rotor(float span);
MeshFilter::Mesh Jet(Vector3 size);
MeshFilter::Mesh Propeller(Vector3 size);

enum class PersonPart { Legs, Torso, Head };
// A part of a bystander about its own centre, in clothes picked by `look`.
MeshFilter::Mesh Person(PersonPart part, Vector3 size, int look);

// The glass target's frame around a pane of `columns` x `rows` metres whose bottom middle is the origin.
MeshFilter::Mesh GlassFrame(int columns, int rows);
// Two posts and a chequered banner over a finish `size` wide and high, its floor at the origin.
MeshFilter::Mesh FinishGate(Vector3 size);

// Gives the object the model (drawn in place of its colliders).
void Dress(GameObject& go, MeshFilter::Mesh mesh);

}  // namespace props
}  // namespace pc
