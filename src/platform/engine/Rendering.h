#pragma once
// Rendering state the game sets: quality level, fog, lights' shadow
// resolution and type, renderers' on/off and visibility, cameras.

#include <string>
#include <vector>

#include "platform/engine/Behaviour.h"

namespace pc {

enum class LightShadows { None, Hard, Soft };
enum class ShadowResolution { Low, Medium, High, VeryHigh };

class Light final : public Behaviour {
 public:
  const char* typeName() const override { return "Light"; }
  LightShadows shadows = LightShadows::Soft;
  ShadowResolution shadowResolution = ShadowResolution::High;
  float intensity = 1;
};

// An axis-aligned box in world space.
struct Bounds {
  Vector3 center;
  Vector3 extents;  // half the size
};

// Something drawn; `enabled` is the renderer's on/off switch. Its shape is
// the union of the object's enabled colliders, or `localBounds` when it has
// none. Each frame, after LateUpdate, the behaviours of its object that
// override them hear OnBecameVisible when an enabled camera starts to see it
// and OnBecameInvisible when none does any more (or the renderer is switched
// off or its object deactivated).
class Renderer : public Behaviour {
 public:
  const char* typeName() const override { return "Renderer"; }
  std::string material;
  Vector2 textureOffset;
  // The model's box in the object's local frame, before its scale.
  Vector3 localCenter;
  Vector3 localSize{1, 1, 1};
  // Whether it shades what lies under it from the sun (the ground does not).
  bool castShadows = true;
  // Whether its own mesh may shade itself; a road's deck, higher nowhere than its surface, cannot.
  bool selfShadows = true;

  Bounds bounds() const;
  // Whether an enabled camera sees it: what its object's listeners were last
  // told, or, with no listener, tested against the cameras now.
  bool isVisible() const;

  void OnEnable() override;
  void OnDisable() override;

 private:
  friend class Visibility;
  bool m_on = false;       // enabled and active
  bool m_visible = false;  // as the pass last decided, while watched
  int m_slot = -1;         // place in the visibility pass's list while watched
};

// A model's own surface, which its object's Renderer draws in place of the
// object's colliders: triangles in the object's frame, each seen only from the
// side it faces, which for corners a, b, c is along -(b - a) x (c - a) (as the
// view lights a MeshCollider's), from the finest version to the coarsest;
// version k + 1 is drawn from lodDistances[k] metres away on.
class MeshFilter final : public Component {
 public:
  const char* typeName() const override { return "MeshFilter"; }
  struct Mesh {
    std::vector<Vector3> vertices;
    std::vector<int> triangles;  // three vertex indices each
    std::vector<Color> colors;   // one a vertex, which the material's colour tints; or none
  };
  std::vector<Mesh> lods;
  std::vector<float> lodDistances;
};

// A view into the world; y up, looking along its object's +z. Every enabled
// camera counts for visibility; the main camera is the one drawn.
class Camera final : public Behaviour {
 public:
  const char* typeName() const override { return "Camera"; }
  float fieldOfView = 60;  // vertical, degrees
  float nearClipPlane = 0.3f;
  float farClipPlane = 1000;
  float aspect = 16.0f / 9.0f;  // width / height: the screen's, set when the camera is enabled and as the screen changes
  static Camera* main();

  // Whether any part of the box is inside this camera's view.
  bool Sees(const Bounds& box) const;

  void OnEnable() override;
  void OnDisable() override;

 private:
  friend class Visibility;
  int m_slot = -1;
};

class RenderState {
 public:
  int qualityLevel = 4;
  std::vector<std::string> qualityNames{"Very Low", "Low", "Medium", "High", "very High", "Ultra"};
  // Name of the active render-pipeline settings; empty for the built-in pipeline.
  std::string renderPipeline;
  bool fog = false;
  float fogDensity = 0.01f;
  Color fogColor{0.5f, 0.5f, 0.5f, 1};
  int frames = 0;
  // Width / height of what the game is shown on: the reference screen headless, the window's
  // drawable size in the window (Visibility::SetScreenAspect).
  float screenAspect = 16.0f / 9.0f;
};

struct QualitySettings {
  static int GetQualityLevel();
  // A level outside the named ones is logged and clamped to the nearest.
  static void SetQualityLevel(int level, bool applyExpensiveChanges = true);
  static const std::vector<std::string>& names();
};

// A named set of render-pipeline settings, made by the scene.
struct RenderPipelineAsset {
  std::string name;
};

struct GraphicsSettings {
  static const std::string& renderPipeline();
  static void setRenderPipeline(const RenderPipelineAsset& asset);
};

struct RenderSettings {
  static bool fog();
  static void setFog(bool on);
  static float fogDensity();
  static void setFogDensity(float d);
};

}  // namespace pc
