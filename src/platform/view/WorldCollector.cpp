#include "platform/view/WorldCollector.h"

#include "platform/engine/Engine.h"
#include "platform/engine/Rendering.h"
#include "platform/view/WorldView.h"

namespace pc {
namespace {

void Walk(GameObject& go, WorldScene& scene, bool& sunFound) {
  if (!go.activeSelf()) return;
  if (auto* light = go.GetComponent<Light>(); light && light->isActiveAndEnabled() && !sunFound) {
    sunFound = true;
    scene.shadows = light->shadows;
    scene.shadowResolution = light->shadowResolution;
    Vector3 d = go.transform().forward();
    if (d.y < -0.05f) scene.sunDirection = d;
  }
  for (Transform* child : go.transform().children()) Walk(*child->gameObject(), scene, sunFound);
}

}  // namespace

void CollectWorld(Engine& engine, WorldScene& scene) {
  scene.shapes.clear();
  const RenderState& r = engine.render();
  scene.fog = r.fog;
  scene.fogDensity = r.fogDensity;
  scene.fogColor = r.fogColor;
  scene.qualityLevel = r.qualityLevel;
  scene.hasCamera = false;
  if (Camera* cam = Camera::main(); cam && cam->isActiveAndEnabled()) {
    scene.hasCamera = true;
    scene.camera.position = cam->transform().position();
    scene.camera.rotation = cam->transform().rotation();
    scene.camera.fieldOfView = cam->fieldOfView;
    scene.camera.farClip = cam->farClipPlane;
  } else {
    scene.camera = WorldCamera{};
    scene.camera.rotation = Quaternion::Euler({18, 0, 0});
  }
  bool sunFound = false;
  scene.shadows = LightShadows::None;
  for (GameObject* root : engine.SceneRoots()) Walk(*root, scene, sunFound);
}

}  // namespace pc
