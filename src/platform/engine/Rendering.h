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

// Something drawn; `enabled` is the renderer's on/off switch.
class Renderer : public Behaviour {
 public:
  const char* typeName() const override { return "Renderer"; }
  std::string material;
  Vector2 textureOffset;
  bool isVisible = true;
};

class Camera final : public Behaviour {
 public:
  const char* typeName() const override { return "Camera"; }
  float fieldOfView = 60;
  float farClipPlane = 1000;
  static Camera* main();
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
