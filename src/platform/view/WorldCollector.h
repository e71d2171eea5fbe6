#pragma once
// Gathers what the world view draws from the engine after a frame: the main
// camera, the sun and its shadows, the fog and quality, and a shape for every
// active object that has a visible body.

namespace pc {

class Engine;
struct WorldScene;

void CollectWorld(Engine& engine, WorldScene& scene);

}  // namespace pc
