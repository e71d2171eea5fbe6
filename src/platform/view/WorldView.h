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

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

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
  const std::vector<Color>* colors = nullptr;  // Mesh only, optional: one a vertex, times `color`
  uintptr_t meshKey = 0;  // a mesh's identity for its cached buffers (its collider's instance id)
  float textureOffset = 0;  // scrolls the surface pattern (water, belts)
  bool pattern = false;     // draws the road / water stripes
  bool grid = false;        // draws the ground's grid
  bool castsShadow = true;  // the ground casts none: it is never drawn into the sun's map
  bool oneSided = false;    // a mesh seen only from the side its faces look to (a model's own)
  bool selfShadows = true;  // a mesh that may shade itself (a built-in shape never does)
  bool receivesShadows = true;  // the far ground does not: the shadows there are too small to see
  float alpha = 1;  // below 1 it is seen through (glass), drawn after the solid world and casting no shadow
};

// A particle this frame: a soft round spot, or a streak from its position along `stretch`.
struct WorldParticle {
  Vector3 position;
  Vector3 stretch;  // zero for a round one
  float size = 0.2f;  // metres across
  Color color;        // its alpha fades it
};

struct WorldCamera {
  Vector3 position{0, 6, -12};
  Quaternion rotation;
  float fieldOfView = 60;
  float farClip = 1000;
};

// A button floating in the world (no screen rect of its own), as drawn this frame.
struct WorldButton {
  GameObject* object;
  float model[16];  // one of its shapes: unit box to world
  std::string label;  // its Text, written over it on the window
};

// What the world is made of this frame; the collectors fill it from the engine.
struct WorldScene {
  std::vector<WorldShape> shapes;
  std::vector<WorldButton> buttons;  // what a click on the world can press
  std::vector<WorldParticle> particles;  // drawn over the solid world in one batch
  WorldCamera camera;
  bool hasCamera = false;
  Vector3 sunDirection{-0.4f, -1.0f, 0.3f};  // the way the light travels
  LightShadows shadows = LightShadows::None;
  ShadowResolution shadowResolution = ShadowResolution::Medium;
  bool fog = false;
  float fogDensity = 0.01f;
  Color fogColor{0.6f, 0.7f, 0.8f, 1};
  int qualityLevel = 2;
  bool ground = true;  // a ground plane under everything, unless the scene has ground of its own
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
  // World to clip space as the scene is drawn into a window of this size.
  static glm::mat4 ViewProjection(const WorldScene& scene, int widthPx, int heightPx);

  // A rectangle of the window in pixels, x0 y0 inclusive, x1 y1 exclusive, y up.
  struct PixelRect {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool empty() const { return x1 <= x0 || y1 <= y0; }
  };
  // The window's rectangle around a set of points (at most kMostRectPoints), a pixel wider all
  // round; of a hull that reaches behind the eye, the part in front of the near plane.
  static constexpr int kMostRectPoints = 16;
  static PixelRect RectOf(const glm::mat4& viewProj, const glm::vec3* points, int n, int widthPx, int heightPx);
  // A surface's heights over a grid of its ground: each cell's lowest and highest point of the
  // faces above it, in the surface's own frame.
  struct Heights {
    static constexpr int kCells = 8;
    float x0 = 0, z0 = 0, x1 = 0, z1 = 0;  // the grid's extent
    float low[kCells * kCells], high[kCells * kCells];
  };
  // Where the shadow of what fills the box `caster` (lowest corner, highest corner) can fall on
  // a surface within the box `surface`, on the window: the caster swept along the sun's light
  // only through the heights the surface spans, and cut to the surface's bounds. With the
  // surface's heights (moved by `offset`), through those it spans under the shadow.
  static PixelRect ShadowOn(const float caster[6], const float surface[6], glm::vec3 sun, const glm::mat4& viewProj,
                            int widthPx, int heightPx, const Heights* heights = nullptr, glm::vec3 offset = {});

 private:
  // Meshes of objects not drawn for this many frames give their buffers back.
  static constexpr int64_t kMeshKeepFrames = 600;
  struct Mesh {
    unsigned vao = 0, vbo = 0, ibo = 0;
    int count = 0;
    float lo[3] = {1e30f, 1e30f, 1e30f}, hi[3] = {-1e30f, -1e30f, -1e30f};  // bounds of the corners
    size_t vertexCount = 0, indexCount = 0, colorCount = 0;  // of the collider or model it was built from
    int64_t usedInFrame = 0;
    bool hasHeights = false;  // a mesh's, to bound the shadows on it
    Heights heights;
  };
  struct Program {
    unsigned id = 0;
    int viewProj = -1, model = -1, shadowMatrix = -1, sunDir = -1, color = -1, camPos = -1, fogColor = -1,
        fogDensity = -1, texOffset = -1, shadow = -1, alpha = -1;
  };
  struct DrawItem {
    float distance;  // squared, from the eye to the shape's nearest point
    uint32_t shape;
    const Mesh* mesh;
    PixelRect onScreen;  // where the shape can be drawn
    PixelRect shadow;    // where the shadow it casts can fall, on the screen
    float bottom, top;   // its lowest and highest point
    float ground[4];     // x0, z0, x1, z1: the world's ground it stands over
    float shade[4];      // and the ground its shadow can fall on
    float box[6];        // lowest and highest corner of its bounds in the world, widened by the shadow's soft edge
    bool seen;           // inside the camera's view
    bool inMap;          // inside the sun's box, so drawn into its map
  };
  Mesh Build(const std::vector<float>& vertices, const std::vector<unsigned>& indices);
  static void Drop(Mesh& m);
  const Mesh& MeshFor(const WorldShape& s);
  void DropUnusedMeshes();
  static float NearestDistance(const WorldShape& s, const Mesh& mesh, Vector3 eye);
  static bool OutOfView(const WorldShape& s, const Mesh& mesh, const glm::mat4& viewProj);
  // The lowest point of the sky's band on the screen (-1 bottom .. 1 top).
  static float SkyBottom(const glm::mat4& viewProj, const WorldCamera& camera);
  void EnsureShadowMap(int size);
  void DrawParticles(const WorldScene& scene, const glm::mat4& viewProj);
  // What is seen through, farthest first, over the solid world and the sky.
  void DrawTranslucent(const WorldScene& scene, const Program* lit);
  // With the programs of this frame's shadows and fog (`shadowed`, and `lit` for the pixels no
  // shadow can reach), by pattern; the shadow pass when `shadowed` is null.
  void DrawShapes(const WorldScene& scene, const Program* shadowed, const Program* lit);
  // Each shape's rectangle on the screen and that of the shadow it casts: the shape swept
  // along the sun's light down to the lowest surface. False when the sun is too low to
  // bound them: every pixel then samples the map.
  bool ShadowRects(const WorldScene& scene, const glm::mat4& viewProj, glm::vec3 sun, int widthPx, int heightPx);

  Program m_programs[3][2][3];  // by shadow mode (off, hard, soft), fog (off, on) and pattern (plain, stripes, grid)
  unsigned m_shadowProgram = 0, m_skyProgram = 0, m_emptyVao = 0;
  int m_shadowModel = -1, m_shadowViewProj = -1, m_skyTop = -1, m_skyHorizon = -1, m_skyBottom = -1,
      m_skyInverse = -1, m_skyEye = -1, m_skySun = -1;
  unsigned m_shadowFbo = 0, m_shadowTex = 0;
  int m_shadowSize = 0;
  int m_shadowFilter = 0;  // the shadow mode the map's filtering is set for
  Mesh m_box, m_cylinder, m_sphere, m_plane;
  std::unordered_map<uintptr_t, Mesh> m_meshes;
  std::vector<DrawItem> m_order;  // this frame's shapes in drawing order, kept to reuse its storage
  std::vector<const DrawItem*> m_translucent;
  glm::mat4 m_viewProj{1};  // this frame's, with the sun's direction and the window's size, for the shadows' rectangles
  glm::vec3 m_sun{0, -1, 0};
  int m_width = 0, m_height = 0;
  std::vector<PixelRect> m_shadowed;  // a surface's rectangles that sample the map, reused
  unsigned m_particleProgram = 0, m_particleVao = 0, m_particleVbo = 0;
  int m_particleViewProj = -1;
  std::vector<float> m_particleVertices;  // reused: position, colour, corner
  int64_t m_frame = 0;
};

}  // namespace pc
