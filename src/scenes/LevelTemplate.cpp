/*
 * Turns the data of one level into a prefab, whose build function creates the level's whole object
 * tree under a root. Build collects the ground strips of the loose track pieces and of the road
 * before the terrain grid is made, since the drawn ground, the scenery and the slab under the
 * glass all read that grid. The MissionController on the root ties the rest together: along the
 * way it receives the waypoints, the save points and the glass pane. A running lowest height
 * passes through the whole of Build and ends as the mission's limit for having left the world.
 */
#include "scenes/LevelTemplate.h"

#include <algorithm>
#include <cstdint>
#include <cmath>
#include <iterator>
#include <string>

#include "levels/Helicopter_movement.h"
#include "levels/LevelWiseRamp.h"
#include "levels/LevelZone.h"
#include "levels/MissionController.h"
#include "levels/ObstacleController.h"
#include "levels/PlayerPostion.h"
#include "levels/Propeller_Plane.h"
#include "levels/RagDollAndCharacter_kx.h"
#include "levels/SavePointEffect.h"
#include "levels/SavePoints.h"
#include "levels/Target_Point_ForShare.h"
#include "levels/Ufo.h"
#include "levels/GroundPlaneDetection.h"
#include "levels/carStoppingTriggers_kx.h"
#include "levels/drawPath.h"
#include "platform/engine/Audio.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/MeshBuilder.h"
#include "platform/engine/ParticleSystem.h"
#include "platform/engine/Rendering.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/tween/Tween.h"
#include "platform/ui/Widgets.h"
#include "scenes/PropModels.h"
#include "scenes/SceneryBuilder.h"
#include "scenes/TerrainBuilder.h"
#include "scenes/TrackBuilder.h"
#include "uimotion/OnMouseButtonClick_kx.h"

namespace pc {

namespace {

// The position and rotation are the world's, even under a parent that has been moved: the
// helicopter's rotor passes h.position plus an offset although its parent already stands at
// h.position. Children meant to be relative to their parent use setLocalPosition instead.
GameObject* Place(const char* name, GameObject* parent, Vector3 position, Vector3 rotation = {}) {
  GameObject* go = GameObject::Create(name, parent);
  go->transform().setPosition(position);
  go->transform().setRotation(Quaternion::Euler(rotation));
  return go;
}

// The material is a name such as "road" or a colour such as "#c9ccd2". No mesh is attached here.
void Draw(GameObject* go, const char* material) { go->AddComponent<Renderer>()->material = material; }

// The size is the full extent. A trigger reports what enters it and lets it through, so zones pass
// true; whatever the car or a shard must hit passes false.
BoxCollider* Box(GameObject* go, Vector3 size, bool trigger) {
  auto* c = go->AddComponent<BoxCollider>();
  c->size = size;
  c->isTrigger = trigger;
  return c;
}

// The fallback applies just where the level file leaves the name empty. Callers that need a fixed
// name whatever the file says set it again afterwards, as the glass holder and the water do.
GameObject* Zone(const LevelBox& b, const char* fallback, GameObject* parent) {
  GameObject* go = Place(b.name.empty() ? fallback : b.name.c_str(), parent, b.position, b.rotation);
  Box(go, b.size, true);
  return go;
}

// A wedge rising towards local +z: base on y = 0, top edge at the far end.
void Ramp(GameObject* go, Vector3 size) {
  // Six corner points are enough, as a convex collider is the hull around them. A size of 4 by 2
  // by 10 gives a low edge at z = -5, y = 0 and a top edge at z = 5, y = 2. So the object's
  // position is the middle of the wedge's base, while a box has it at its centre.
  auto* c = go->AddComponent<MeshCollider>();
  const float w = size.x / 2, h = size.y, l = size.z / 2;
  c->vertices = {{-w, 0, -l}, {w, 0, -l}, {-w, 0, l}, {w, 0, l}, {-w, h, l}, {w, h, l}};
  c->convex = true;
}

// A kinematic body is moved by its script and pushes what it meets, without being pushed or pulled
// down itself.
void Kinematic(GameObject* go, Vector3 size) {
  go->AddComponent<Rigidbody>()->setIsKinematic(true);
  Box(go, size, false);
}

// Names the nodes P0, P1 and so on and returns them in the order of the points, which are world
// positions. An empty path gives an empty list.
std::vector<Ref<GameObject>> PathNodes(const std::vector<Vector3>& points, GameObject* parent) {
  std::vector<Ref<GameObject>> nodes;
  for (size_t i = 0; i < points.size(); ++i) {
    nodes.emplace_back(Place(("P" + std::to_string(i)).c_str(), parent, points[i]));
  }
  return nodes;
}

void Hazard(const LevelHazard& h, GameObject* parent, int index) {
  const std::string name = std::string(ToString(h.kind)) + std::to_string(index);
  // The pivot stays at the hazard's position and what moves is a child of it. Frames, posts, masts
  // and path nodes hang from the pivot too, as siblings of the moving part, so that they stay put
  // while it moves.
  GameObject* pivot = Place(name.c_str(), parent, h.position);
  switch (h.kind) {
    case LevelHazard::Kind::Hang:
    case LevelHazard::Kind::Vertical:
    case LevelHazard::Kind::RotateObject:
    case LevelHazard::Kind::SpringPlatform: {
      GameObject* mover = GameObject::Create("Obstacle", pivot);
      auto* o = mover->AddComponent<ObstacleController>();
      // The outer case admits four kinds, so the last arm can stand for SpringPlatform without a
      // test of its own. A kind added to that case needs its own arm here and in the switch below,
      // or it would move as a spring platform and look like a spinning bar.
      o->_obstacleType = h.kind == LevelHazard::Kind::Hang           ? obstacleType::hang
                         : h.kind == LevelHazard::Kind::Vertical     ? obstacleType::vertical
                         : h.kind == LevelHazard::Kind::RotateObject ? obstacleType::rotateObject
                                                                     : obstacleType::SpringPlatform;
      o->rotateSpeed = h.rotateSpeed;
      Kinematic(mover, h.size);
      switch (h.kind) {
        case LevelHazard::Kind::Hang:
          props::Dress(*mover, props::Pendulum(h.size));
          props::Dress(*GameObject::Create("Frame", pivot), props::PendulumFrame(h.size, h.position.y));
          break;
        case LevelHazard::Kind::Vertical: props::Dress(*mover, props::Rammer(h.size)); break;
        case LevelHazard::Kind::SpringPlatform: props::Dress(*mover, props::SpringPlatform(h.size)); break;
        default:
          props::Dress(*mover, props::SpinningBar(h.size));
          props::Dress(*GameObject::Create("Post", pivot), props::Post(h.position.y, 0.2f));
          break;
      }
      break;
    }
    case LevelHazard::Kind::Ufo: {
      GameObject* targets = GameObject::Create("Targets", pivot);
      // The targets are not children of the saucer: nodes carried along by it would move away as
      // it flew towards them.
      auto nodes = PathNodes(h.path, targets);
      GameObject* saucer = GameObject::Create("Saucer", pivot);
      saucer->AddComponent<Ufo>()->ufoTargetObj = nodes;
      Kinematic(saucer, h.size);
      props::Dress(*saucer, props::Saucer(h.size));
      break;
    }
    case LevelHazard::Kind::Helicopter: {
      auto nodes = PathNodes(h.path, GameObject::Create("Path", pivot));
      GameObject* heli = GameObject::Create("Helicopter", pivot);
      heli->AddComponent<Helicopter_movement>()->movePath = nodes;
      Kinematic(heli, h.size);
      props::Dress(*heli, props::Helicopter(h.size));
      // The rotor sits on the upper face of the body's box: with a height of 2 it is 1 above the
      // helicopter's centre. As a child of the helicopter it travels along with it while turning
      // by its own component.
      GameObject* rotor = Place("Rotor", heli, h.position + Vector3(0, h.size.y / 2, 0));
      rotor->AddComponent<Propeller_Plane>()->duration = 20;
      props::Dress(*rotor, props::Rotor(h.size.z * 1.25f));
      break;
    }
    case LevelHazard::Kind::Jet: {
      auto nodes = PathNodes(h.path, GameObject::Create("Path", pivot));
      GameObject* jet = GameObject::Create("Jet", pivot);
      Kinematic(jet, h.size);
      props::Dress(*jet, props::Jet(h.size));
      // Here the path script sits on the pivot and is told which object to move, unlike the saucer
      // and the helicopter, which carry their movement themselves.
      auto* path = pivot->AddComponent<drawPath>();
      path->JetPlane = jet;
      path->movePath = nodes;
      path->speedToMove = h.speed;
      break;
    }
    case LevelHazard::Kind::Propeller: {
      GameObject* blades = GameObject::Create("Blades", pivot);
      blades->AddComponent<Propeller_Plane>()->duration = h.duration;
      Kinematic(blades, h.size);
      props::Dress(*blades, props::Propeller(h.size));
      props::Dress(*GameObject::Create("Mast", pivot), props::Post(h.position.y, 0.25f));
      break;
    }
  }
}

void Bystander(Vector3 at, GameObject* parent, int index) {
  GameObject* man = Place(("Bystander" + std::to_string(index)).c_str(), parent, at);
  man->AddComponent<Animator>();
  // The capsule is 1.8 high with its centre at 0.9, so the bystander's position is the point
  // between the feet. As a trigger it notices the car without stopping it.
  auto* capsule = man->AddComponent<CapsuleCollider>();
  capsule->isTrigger = true;
  capsule->radius = 0.4f;
  capsule->height = 1.8f;
  capsule->center = {0, 0.9f, 0};
  man->AddComponent<AudioSource>()->clip = "scream";
  // The rag doll's parts, carried by the animation until it is hit.
  struct Part {
    const char* name;
    Vector3 at, size;
  };
  // The parts stack up from the feet: legs from 0 to 0.9, torso from 0.9 to 1.5, head from 1.525
  // to 1.775. The small gap under the head keeps its box clear of the torso's.
  for (const Part& p : {Part{"Legs", {0, 0.45f, 0}, {0.4f, 0.9f, 0.3f}}, Part{"Torso", {0, 1.2f, 0}, {0.5f, 0.6f, 0.3f}},
                        Part{"Head", {0, 1.65f, 0}, {0.25f, 0.25f, 0.25f}}}) {
    GameObject* part = GameObject::Create(p.name, man);
    part->transform().setLocalPosition(p.at);
    auto* body = part->AddComponent<Rigidbody>();
    body->setMass(20);
    Box(part, p.size, false);
    // The first letter of the part's name chooses its model, and anything but L or T becomes a
    // head, so renaming a part can change its look.
    const props::PersonPart kind = p.name[0] == 'L'   ? props::PersonPart::Legs
                                   : p.name[0] == 'T' ? props::PersonPart::Torso
                                                      : props::PersonPart::Head;
    props::Dress(*part, props::Person(kind, p.size, index));
  }
  man->AddComponent<RagDollAndCharacter_kx>();
}

// Smooth value noise in 0..1 over the plane, one lattice point a unit.
float GroundNoise(float x, float z) {
  // Hashes a lattice point to a fixed value from 0 to 1. The sums are done unsigned, where
  // overflow wraps by definition, so negative coordinates work as well, and the low 16 bits
  // divided by 65535 reach both ends of the range.
  auto at = [](int i, int j) {
    uint32_t h = static_cast<uint32_t>(i) * 374761393u + static_cast<uint32_t>(j) * 668265263u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return static_cast<float>((h ^ (h >> 16)) & 0xffffu) / 65535.0f;
  };
  // Rounding down rather than towards zero keeps the fraction in 0..1 for negative places: x =
  // -0.3 gives cell -1 and fraction 0.7.
  const float fx = std::floor(x), fz = std::floor(z);
  const int i = static_cast<int>(fx), j = static_cast<int>(fz);
  // The smoothed fractions su and sw are flat at both ends, so no crease shows along the lattice
  // lines; a fraction of 0.25 becomes about 0.156.
  const float u = x - fx, w = z - fz, su = u * u * (3 - 2 * u), sw = w * w * (3 - 2 * w);
  const float a = at(i, j) + (at(i + 1, j) - at(i, j)) * su, b = at(i, j + 1) + (at(i + 1, j + 1) - at(i, j + 1)) * su;
  return a + (b - a) * sw;
}

// Grip of the grass for the wheels, against the road's 1: a car that leaves the road is slower
// to pull away and slides in the turns; and the drag of the grass on its wheels (m/s2).
constexpr float kGrassGrip = 0.2f;
constexpr float kGrassDrag = 1.5f;
constexpr int kPatchCells = 32;  // grid cells along each side of a drawn patch of ground

// The ground's drawn versions: every 4th, 8th and 16th point of its grid, each from its
// distance on.
constexpr int kPatchSteps[] = {4, 8, 16};
// One distance fewer than there are steps, because the finest version starts at 0: step 4 up to
// 100, step 8 from there to 250, step 16 beyond.
constexpr float kPatchDistances[] = {100, 250};

// A patch of the ground's grid as triangles, every `step`-th point (cut as the physics cuts
// each cell, from (i + 1, j) to (i, j + 1)), with a skirt hanging from its edges that hides the
// cracks where it meets a patch drawn in another version: down to the lowest point of the grid
// within the coarsest step along the edge, where every version's edge lies above.
MeshFilter::Mesh PatchMesh(const TerrainGrid& g, int i0, int j0, int i1, int j1, int step) {
  // The last column and row are added by hand, since the step need not divide the patch: from 32
  // to 37 by 4 gives 32, 36, 37. Every version thus reaches the full edge of its patch.
  std::vector<int> xs, zs;
  for (int i = i0; i < i1; i += step) xs.push_back(i);
  xs.push_back(i1);
  for (int j = j0; j < j1; j += step) zs.push_back(j);
  zs.push_back(j1);
  MeshFilter::Mesh m;
  const int nx = static_cast<int>(xs.size()), nz = static_cast<int>(zs.size());
  for (int j : zs) {
    for (int i : xs) {
      // x and z count from the patch's own corner, matching the local position Ground gives it,
      // while y is the grid's height unchanged.
      m.vertices.push_back(
          {static_cast<float>(i - i0) * g.spacing, g.At(i, j), static_cast<float>(j - j0) * g.spacing});
    }
  }
  // Valid for the surface points alone, which come first, row by row. The skirt's points are
  // appended after them and so leave these indices as they are.
  auto index = [nx](int a, int b) { return b * nx + a; };
  // Wound so that the world view lights their upper faces.
  for (int b = 0; b + 1 < nz; ++b) {
    for (int a = 0; a + 1 < nx; ++a) {
      m.triangles.insert(m.triangles.end(), {index(a, b), index(a + 1, b), index(a, b + 1)});
      m.triangles.insert(m.triangles.end(), {index(a + 1, b), index(a + 1, b + 1), index(a, b + 1)});
    }
  }
  const int reach = kPatchSteps[std::size(kPatchSteps) - 1];
  // The lowest grid point within the coarsest step of grid point (i, j), along the edge (di, dj).
  auto lowest = [&](int i, int j, int di, int dj) {
    float low = g.At(i, j);
    // Looks both ways along the edge and past the patch's corners into its neighbours, skipping
    // points beyond the grid, so that two patches sharing an edge point hang their skirts equally
    // deep there.
    for (int k = -reach; k <= reach; ++k) {
      const int a = i + di * k, b = j + dj * k;
      if (a >= 0 && a < g.columns && b >= 0 && b < g.rows) low = std::min(low, g.At(a, b));
    }
    return low - 0.05f;
  };
  // Facing out of the patch: a crack shows from the side of the patch that lies lower.
  auto face = [&](int a, int b, int c, Vector3 out) {
    // A visible face is one whose cross product points away from the viewer, as with the surface
    // triangles above, whose product points down. If it points outwards here, swapping two corners
    // turns the triangle round.
    const Vector3 n = Vector3::Cross(m.vertices[static_cast<size_t>(b)] - m.vertices[static_cast<size_t>(a)],
                                     m.vertices[static_cast<size_t>(c)] - m.vertices[static_cast<size_t>(a)]);
    if (Vector3::Dot(n, out) > 0) std::swap(b, c);
    m.triangles.insert(m.triangles.end(), {a, b, c});
  };
  auto hang = [&](int a0, int b0, int da, int db, int count, Vector3 out) {
    int previous = -1;
    // The first point just drops its foot; each later one joins its top and foot to the previous
    // pair with two triangles. An edge of 9 points gets 9 feet and 8 quads.
    for (int k = 0; k < count; ++k) {
      const int a = a0 + da * k, b = b0 + db * k;
      const int top = index(a, b);
      Vector3 foot = m.vertices[static_cast<size_t>(top)];
      foot.y = lowest(xs[static_cast<size_t>(a)], zs[static_cast<size_t>(b)], da, db);
      m.vertices.push_back(foot);
      const int bottom = static_cast<int>(m.vertices.size()) - 1;
      if (previous >= 0) {
        const int previousTop = index(a - da, b - db);
        face(previousTop, top, previous, out);
        face(top, bottom, previous, out);
      }
      previous = bottom;
    }
  };
  hang(0, 0, 1, 0, nx, {0, 0, -1});
  hang(0, nz - 1, 1, 0, nx, {0, 0, 1});
  hang(0, 0, 0, 1, nz, {-1, 0, 0});
  hang(nx - 1, 0, 0, 1, nz, {1, 0, 0});
  // The grass varies: lusher and drier stretches, lighter up the hills; the same place always
  // the same shade, whichever version of its patch is drawn.
  const float ox = g.x0 + static_cast<float>(i0) * g.spacing, oz = g.z0 + static_cast<float>(j0) * g.spacing;
  // At least 1, so that perfectly flat ground does not divide by zero in the shade below.
  const float span = std::max(g.highest - g.lowest, 1.0f);
  for (const Vector3& v : m.vertices) {
    const float x = v.x + ox, z = v.z + oz;
    const float broad = GroundNoise(x / 41, z / 41), fine = GroundNoise(x / 9 + 17, z / 9 + 5);
    // Noise up to 0.55 counts as fully lush, 0.7 gives a dryness of 0.45, and from about 0.88 the
    // grass is fully dry.
    const float dry = std::clamp((GroundNoise(x / 67 + 3, z / 67 + 11) - 0.55f) * 3, 0.0f, 1.0f);
    // Runs from 0.86 to 1.2. The clamp matters for the skirt's feet, which can lie 0.05 below the
    // lowest grid point.
    const float shade = 0.86f + 0.16f * broad + 0.08f * fine + 0.1f * std::clamp((v.y - g.lowest) / span, 0.0f, 1.0f);
    // Dryness raises red by up to 14 percent and cuts blue by up to 30, which turns the green
    // towards straw.
    m.colors.push_back({shade * (1 + 0.14f * dry), shade * (1 + 0.03f * dry), shade * (1 - 0.3f * dry), 1});
  }
  return m;
}

// The ground: one grid for the physics, drawn in patches that grow coarser far away, and
// walls beyond its rim that no jump clears.
void Ground(GameObject& root, const TerrainGrid& g, const LevelTerrain& look) {
  GameObject* ground = Place("Terrain", &root, {g.x0, 0, g.z0});
  auto* t = ground->AddComponent<TerrainCollider>();
  t->columns = g.columns;
  t->rows = g.rows;
  t->spacing = g.spacing;
  t->heights = g.heights;
  t->friction = kGrassGrip;
  t->rollingResistance = kGrassDrag;
  const std::string material = look.color.empty() ? "terrain" : "terrain " + look.color;
  // Counts cells, one fewer than points: 100 rows make 99 cells, in patches of 32, 32, 32 and 3.
  // Neighbouring patches share the points on their common edge.
  for (int j0 = 0; j0 < g.rows - 1; j0 += kPatchCells) {
    for (int i0 = 0; i0 < g.columns - 1; i0 += kPatchCells) {
      const int i1 = std::min(i0 + kPatchCells, g.columns - 1), j1 = std::min(j0 + kPatchCells, g.rows - 1);
      GameObject* patch = GameObject::Create("Patch", ground);
      patch->transform().setLocalPosition({static_cast<float>(i0) * g.spacing, 0, static_cast<float>(j0) * g.spacing});
      auto* mesh = patch->AddComponent<MeshFilter>();
      for (int step : kPatchSteps) mesh->lods.push_back(PatchMesh(g, i0, j0, i1, j1, step));
      mesh->lodDistances.assign(std::begin(kPatchDistances), std::end(kPatchDistances));
      auto* r = patch->AddComponent<Renderer>();
      r->material = material;
      r->castShadows = false;
      // The bounds take in every grid point of the patch, including those the drawn versions skip,
      // so one box fits all three.
      float lo = g.At(i0, j0), hi = lo;
      for (int j = j0; j <= j1; ++j) {
        for (int i = i0; i <= i1; ++i) lo = std::min(lo, g.At(i, j)), hi = std::max(hi, g.At(i, j));
      }
      const Vector3 size{static_cast<float>(i1 - i0) * g.spacing, hi - lo, static_cast<float>(j1 - j0) * g.spacing};
      r->localCenter = {size.x / 2, (lo + hi) / 2, size.z / 2};
      r->localSize = size;
    }
  }
  // The walls reach from 10 below the lowest ground to 70 above the highest. With ground from -5
  // to 15 the height is 100 and the centre 35, so they span -15 to 85.
  const float width = g.xEnd() - g.x0, length = g.zEnd() - g.z0, height = g.highest - g.lowest + 80;
  const float y = g.lowest - 10 + height / 2, thick = 10;
  const Vector3 middle{(g.x0 + g.xEnd()) / 2, y, (g.z0 + g.zEnd()) / 2};
  // The two walls along z are longer by one thickness at each end, which closes the corners. The
  // inner faces lie exactly on the grid's rim.
  const std::pair<Vector3, Vector3> walls[] = {
      {{g.x0 - thick / 2, y, middle.z}, {thick, height, length + 2 * thick}},
      {{g.xEnd() + thick / 2, y, middle.z}, {thick, height, length + 2 * thick}},
      {{middle.x, y, g.z0 - thick / 2}, {width, height, thick}},
      {{middle.x, y, g.zEnd() + thick / 2}, {width, height, thick}}};
  for (const auto& [at, size] : walls) {
    GameObject* wall = Place("Wall", &root, at);
    Box(wall, size, false);
    wall->AddComponent<Renderer>()->setEnabled(false);
  }
}

// The road's paint, a little above its surface: a dashed centre line, a line inside each edge
// and red and white kerbs along the edges, in meshes of about kMarkingsLength metres each.
constexpr float kMarkingsLength = 120;
void RoadMarkings(GameObject& parent, const std::vector<RoadStretch>& stretches) {
  const Color white{0.94f, 0.94f, 0.92f, 1}, red{0.82f, 0.14f, 0.12f, 1};
  MeshBuilder b;
  float chunkStart = 0;
  // Does nothing while the builder is empty, so a road without paint, or one whose last chunk has
  // just been flushed, leaves no empty object behind.
  auto flush = [&] {
    if (b.mesh().vertices.empty()) return;
    GameObject* go = GameObject::Create("Markings", &parent);
    props::Dress(*go, b.Take());
    go->GetComponent<Renderer>()->castShadows = false;
  };
  for (const RoadStretch& st : stretches) {
    if (st.piece.kind == LevelRoadPiece::Kind::Gap || st.piece.kind == LevelRoadPiece::Kind::Ramp) continue;
    for (size_t i = 0; i + 1 < st.sections.size(); ++i) {
      const RoadSection &a = st.sections[i], &c = st.sections[i + 1];
      // Pieces of at most 1.5 metres, so that dashes and kerb colours can change between sections:
      // 4 metres give 3 pieces of 1.33. The minimum of 1 keeps two sections at the same distance
      // from dividing by zero.
      const int steps = std::max(1, static_cast<int>(std::ceil((c.distance - a.distance) / 1.5f)));
      for (int k = 0; k < steps; ++k) {
        const float t0 = static_cast<float>(k) / static_cast<float>(steps), t1 = static_cast<float>(k + 1) / steps;
        auto lerp = [&](float t) {
          RoadSection s = a;
          s.centre = Vector3::Lerp(a.centre, c.centre, t);
          // Headings are blended as plain numbers with no wrap at a full turn, so neighbouring
          // sections must carry on counting rather than start again from zero.
          s.heading = a.heading + (c.heading - a.heading) * t;
          s.bank = a.bank + (c.bank - a.bank) * t;
          s.halfWidth = a.halfWidth + (c.halfWidth - a.halfWidth) * t;
          s.distance = a.distance + (c.distance - a.distance) * t;
          return s;
        };
        const RoadSection p = lerp(t0), q = lerp(t1);
        const float along = (p.distance + q.distance) / 2;
        // Offsets run across the road from its centre line, negative on one side. Callers pass the
        // smaller one first, hence their min and max, so that the quad's corners keep the same
        // order on both sides.
        auto strip = [&](float from, float to, Color color) {
          auto at = [](const RoadSection& s, float x) { return s.centre + s.across() * x + s.up() * 0.04f; };
          b.Quad(at(p, from), at(p, to), at(q, to), at(q, from), p.up(), color);
        };
        // Each 9 metres begin with 4.5 of paint, judged by the middle of the piece: 10 metres
        // along is painted, 5 is not.
        if (std::fmod(along, 9.0f) < 4.5f) strip(-0.08f, 0.08f, white);
        for (float side : {-1.0f, 1.0f}) {
          // On a road with a half width of 6 the edge line lies from 5.25 to 5.41 and the kerb
          // from 5.55 to 6, leaving a strip of road between them.
          const float inner = side * (p.halfWidth - 0.75f);
          strip(std::min(inner, inner + side * 0.16f), std::max(inner, inner + side * 0.16f), white);
          const float edge = side * p.halfWidth, kerb = side * (p.halfWidth - 0.45f);
          strip(std::min(edge, kerb), std::max(edge, kerb), static_cast<int>(along / 2) % 2 == 0 ? red : white);
        }
      }
      // Tested after a whole pair of sections, so a chunk ends on a section and may run somewhat
      // over the length.
      if (c.distance - chunkStart > kMarkingsLength) {
        flush();
        chunkStart = c.distance;
      }
    }
  }
  flush();
}

// The highest point of the ground's grid within a rectangle of x and z.
float HighestGround(const TerrainGrid& g, float x0, float z0, float x1, float z1) {
  // Rounds down to a grid point and clamps to the grid, so a rectangle over the rim reads the
  // rim's heights.
  auto column = [&](float x) { return std::clamp(static_cast<int>(std::floor((x - g.x0) / g.spacing)), 0, g.columns - 1); };
  auto row = [&](float z) { return std::clamp(static_cast<int>(std::floor((z - g.z0) / g.spacing)), 0, g.rows - 1); };
  float top = -1e9f;
  // One row past the cell that holds z1, as the columns do for x1: ground inside a cell is no
  // higher than its highest corner, so all corners of each touched cell must be read. With a
  // spacing of 2 from 0, an x from 3 to 7 reads columns 1 to 4.
  for (int j = row(z0); j <= std::min(row(z1) + 1, g.rows - 1); ++j) {
    for (int i = column(x0); i <= std::min(column(x1) + 1, g.columns - 1); ++i) top = std::max(top, g.At(i, j));
  }
  return top;
}

void Build(GameObject& root, const LevelData& d) {
  auto* mission = root.AddComponent<MissionController>();
  mission->missionValue = d.timeLimit;
  // The file's own waypoints hold for a level without a road; a road replaces them further down.
  mission->waypoints = d.autopilot;
  mission->levelStartPoint = Place("StartPoint", &root, d.startPosition);
  mission->rampLookAtObject = Place("RampLookAt", &root, d.startLookAt);

  GameObject* track = GameObject::Create("Track", &root);
  for (const LevelPiece& p : d.track) {
    GameObject* piece = Place(p.box.name.empty() ? "Piece" : p.box.name.c_str(), track, p.box.position, p.box.rotation);
    if (p.kind == LevelPiece::Kind::Box) {
      Box(piece, p.box.size, false);
      Draw(piece, "road");
    } else {
      Ramp(piece, p.box.size);
      Draw(piece, "ramp");
    }
  }
  std::vector<GroundStrip> strips = TrackBuilder::StripsOf(d.track);
  // Copies, because the road adds its own water and fail volumes to those of the level.
  std::vector<LevelBox> water = d.water, failVolumes = d.failVolumes;
  // Starts at 0 and is lowered from there, so a level built wholly above 0 still counts 0 as its
  // floor.
  float lowest = 0;
  if (d.road) {
    const Track laid = TrackBuilder::Lay(*d.road);
    // From here on the two lists run in parallel, one least speed for each waypoint, so they must
    // be filled together from an empty start.
    mission->waypoints.clear();
    for (const DrivingPoint& p : TrackBuilder::DrivingLine(laid)) {
      mission->waypoints.push_back(p.at);
      mission->waypointSpeeds.push_back(p.leastSpeed);
    }
    for (const CourseMesh& m : laid.meshes) {
      GameObject* piece = GameObject::Create(m.name.c_str(), track);
      auto* c = piece->AddComponent<MeshCollider>();
      // The road bends and dips, and a convex hull would fill the inside of every bend with solid
      // matter.
      c->convex = false;
      c->vertices = m.vertices;
      c->triangles = m.triangles;
      // The mesh's name chooses its look, so the names given in TrackBuilder must match these.
      Draw(piece, m.name == "Ramp" ? "ramp" : m.name == "Barrier" ? "#c9ccd2" : "road");
      piece->GetComponent<Renderer>()->selfShadows = false;
      for (const Vector3& v : m.vertices) lowest = std::min(lowest, v.y);
    }
    RoadMarkings(*track, laid.stretches);
    strips.insert(strips.end(), laid.strips.begin(), laid.strips.end());
    water.insert(water.end(), laid.water.begin(), laid.water.end());
    failVolumes.insert(failVolumes.end(), laid.failVolumes.begin(), laid.failVolumes.end());
  }
  // Needs the strips complete, those of the road included, so it cannot move above the block
  // before it.
  const TerrainGrid terrain = TerrainBuilder::Build(strips, d.water, d.terrain, static_cast<unsigned>(d.number));
  Ground(root, terrain, d.terrain);
  SceneryBuilder::Build(*GameObject::Create("Scenery", &root),
                        SceneryBuilder::Place(strips, water, terrain, d.theme, static_cast<unsigned>(d.number)));
  lowest = std::min(lowest, terrain.lowest);

  GameObject* saves = GameObject::Create("SavePoints", &root);
  for (const LevelBox& b : d.savePoints) {
    GameObject* save = Zone(b, "SavePoint", saves);
    save->setLayer(LevelLayers::kZones);
    save->AddComponent<SavePoints>();
    Draw(save, "savepoint");
    save->AddComponent<SavePointEffect>();
    // The mission keeps the save points in the order of the level file.
    mission->savePoints.emplace_back(save);
  }

  GameObject* stars = GameObject::Create("Stars", &root);
  for (const Vector3& at : d.stars) {
    GameObject* star = Place("star", stars, at);
    auto* c = star->AddComponent<SphereCollider>();
    c->radius = 1.5f;
    c->isTrigger = true;
    Draw(star, "star");
  }

  if (d.glassTarget) {
    const LevelGlassTarget& g = *d.glassTarget;
    GameObject* holder = Zone(g.holder, "holder", &root);
    holder->setName("holder");
    // The pane stands beside the road, level with the holder.
    const Vector3 paneAt = g.holder.position + Vector3(g.holder.size.x / 2 + 3, 0, 0);
    GameObject* pane = Place("GlassTarget", &root, paneAt);
    mission->targetBreak = pane;
    // Each metre of pane is four shards, which fall apart when it breaks.
    constexpr int kShards = 2;
    const float w = 1.0f / kShards, h = 1.0f / kShards;
    // The default 3 by 3 pane becomes 6 by 6, that is 36 shards, numbered row by row from the
    // bottom.
    const int across = g.columns * kShards, up = g.rows * kShards;
    for (int r = 0; r < up; ++r) {
      for (int c = 0; c < across; ++c) {
        GameObject* piece = GameObject::Create(("Glass" + std::to_string(r * across + c)).c_str(), pane);
        // Centred across and built upwards: with 6 across, the shards' centres run from -1.25 to
        // 1.25, and the lowest row's at -0.25 puts the pane's foot half a metre below the holder's
        // centre.
        piece->transform().setLocalPosition({(c - (across - 1) / 2.0f) * w, (r + 0.5f) * h - 0.5f, 0});
        auto* body = piece->AddComponent<Rigidbody>();
        // Holds the shard in place against gravity as long as the pane is whole.
        body->setIsKinematic(true);
        body->setMass(2);
        // Slightly smaller than its cell, leaving 2 centimetres between neighbours, so that the
        // shards do not start in contact and push each other apart.
        Box(piece, {w * 0.96f, h * 0.96f, 0.06f}, false);
        Draw(piece, "glass");
      }
    }
    GameObject* frame = Place("PaneFrame", &root, paneAt);
    props::Dress(*frame, props::GlassFrame(g.columns, g.rows));
    // Where the shards land, a slab level with the highest ground under it: a shard as thin as
    // glass meeting the ground's bare triangles is pushed out sideways through them and falls on.
    const float reach = static_cast<float>(g.columns) / 2 + 3;
    const float top = HighestGround(terrain, paneAt.x - reach, paneAt.z - 4, paneAt.x + reach, paneAt.z + 4);
    // The slab is 1 thick, so a centre half a metre down puts its upper face exactly at the top
    // found above.
    GameObject* floor = Place("GlassFloor", &root, {paneAt.x, top - 0.5f, paneAt.z});
    Box(floor, {2 * reach, 1, 8}, false);
    floor->AddComponent<Renderer>()->setEnabled(false);
  }

  if (d.launch) {
    GameObject* ramp = GameObject::Create("LaunchRamp", &root);
    GameObject* pad = Zone(d.launch->object, "launchPad", ramp);
    ramp->AddComponent<LevelWiseRamp>()->startObject = pad;
    GameObject* stop = Zone(d.launch->stop, "stopZone", ramp);
    stop->setLayer(LevelLayers::kZones);
    stop->AddComponent<carStoppingTriggers_kx>();
  }

  if (d.shareTarget) {
    // The marker's drawn box is its scaled unit box; its buttons float above it,
    // beside it in the tree so that turning them to the camera keeps them square.
    const LevelBox& b = *d.shareTarget;
    GameObject* marker = Place("Target_Point_ForShare", &root, b.position, b.rotation);
    marker->transform().setLocalScale(b.size);
    Draw(marker, "share_target");
    auto* target = marker->AddComponent<Target_Point_ForShare>();
    // The listeners below outlive this function and may outlive the marker, so they hold a Ref
    // they can test rather than a bare pointer.
    Ref<Target_Point_ForShare> targetRef = target;
    // Boards sized to their words, so that they read from the road tens of metres off.
    GameObject* buttons = Place("ShareTargetButtons", &root, b.position + Vector3(0, b.size.y / 2 + 1.8f, 0));
    target->ButtonsContainer = buttons;
    struct Board {
      const char* name;
      const char* label;
      float x, width;
      void (Target_Point_ForShare::*click)();
    };
    // The widths leave a gap between the boards: the first covers -4.5 to 0.5, the second 1.4 to
    // 4.4.
    const Board boards[] = {{"WatchVideo", "Watch Video", -2.0f, 5.0f, &Target_Point_ForShare::ClickedWatchVideo},
                            {"Share", "Share", 2.9f, 3.0f, &Target_Point_ForShare::ClickedShare}};
    for (const Board& board : boards) {
      GameObject* button = GameObject::Create(board.name, buttons);
      button->transform().setLocalPosition({board.x, 0, 0});
      button->transform().setLocalScale({board.width, 1.5f, 0.2f});
      Draw(button, "share_button");
      button->AddComponent<Text>()->text = board.label;
      button->AddComponent<Button>();  // what the window's pointer finds out in the world
      // A press on the board acts at once, and the board swells and springs back under it.
      auto* press = button->AddComponent<OnMouseButtonClick_kx>();
      // The width is copied into the listener, as the array of boards is gone once Build returns.
      // Scaling the punch by it makes both boards swell by 15 percent across: 0.75 for a width of
      // 5.
      press->m_OnMouseClicked.AddListener([board = Ref<GameObject>(button), width = board.width] {
        if (board) (void)Tween::PunchScale(board.get()).x(0.15f * width).y(0.3f).time(0.3f).Start();
      });
      press->m_OnMouseClicked.AddListener([targetRef, fn = board.click] {
        if (targetRef) (targetRef.get()->*fn)();
      });
    }
  }

  GameObject* hazards = GameObject::Create("Hazards", &root);
  // The index becomes part of the hazard's name, which keeps two of the same kind apart.
  for (size_t i = 0; i < d.hazards.size(); ++i) Hazard(d.hazards[i], hazards, static_cast<int>(i));

  GameObject* people = GameObject::Create("Bystanders", &root);
  for (size_t i = 0; i < d.bystanders.size(); ++i) Bystander(d.bystanders[i], people, static_cast<int>(i));
  auto* places = GameObject::Create("Placements", &root)->AddComponent<PlayerPostion>();
  places->array = PathNodes(d.placements, places->gameObject());

  // Walks the merged list, so the pools the road laid behave and look like those of the level
  // file. Water is marked Fail, while the volumes further down are marked Fall.
  for (const LevelBox& b : water) {
    GameObject* pool = Zone(b, "water", &root);
    pool->setName("water");
    pool->AddComponent<LevelZone>()->kind = LevelZone::Kind::Fail;
    Draw(pool, "water");
  }
  for (const LevelBox& b : d.groundZones) Zone(b, "Ground", &root)->AddComponent<GroundPlaneDetection>();
  GameObject* finish = Zone(d.finish, "finish", &root);
  finish->AddComponent<LevelZone>()->kind = LevelZone::Kind::Finish;
  Draw(finish, "finish");
  // The gate over the finish line, standing on the zone's floor.
  GameObject* gate = Place("FinishGate", &root,
                           d.finish.position + Quaternion::Euler(d.finish.rotation) * Vector3(0, -d.finish.size.y / 2, 0),
                           d.finish.rotation);
  props::Dress(*gate, props::FinishGate(d.finish.size));
  for (const LevelBox& b : failVolumes) {
    Zone(b, "FailVolume", &root)->AddComponent<LevelZone>()->kind = LevelZone::Kind::Fall;
    lowest = std::min(lowest, b.position.y - b.size.y / 2);
  }
  // Takes off the full height, not half: that is more than enough for a level box, whose underside
  // is half a height down, and for a ramp, whose position is already its base.
  for (const LevelPiece& p : d.track) lowest = std::min(lowest, p.box.position.y - p.box.size.y);
  // Well below the last fail volume, where nothing of the level is left to land on.
  mission->belowWorld = lowest - 20;
}

}  // namespace

// The function keeps its own copy of the level, so the prefab can be built after the caller's data
// is gone.
Prefab MakeLevelTemplate(const LevelData& level) {
  return Prefab("Level" + std::to_string(level.number), [level](GameObject& root) { Build(root, level); });
}

}  // namespace pc
