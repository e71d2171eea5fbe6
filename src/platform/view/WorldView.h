#pragma once
// Draws the world after a frame with OpenGL 3.3: the sky, the shapes the
// scene's objects are made of (boxes, wheels, balls, meshes from colliders and
// content), lit by the sun with its shadows as the quality sets them (off,
// hard, soft), fogged when the scene's fog is on, seen through the main camera.
// It reads the engine's state and changes nothing.

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/engine/Math.h"
#include "platform/engine/Rendering.h"

namespace pc {

class Engine;
class GameObject;

// One thing to draw, in world space.
struct WorldShape {
  enum class Kind { Box, Cylinder, Sphere, Mesh };
  Kind kind = Kind::Box;
  float model[16];  // column-major: unit shape to world
  Color color;
  const std::vector<Vector3>* vertices = nullptr;  // Mesh only
  const std::vector<int>* triangles = nullptr;
  uintptr_t meshKey = 0;  // a mesh's identity for its cached buffers
  float textureOffset = 0;  // scrolls the surface pattern (water, belts)
  bool pattern = false;     // draws the road / water stripes
};

struct WorldCamera {
  Vector3 position{0, 6, -12};
  Quaternion rotation;
  float fieldOfView = 60;
  float farClip = 1000;
};

// What the world is made of this frame; the collectors fill it from the engine.
struct WorldScene {
  std::vector<WorldShape> shapes;
  WorldCamera camera;
  bool hasCamera = false;
  Vector3 sunDirection{-0.4f, -1.0f, 0.3f};  // the way the light travels
  LightShadows shadows = LightShadows::None;
  ShadowResolution shadowResolution = ShadowResolution::Medium;
  bool fog = false;
  float fogDensity = 0.01f;
  Color fogColor{0.6f, 0.7f, 0.8f, 1};
  int qualityLevel = 2;
  bool ground = true;  // a ground plane under everything
};

class WorldView {
 public:
  WorldView() = default;
  WorldView(const WorldView&) = delete;
  WorldView& operator=(const WorldView&) = delete;
  ~WorldView();

  // Compiles the shaders; empty on success, else the GL error.
  std::string Init();
  void Draw(const WorldScene& scene, int widthPx, int heightPx);

  // Makes a unit-shape-to-world matrix from a position, rotation and size.
  static void Compose(Vector3 position, Quaternion rotation, Vector3 size, float out[16]);

 private:
  struct Mesh {
    unsigned vao = 0, vbo = 0, ibo = 0;
    int count = 0;
  };
  Mesh Build(const std::vector<float>& vertices, const std::vector<unsigned>& indices);
  const Mesh& MeshFor(const WorldShape& s);
  void EnsureShadowMap(int size);
  void DrawShapes(const WorldScene& scene, unsigned program, bool shadowPass);

  unsigned m_programs[3][2] = {};  // by shadow mode (off, hard, soft) and fog (off, on)
  unsigned m_program = 0, m_shadowProgram = 0, m_skyProgram = 0, m_emptyVao = 0;
  unsigned m_shadowFbo = 0, m_shadowTex = 0;
  int m_shadowSize = 0;
  Mesh m_box, m_cylinder, m_sphere, m_plane;
  std::unordered_map<uintptr_t, Mesh> m_meshes;
  float m_lightViewProj[16];
};

}  // namespace pc
