#include "platform/view/WorldCollector.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <functional>
#include <cstdlib>
#include <cstring>
#include <string>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "platform/engine/Engine.h"
#include "platform/engine/ParticleSystem.h"
#include "platform/engine/Rendering.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/ui/Widgets.h"
#include "platform/vehicle/ChaseCamera.h"
#include "platform/vehicle/TrackingZoom.h"
#include "platform/vehicle/VehicleController.h"
#include "platform/view/NameWords.h"
#include "platform/view/WorldView.h"

namespace pc {
namespace {

using view_names::Has;
using view_names::Lower;

// The look of a surface from what the object is called (its material's name
// first): the game's own palette, no textures.
struct Look {
  Color color;
  bool stripes = false;
  bool grid = false;
  float alpha = 1;  // glass is seen through
};

bool HexColor(const std::string& text, Color& out) {
  if (text.size() != 7 || text[0] != '#') return false;
  float v[3];
  for (int i = 0; i < 3; ++i) {
    char* end = nullptr;
    const std::string part = text.substr(1 + 2 * i, 2);
    long n = std::strtol(part.c_str(), &end, 16);
    if (!end || *end) return false;
    v[i] = static_cast<float>(n) / 255.0f;
  }
  out = {v[0], v[1], v[2], 1};
  return true;
}

Look LookByName(const std::string& name) {
  if (Has(name, {"terrain"})) return {{0.36f, 0.55f, 0.3f, 1}, false, true};
  if (Has(name, {"water", "sea", "lake"})) return {{0.15f, 0.42f, 0.75f, 1}, true};
  if (Has(name, {"ramp", "jump", "launch"})) return {{0.95f, 0.55f, 0.12f, 1}, true};
  if (Has(name, {"road", "track", "bridge", "street"})) return {{0.32f, 0.33f, 0.36f, 1}, true};
  if (Has(name, {"glass", "window"})) return {{0.7f, 0.9f, 1.0f, 1}, false, false, 0.4f};
  if (Has(name, {"star", "coin", "gold"})) return {{1.0f, 0.84f, 0.2f, 1}};
  if (Has(name, {"finish", "stop", "zone", "save", "mark"})) return {{0.95f, 0.95f, 0.95f, 1}, true};
  if (Has(name, {"rock", "stone", "cliff"})) return {{0.5f, 0.45f, 0.4f, 1}};
  if (Has(name, {"tree", "grass", "bush"})) return {{0.25f, 0.55f, 0.25f, 1}};
  if (Has(name, {"ground", "floor"})) return {{0.4f, 0.58f, 0.32f, 1}};
  if (Has(name, {"police", "player", "car"})) return {{0.12f, 0.22f, 0.65f, 1}};
  if (Has(name, {"hazard", "hammer", "blade", "propeller", "ufo", "heli", "jet", "spring"})) {
    return {{0.8f, 0.15f, 0.15f, 1}};
  }
  // Anything else: a colour of its own, picked from the name.
  const size_t h = std::hash<std::string>{}(name);
  return {{0.45f + 0.4f * static_cast<float>(h % 97) / 97.0f, 0.45f + 0.4f * static_cast<float>(h / 97 % 89) / 89.0f,
           0.45f + 0.4f * static_cast<float>(h / 8633 % 83) / 83.0f, 1}};
}

// A material may end in a colour of its own ("terrain #5a8c4d"): the words before it pick the
// pattern, the colour replaces theirs.
Look LookOf(const GameObject& go, const Renderer* renderer) {
  std::string name = Lower(renderer && !renderer->material.empty() ? renderer->material : go.name());
  Color own;
  const size_t hash = name.rfind('#');
  const bool colored = hash != std::string::npos && HexColor(name.substr(hash), own);
  if (colored && name.find_first_not_of(' ', 0) == hash) return {own};
  if (colored) name.resize(hash);
  Look look = LookByName(name);
  if (colored) look.color = own;
  return look;
}

// Triggers are invisible, except the marks a player is meant to see.
// A car model stands on its wheels.
float WheelLift(Vector3 size) { return size.z > size.x * 1.5f ? VehicleSetup{}.wheelRadius : 0.0f; }

bool VisibleTrigger(const std::string& lowerName) {
  return Has(lowerName, {"finish", "stop", "save", "water", "zone"}) && !Has(lowerName, {"fail", "kill", "dead"});
}

Vector3 Mul(Vector3 a, Vector3 b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }

glm::mat4 PoseMatrix(Vector3 p, Quaternion q) {
  glm::mat4 m = glm::mat4_cast(glm::quat(q.w, q.x, q.y, q.z));
  m[3] = glm::vec4(p.x, p.y, p.z, 1);
  return m;
}

// What a frame's walk carries: the scene being filled, how far the frame is into the
// next fixed step, and the move from where a body is to where it is drawn, for
// everything carried by that body.
struct Walker {
  WorldScene& scene;
  float fraction;
  double now;  // game time, for the particles
  bool sunFound = false;
  const glm::mat4* correction = nullptr;

  void Add(WorldShape& s) {
    if (correction) {
      const glm::mat4 m = *correction * glm::make_mat4(s.model);
      std::memcpy(s.model, glm::value_ptr(m), sizeof s.model);
    }
    scene.shapes.push_back(s);
  }
};

void AddShape(Walker& w, WorldShape::Kind kind, Vector3 position, Quaternion rotation, Vector3 size, Look look,
              float offset) {
  WorldShape s;
  s.kind = kind;
  WorldView::Compose(position, rotation, size, s.model);
  s.color = look.color;
  s.pattern = look.stripes;
  s.grid = look.grid;
  s.textureOffset = offset;
  s.alpha = look.alpha;
  w.Add(s);
}

// A model's own mesh, in the version its distance from the camera asks for.
void AddModel(Walker& w, const MeshFilter& model, const Renderer& renderer, const Transform& t, Look look,
              float offset) {
  const Bounds b = renderer.bounds();
  const Vector3 eye = w.scene.camera.position;
  float far = 0;
  for (int i = 0; i < 3; ++i) {
    const float gap = std::max(std::fabs(eye[i] - b.center[i]) - b.extents[i], 0.0f);
    far += gap * gap;
  }
  far = std::sqrt(far);
  size_t version = 0;
  while (version + 1 < model.lods.size() && version < model.lodDistances.size() && far >= model.lodDistances[version]) {
    ++version;
  }
  const MeshFilter::Mesh& mesh = model.lods[version];
  WorldShape s;
  s.kind = WorldShape::Kind::Mesh;
  WorldView::Compose(t.position(), t.rotation(), t.lossyScale(), s.model);
  // A painted model keeps its own colours unless its material names one to tint them with.
  s.color = mesh.colors.empty() || !renderer.material.empty() ? look.color : Color::white();
  s.colors = mesh.colors.empty() ? nullptr : &mesh.colors;
  s.alpha = look.alpha;
  s.pattern = look.stripes;
  // Far away the pattern averages out to its colour and the shadows on it are specks: the coarse
  // versions are drawn plain and unshaded.
  s.grid = look.grid && version == 0;
  s.receivesShadows = version == 0;
  s.textureOffset = offset;
  s.vertices = &mesh.vertices;
  s.triangles = &mesh.triangles;
  s.oneSided = true;
  // Apart from the colliders' keys (their plain instance ids): the top bit, and the version.
  s.meshKey =
      (uintptr_t{1} << (sizeof(uintptr_t) * 8 - 1)) | (static_cast<uintptr_t>(model.instanceId()) << 3) | version;
  w.Add(s);
}

// Particles are made again each frame from the effect's look and the time since it
// played: the same effect, time and index always give the same particle.
constexpr int kMostParticles = 400;  // of one effect at once

float Unit(uint64_t seed, int index, int salt) {
  uint64_t x = seed * 0x9E3779B97F4A7C15ull + static_cast<uint64_t>(index) * 0xBF58476D1CE4E5B9ull +
               static_cast<uint64_t>(salt) * 0x94D049BB133111EBull;
  x ^= x >> 30, x *= 0xBF58476D1CE4E5B9ull, x ^= x >> 27, x *= 0x94D049BB133111EBull, x ^= x >> 31;
  return static_cast<float>(x >> 40) / static_cast<float>(1ull << 24);
}

Color Mix(const Color& a, const Color& b, float k) {
  return {a.r + (b.r - a.r) * k, a.g + (b.g - a.g) * k, a.b + (b.b - a.b) * k, a.a + (b.a - a.a) * k};
}

void AddParticle(Walker& w, const ParticleSystem& fx, const Transform& t, uint64_t seed, int index, double emittedAt) {
  const float age = static_cast<float>(w.now - emittedAt);
  const float life = fx.startLifetime * (0.7f + 0.3f * Unit(seed, index, 1));
  if (age < 0 || age >= life || life <= 0) return;
  const float k = age / life;
  WorldParticle p;
  p.color = Mix(fx.startColor, fx.endColor, k);
  p.size = fx.startSize * (1.0f - 0.5f * k);
  const float u = Unit(seed, index, 2), v = Unit(seed, index, 3) * 6.2831853f;
  const float speed = fx.startSpeed * (0.5f + 0.5f * Unit(seed, index, 4));
  if (fx.shape == ParticleShape::Streaks) {
    // Around the view's axis ahead of the camera, rushing at it.
    const WorldCamera& cam = w.scene.camera;
    const float radius = 2.0f + 4.0f * u;
    const float ahead = 4 + 14 * Unit(seed, index, 5) - speed * age;
    const Vector3 local{std::cos(v) * radius, std::sin(v) * radius * 0.6f, ahead};
    p.position = cam.position + cam.rotation * local;
    p.stretch = cam.rotation * Vector3{0, 0, std::min(speed * 0.08f, 8.0f)};
    w.scene.particles.push_back(p);
    return;
  }
  Vector3 dir;
  if (fx.shape == ParticleShape::Cone) {
    const float a = fx.coneAngle * 0.0174533f * std::sqrt(u);
    dir = t.rotation() * Vector3{std::sin(a) * std::cos(v), std::sin(a) * std::sin(v), std::cos(a)};
  } else {
    const float y = fx.shape == ParticleShape::Hemisphere ? u : 2 * u - 1, r = std::sqrt(std::max(0.0f, 1 - y * y));
    dir = {r * std::cos(v), y, r * std::sin(v)};
  }
  Vector3 origin = t.position();
  if (w.correction) {
    const glm::vec4 o = *w.correction * glm::vec4(origin.x, origin.y, origin.z, 1);
    origin = {o.x, o.y, o.z};
  }
  p.position = origin + dir * (speed * age) + Vector3{0, -4.905f * fx.gravityModifier * age * age, 0};
  w.scene.particles.push_back(p);
}

void AddParticles(Walker& w, const ParticleSystem& fx, const Transform& t) {
  if (!fx.isActiveAndEnabled() || !fx.started() || fx.plays() == 0) return;
  const uint64_t seed = fx.instanceId() * 1000003ull + static_cast<uint64_t>(fx.plays());
  const double since = w.now - fx.startedAt();
  int made = 0;
  for (int i = 0; i < fx.burstCount && made < kMostParticles; ++i, ++made) AddParticle(w, fx, t, seed, i, fx.startedAt());
  if (fx.rateOverTime <= 0) return;
  // The particles emitted within a lifetime of now, while the effect emits.
  const double until = fx.loop ? since : std::min(since, static_cast<double>(fx.duration));
  const double rate = fx.rateOverTime;
  const int64_t last = static_cast<int64_t>(std::floor(until * rate));
  const int64_t first = std::max<int64_t>(0, static_cast<int64_t>(std::floor((since - fx.startLifetime) * rate)));
  for (int64_t k = std::max(first, last - kMostParticles); k <= last && made < kMostParticles; ++k, ++made) {
    AddParticle(w, fx, t, seed, fx.burstCount + static_cast<int>(k % 1000000), fx.startedAt() + static_cast<double>(k) / rate);
  }
}

// The move from a body's pose to its drawn pose; false when they are the same.
bool Correction(const Rigidbody& body, float fraction, glm::mat4& out) {
  Vector3 from, to;
  Quaternion fromRotation, toRotation;
  if (!body.LastStepPoses(from, fromRotation, to, toRotation)) return false;
  const DrawnPose drawn = DrawnPoseOf(body, fraction);
  if (drawn.position == to && drawn.rotation == toRotation) return false;
  out = PoseMatrix(drawn.position, drawn.rotation) * glm::inverse(PoseMatrix(to, toRotation));
  return true;
}

// A cabin and a light bar over a car's body, and its wheels: from the vehicle
// when it has one, else where a car's wheels would be.
void AddCarParts(Walker& walker, const Transform& t, Vector3 centre, Vector3 bodySize, const VehicleController* car) {
  const Quaternion r = t.rotation();
  const Vector3 up = r * Vector3{0, 1, 0};
  const Vector3 top = centre + up * (bodySize.y * 0.5f);
  AddShape(walker, WorldShape::Kind::Box, top + up * (bodySize.y * 0.22f) + r * Vector3{0, 0, -bodySize.z * 0.08f}, r,
           {bodySize.x * 0.82f, bodySize.y * 0.45f, bodySize.z * 0.45f}, {{0.1f, 0.12f, 0.16f, 1}}, 0);
  const Vector3 bar = top + up * (bodySize.y * 0.47f);
  AddShape(walker, WorldShape::Kind::Box, bar + r * Vector3{-bodySize.x * 0.15f, 0, 0}, r,
           {bodySize.x * 0.28f, 0.12f, 0.25f}, {{0.95f, 0.1f, 0.1f, 1}}, 0);
  AddShape(walker, WorldShape::Kind::Box, bar + r * Vector3{bodySize.x * 0.15f, 0, 0}, r,
           {bodySize.x * 0.28f, 0.12f, 0.25f}, {{0.1f, 0.3f, 1.0f, 1}}, 0);
  const VehicleSetup setup = car ? car->setup : VehicleSetup{};
  const float d = setup.wheelRadius * 2, w = setup.wheelWidth;
  // Wheels stand flush with the body's sides, where they can be seen.
  const float out = std::max(0.0f, bodySize.x * 0.5f - setup.halfTrack + w * 0.5f);
  const Vector3 right = r * Vector3{1, 0, 0};
  for (int i = 0; i < VehicleController::kWheels; ++i) {
    const float side = i % 2 == 0 ? -1.0f : 1.0f;
    Vector3 p;
    Quaternion q = r;
    if (car) {
      p = car->WheelPosition(i);
      q = car->WheelRotation(i);
    } else {
      p = centre + r * Vector3{side * setup.halfTrack, -bodySize.y * 0.5f, i < 2 ? setup.frontZ : setup.rearZ};
    }
    p = p + right * (side * out);
    AddShape(walker, WorldShape::Kind::Cylinder, p, q, {w, d, d}, {{0.08f, 0.08f, 0.09f, 1}}, 0);
    // A spoke on the hub shows the wheel turning.
    AddShape(walker, WorldShape::Kind::Box, p, q, {w * 1.05f, d * 0.8f, d * 0.14f}, {{0.75f, 0.75f, 0.78f, 1}}, 0);
  }
}

void Walk(GameObject& go, Walker& w) {
  if (!go.activeSelf()) return;
  WorldScene& scene = w.scene;
  const Transform& t = go.transform();
  // A body moved by the physics step is drawn between its last two step poses, and what it carries with it.
  const glm::mat4* carried = w.correction;
  glm::mat4 own;
  if (auto* body = go.GetComponent<Rigidbody>(); body && body->isActiveAndEnabled()) {
    w.correction = Correction(*body, w.fraction, own) ? &own : nullptr;
  }
  if (auto* fx = go.GetComponent<ParticleSystem>()) AddParticles(w, *fx, t);
  if (auto* light = go.GetComponent<Light>(); light && light->isActiveAndEnabled() && !w.sunFound) {
    w.sunFound = true;
    scene.shadows = light->shadows;
    scene.shadowResolution = light->shadowResolution;
    Vector3 d = t.forward();
    if (d.y < -0.05f) scene.sunDirection = d;
  }
  const Renderer* renderer = go.GetComponent<Renderer>();
  const size_t shapesBefore = scene.shapes.size();
  // A switched-off renderer hides the object's body (its collider still works).
  if (!renderer || renderer->isActiveAndEnabled()) {
    const Look look = LookOf(go, renderer);
    const float offset = renderer ? renderer->textureOffset.y + renderer->textureOffset.x : 0;
    const Vector3 scale = t.lossyScale();
    const Quaternion r = t.rotation();
    const std::string lower = Lower(go.name());
    Vector3 bodySize{1.9f, 1.4f, 4.6f};
    const MeshFilter* model = renderer ? go.GetComponent<MeshFilter>() : nullptr;
    const bool modelled = model && !model->lods.empty();
    if (modelled) AddModel(w, *model, *renderer, t, look, offset);
    for (Collider* c : go.GetComponents<Collider>()) {
      if (!c->isActiveAndEnabled()) continue;
      // The ground's own patches draw it, and the plane under everything gives way to it.
      if (dynamic_cast<TerrainCollider*>(c)) {
        scene.ground = false;
        continue;
      }
      if (modelled) continue;
      if (c->isTrigger && !VisibleTrigger(lower)) continue;
      const Vector3 centre = t.position() + r * Mul(c->center, scale);
      if (auto* box = dynamic_cast<BoxCollider*>(c)) {
        Vector3 size = Mul(box->size, scale);
        if (c->isTrigger) {
          // A zone shows as a mark where it meets the ground: its floor, or the water's surface.
          const bool water = Has(lower, {"water"});
          const Vector3 up = r * Vector3{0, 1, 0};
          const Vector3 at = centre + up * ((water ? 0.5f : -0.5f) * size.y + 0.02f);
          AddShape(w, WorldShape::Kind::Box, at, r, {size.x, 0.04f, size.z}, look, offset);
        } else {
          AddShape(w, WorldShape::Kind::Box, centre, r, size, look, offset);
          bodySize = size;
        }
      } else if (auto* sphere = dynamic_cast<SphereCollider*>(c)) {
        const float d = sphere->radius * 2 * std::max({std::abs(scale.x), std::abs(scale.y), std::abs(scale.z)});
        AddShape(w, WorldShape::Kind::Sphere, centre, r, {d, d, d}, look, offset);
      } else if (auto* capsule = dynamic_cast<CapsuleCollider*>(c)) {
        const float d = capsule->radius * 2;
        // The cylinder's axis is x; turn it onto the capsule's axis.
        const Quaternion axis = capsule->direction == 0   ? Quaternion{}
                                : capsule->direction == 1 ? Quaternion::Euler({0, 0, 90})
                                                          : Quaternion::Euler({0, 90, 0});
        AddShape(w, WorldShape::Kind::Cylinder, centre, r * axis, Mul({capsule->height, d, d}, scale), look, offset);
      } else if (auto* mesh = dynamic_cast<MeshCollider*>(c)) {
        WorldShape s;
        s.kind = WorldShape::Kind::Mesh;
        WorldView::Compose(t.position(), r, scale, s.model);
        s.color = look.color;
        s.pattern = look.stripes;
        s.grid = look.grid;
        s.textureOffset = offset;
        s.vertices = &mesh->vertices;
        s.triangles = &mesh->triangles;
        s.meshKey = static_cast<uintptr_t>(mesh->instanceId());
        s.selfShadows = !renderer || renderer->selfShadows;
        w.Add(s);
      }
    }
    bool hasBody = false;
    for (Collider* c : go.GetComponents<Collider>()) hasBody = hasBody || (c->isActiveAndEnabled() && !c->isTrigger);
    // A car whose driving is switched off (the car jump's launch hands it to its flight) still
    // rolls on the vehicle's wheels.
    if (auto* car = go.GetComponent<VehicleController>(); car && !modelled) {
      AddCarParts(w, t, t.position(), bodySize, car);
    } else if (renderer && !hasBody && go.GetComponents<Collider>().empty() && !modelled) {
      // A model without a collider: a block of its scale resting on its position (a
      // floor is a wide slab), a car's body with its cabin and wheels.
      const bool floor = Has(lower, {"floor"}) || Has(Lower(renderer->material), {"floor"});
      const Vector3 size = floor ? Vector3{14 * scale.x, 0.1f * scale.y, 14 * scale.z} : scale;
      const Vector3 up = r * Vector3{0, 1, 0};
      const Vector3 centre = t.position() + up * (size.y * 0.5f + (floor ? 0.0f : WheelLift(size)));
      AddShape(w, WorldShape::Kind::Box, centre, r, size, look, offset);
      if (Has(lower, {"car"}) && !floor) AddCarParts(w, t, centre, size, nullptr);
    }
  }
  if (renderer && !renderer->castShadows) {
    for (size_t i = shapesBefore; i < scene.shapes.size(); ++i) scene.shapes[i].castsShadow = false;
  }
  // A button out in the world is pressed where its shapes are drawn.
  if (scene.shapes.size() > shapesBefore && go.GetComponent<Button>() && !go.GetComponent<RectTransform>()) {
    for (size_t i = shapesBefore; i < scene.shapes.size(); ++i) {
      WorldButton& b = scene.buttons.emplace_back();
      b.object = &go;
      std::memcpy(b.model, scene.shapes[i].model, sizeof b.model);
      if (const auto* text = go.GetComponent<Text>(); text && i == shapesBefore) b.label = text->text;
    }
  }
  for (Transform* child : t.children()) Walk(*child->gameObject(), w);
  w.correction = carried;
}

}  // namespace

void CollectWorld(Engine& engine, WorldScene& scene) {
  scene.shapes.clear();
  scene.buttons.clear();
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
    // No camera in the scene (the menu's showroom): a view of the middle from the front right.
    scene.camera = WorldCamera{};
    scene.camera.position = {4.6f, 2.4f, 6.2f};
    scene.camera.rotation = Quaternion::LookRotation(Vector3{0, 0.8f, 0} - scene.camera.position);
    scene.camera.fieldOfView = 50;
  }
  scene.shadows = LightShadows::None;
  scene.ground = true;
  scene.particles.clear();
  Walker w{scene, engine.time().fixedStepFraction, engine.time().time};
  for (GameObject* root : engine.SceneRoots()) Walk(*root, w);
  // A camera chasing a body moves with the body's drawn pose, or the body would judder against it;
  // a zoomed one looking at it turns to it, where a step's travel is a good part of the view.
  if (Camera* cam = Camera::main(); cam && scene.hasCamera) {
    auto drawnOffset = [&w](Transform* followed, Vector3& offset) {
      Rigidbody* body = followed ? followed->gameObject()->GetComponent<Rigidbody>() : nullptr;
      if (!body || !body->isActiveAndEnabled()) return false;
      offset = DrawnPoseOf(*body, w.fraction).position - followed->position();
      return true;
    };
    Vector3 offset;
    if (auto* chase = cam->GetComponent<ChaseCamera>(); chase && chase->isActiveAndEnabled()) {
      if (drawnOffset(chase->followed(), offset)) scene.camera.position = scene.camera.position + offset;
    } else if (auto* zoom = cam->GetComponent<TrackingZoom>(); zoom && zoom->isActiveAndEnabled()) {
      Transform* followed = zoom->followed();
      if (drawnOffset(followed, offset)) {
        const Vector3 ahead = followed->position() + offset - scene.camera.position;
        if (ahead.magnitude() > 1e-3f) scene.camera.rotation = Quaternion::LookRotation(ahead);
      }
    }
  }
}

DrawnPose DrawnPoseOf(const Rigidbody& body, float fraction) {
  Vector3 from, to;
  Quaternion fromRotation, toRotation;
  if (!body.LastStepPoses(from, fromRotation, to, toRotation)) {
    return {body.transform().position(), body.transform().rotation()};
  }
  const float k = std::clamp(fraction, 0.0f, 1.0f);
  return {Vector3::Lerp(from, to, k), Quaternion::Slerp(fromRotation, toRotation, k)};
}

}  // namespace pc
