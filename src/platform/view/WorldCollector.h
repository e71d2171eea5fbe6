#pragma once
// Gathers what the world view draws from the engine after a frame: the main
// camera, the sun and its shadows, the fog and quality, and a shape for every
// active object that has a visible body. Bodies the physics step moves are
// drawn between their last two fixed-step poses, by how far the frame is into
// the next step, so frames at another rate than the physics do not judder.

#include "platform/engine/Math.h"

namespace pc {

class Engine;
class Rigidbody;
struct WorldScene;

void CollectWorld(Engine& engine, WorldScene& scene);

struct DrawnPose {
  Vector3 position;
  Quaternion rotation;
};
// Where a body is drawn `fraction` (0..1) of the way through the next fixed step:
// from the pose its last step started at to the pose that step wrote. A body
// with nothing to interpolate (not stepped yet, kinematic, or just moved by
// game code) is drawn where its transform is.
DrawnPose DrawnPoseOf(const Rigidbody& body, float fraction);

}  // namespace pc
