/*
 * Builds the object tree of a ramp level from its LevelData. MakeLevelTemplate wraps Build in a
 * Prefab together with its own copy of the data. Build adds the MissionController first, because
 * later sections fill in its save points, its breakable target and the height below which the
 * world ends. Small helpers then place objects, give them colliders and attach the behaviours that
 * run them. Positions in the data are world positions, while parts of a compound object are set
 * relative to their parent.
 */
#include "scenes/LevelTemplate.h"

#include <algorithm>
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
#include "platform/engine/ParticleSystem.h"
#include "platform/engine/Rendering.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/ui/Widgets.h"

namespace pc {

namespace {

// The position is set after parenting and as a world position, so data values can be passed as
// they are under any parent.
GameObject* Place(const char* name, GameObject* parent, Vector3 position, Vector3 rotation = {}) {
  GameObject* go = GameObject::Create(name, parent);
  go->transform().setPosition(position);
  go->transform().setRotation(Quaternion::Euler(rotation));
  return go;
}

void Draw(GameObject* go, const char* material) { go->AddComponent<Renderer>()->material = material; }

BoxCollider* Box(GameObject* go, Vector3 size, bool trigger) {
  auto* c = go->AddComponent<BoxCollider>();
  c->size = size;
  c->isTrigger = trigger;
  return c;
}

// A trigger volume: it reports what enters and blocks nothing. A name in the data wins over the
// fallback; callers that need a fixed name set it again afterwards.
GameObject* Zone(const LevelBox& b, const char* fallback, GameObject* parent) {
  GameObject* go = Place(b.name.empty() ? fallback : b.name.c_str(), parent, b.position, b.rotation);
  Box(go, b.size, true);
  return go;
}

// A wedge rising towards local +z: base on y = 0, top edge at the far end.
void Ramp(GameObject* go, Vector3 size) {
  auto* c = go->AddComponent<MeshCollider>();
  // Width and length are halved, the height is not: size (4, 2, 10) spans x -2 to 2, y 0 to 2 and
  // z -5 to 5. The position of a ramp is therefore the middle of its base.
  const float w = size.x / 2, h = size.y, l = size.z / 2;
  c->vertices = {{-w, 0, -l}, {w, 0, -l}, {-w, 0, l}, {w, 0, l}, {-w, h, l}, {w, h, l}};
  // The six points carry no triangles; the convex hull around them is the wedge.
  c->convex = true;
}

// For things moved by their own script: the body takes no push from forces or gravity, yet its
// solid box still hits the car.
void Kinematic(GameObject* go, Vector3 size) {
  go->AddComponent<Rigidbody>()->setIsKinematic(true);
  Box(go, size, false);
}

// Keeps the order of the points, which is the order of the route.
std::vector<Ref<GameObject>> PathNodes(const std::vector<Vector3>& points, GameObject* parent) {
  std::vector<Ref<GameObject>> nodes;
  for (size_t i = 0; i < points.size(); ++i) {
    nodes.emplace_back(Place(("P" + std::to_string(i)).c_str(), parent, points[i]));
  }
  return nodes;
}

// The pivot stays at the position from the data and the moving part is a child of it. The index is
// the place in the whole hazard list, so a ufo listed second is "ufo1" even if it is the only one.
void Hazard(const LevelHazard& h, GameObject* parent, int index) {
  const std::string name = std::string(ToString(h.kind)) + std::to_string(index);
  GameObject* pivot = Place(name.c_str(), parent, h.position);
  switch (h.kind) {
    case LevelHazard::Kind::Hang:
    case LevelHazard::Kind::Vertical:
    case LevelHazard::Kind::RotateObject:
    case LevelHazard::Kind::SpringPlatform: {
      // Created without a position of its own, so it starts at the pivot.
      GameObject* mover = GameObject::Create("Obstacle", pivot);
      auto* o = mover->AddComponent<ObstacleController>();
      o->_obstacleType = h.kind == LevelHazard::Kind::Hang           ? obstacleType::hang
                         : h.kind == LevelHazard::Kind::Vertical     ? obstacleType::vertical
                         : h.kind == LevelHazard::Kind::RotateObject ? obstacleType::rotateObject
                                                                     : obstacleType::SpringPlatform;
      o->rotateSpeed = h.rotateSpeed;
      Kinematic(mover, h.size);
      Draw(mover, "hazard");
      break;
    }
    case LevelHazard::Kind::Ufo: {
      // The targets hang beside the saucer, not under it; as its children they would move along
      // with it.
      GameObject* targets = GameObject::Create("Targets", pivot);
      auto nodes = PathNodes(h.path, targets);
      GameObject* saucer = GameObject::Create("Saucer", pivot);
      saucer->AddComponent<Ufo>()->ufoTargetObj = nodes;
      Kinematic(saucer, h.size);
      Draw(saucer, "ufo");
      break;
    }
    case LevelHazard::Kind::Helicopter: {
      // Path nodes are siblings of the helicopter for the same reason as the ufo's targets.
      auto nodes = PathNodes(h.path, GameObject::Create("Path", pivot));
      GameObject* heli = GameObject::Create("Helicopter", pivot);
      heli->AddComponent<Helicopter_movement>()->movePath = nodes;
      Kinematic(heli, h.size);
      Draw(heli, "helicopter");
      // Place wants a world position, hence h.position again. With a height of 2 the rotor sits 1
      // above the centre, and as a child it flies along.
      GameObject* rotor = Place("Rotor", heli, h.position + Vector3(0, h.size.y / 2, 0));
      // A fixed spin; the duration in the data is used by the propeller kind only.
      rotor->AddComponent<Propeller_Plane>()->duration = 20;
      break;
    }
    case LevelHazard::Kind::Jet: {
      auto nodes = PathNodes(h.path, GameObject::Create("Path", pivot));
      GameObject* jet = GameObject::Create("Jet", pivot);
      Kinematic(jet, h.size);
      Draw(jet, "jet");
      // Sits on the pivot, which stays put, and is handed the jet to move along with the nodes and
      // the speed.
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
      Draw(blades, "propeller");
      break;
    }
  }
}

// The position is where the feet stand. The capsule is 1.8 high with its centre at 0.9, so it
// covers 0 to 1.8 above that point.
void Bystander(Vector3 at, GameObject* parent, int index) {
  GameObject* man = Place(("Bystander" + std::to_string(index)).c_str(), parent, at);
  man->AddComponent<Animator>();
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
  // Heights are centres above the feet: the legs cover 0 to 0.9, the torso 0.9 to 1.5, and the
  // head is centred at 1.65.
  for (const Part& p : {Part{"Legs", {0, 0.45f, 0}, {0.4f, 0.9f, 0.3f}}, Part{"Torso", {0, 1.2f, 0}, {0.5f, 0.6f, 0.3f}},
                        Part{"Head", {0, 1.65f, 0}, {0.25f, 0.25f, 0.25f}}}) {
    GameObject* part = GameObject::Create(p.name, man);
    part->transform().setLocalPosition(p.at);
    // Each part has a body of its own, so the parts can move separately; together they weigh 60.
    auto* body = part->AddComponent<Rigidbody>();
    body->setMass(20);
    Box(part, p.size, false);
    Draw(part, "bystander");
  }
  // Added after the loop, when all three parts are already under the man.
  man->AddComponent<RagDollAndCharacter_kx>();
}

// The root must not carry a MissionController yet. The order of the data lists is kept throughout,
// for save points and waypoints as well as for names with an index.
void Build(GameObject& root, const LevelData& d) {
  auto* mission = root.AddComponent<MissionController>();
  mission->missionValue = d.timeLimit;
  mission->waypoints = d.autopilot;
  mission->levelStartPoint = Place("StartPoint", &root, d.startPosition);
  mission->rampLookAtObject = Place("RampLookAt", &root, d.startLookAt);

  GameObject* track = GameObject::Create("Track", &root);
  for (const LevelPiece& p : d.track) {
    GameObject* piece = Place(p.box.name.empty() ? "Piece" : p.box.name.c_str(), track, p.box.position, p.box.rotation);
    if (p.kind == LevelPiece::Kind::Box) {
      // A box is centred on its position, whereas a ramp stands on it, so the same y puts the two
      // at different heights.
      Box(piece, p.box.size, false);
      Draw(piece, "road");
    } else {
      Ramp(piece, p.box.size);
      Draw(piece, "ramp");
    }
  }

  GameObject* saves = GameObject::Create("SavePoints", &root);
  for (const LevelBox& b : d.savePoints) {
    GameObject* save = Zone(b, "SavePoint", saves);
    // Together with the stop zone, on the layer that the replay cars do not meet.
    save->setLayer(LevelLayers::kZones);
    save->AddComponent<SavePoints>();
    Draw(save, "savepoint");
    save->AddComponent<SavePointEffect>();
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
    // Overrides a name from the data, so the zone is called "holder" in every level.
    holder->setName("holder");
    // The pane stands beside the road, level with the holder.
    const Vector3 paneAt = g.holder.position + Vector3(g.holder.size.x / 2 + 3, 0, 0);
    // A holder at x 10 that is 8 wide puts the pane at x 10 + 4 + 3 = 17.
    GameObject* pane = Place("GlassTarget", &root, paneAt);
    mission->targetBreak = pane;
    const float w = 1.0f, h = 1.0f;
    for (int r = 0; r < g.rows; ++r) {
      for (int c = 0; c < g.columns; ++c) {
        // Numbered row by row from the bottom: with 3 columns, row 1 and column 2 give "Glass5".
        GameObject* piece = GameObject::Create(("Glass" + std::to_string(r * g.columns + c)).c_str(), pane);
        // Columns are centred on the pane and rows rise from its base. Three columns land at x -1,
        // 0 and 1, four at -1.5, -0.5, 0.5 and 1.5.
        piece->transform().setLocalPosition({(c - (g.columns - 1) / 2.0f) * w, r * h, 0});
        // Kinematic, so gravity does not pull the pane apart while it stands.
        piece->AddComponent<Rigidbody>()->setIsKinematic(true);
        // Slightly smaller than the 1 by 1 cell, which leaves a gap of 0.05 so that neighbours do
        // not touch.
        Box(piece, {w * 0.95f, h * 0.95f, 0.1f}, false);
        Draw(piece, "glass");
      }
    }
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
    // The click handlers keep this Ref instead of the raw pointer, so they can tell when the
    // target is gone.
    Ref<Target_Point_ForShare> targetRef = target;
    // For a marker 3 high the buttons float 1.5 + 1.5 = 3 above its centre.
    GameObject* buttons = Place("ShareTargetButtons", &root, b.position + Vector3(0, b.size.y / 2 + 1.5f, 0));
    target->ButtonsContainer = buttons;
    const std::pair<const char*, void (Target_Point_ForShare::*)()> clicks[] = {
        {"WatchVideo", &Target_Point_ForShare::ClickedWatchVideo}, {"Share", &Target_Point_ForShare::ClickedShare}};
    for (size_t i = 0; i < 2; ++i) {
      GameObject* button = GameObject::Create(clicks[i].first, buttons);
      button->transform().setLocalPosition({i == 0 ? -1.2f : 1.2f, 0, 0});
      Draw(button, "share_button");
      // Both captures are copies: the clicks array is local to this block and no longer exists
      // when a button is pressed.
      button->AddComponent<Button>()->onClick.AddListener([targetRef, fn = clicks[i].second] {
        if (targetRef) (targetRef.get()->*fn)();
      });
    }
  }

  GameObject* hazards = GameObject::Create("Hazards", &root);
  for (size_t i = 0; i < d.hazards.size(); ++i) Hazard(d.hazards[i], hazards, static_cast<int>(i));

  GameObject* people = GameObject::Create("Bystanders", &root);
  for (size_t i = 0; i < d.bystanders.size(); ++i) Bystander(d.bystanders[i], people, static_cast<int>(i));
  // Created even when the level has no placements; the array is then empty.
  auto* places = GameObject::Create("Placements", &root)->AddComponent<PlayerPostion>();
  places->array = PathNodes(d.placements, places->gameObject());

  for (const LevelBox& b : d.water) {
    GameObject* water = Zone(b, "water", &root);
    // Fixed like the holder's name, whatever the data calls the box.
    water->setName("water");
    water->AddComponent<LevelZone>()->kind = LevelZone::Kind::Fail;
    Draw(water, "water");
  }
  for (const LevelBox& b : d.groundZones) Zone(b, "Ground", &root)->AddComponent<GroundPlaneDetection>();
  GameObject* finish = Zone(d.finish, "finish", &root);
  finish->AddComponent<LevelZone>()->kind = LevelZone::Kind::Finish;
  Draw(finish, "finish");
  // Starting at 0 means that a level lying wholly above y 0 still ends at -20.
  float lowest = 0;
  for (const LevelBox& b : d.failVolumes) {
    Zone(b, "FailVolume", &root)->AddComponent<LevelZone>()->kind = LevelZone::Kind::Fail;
    // The underside of the box: at y -10 and 4 high it is -12, and with nothing lower belowWorld
    // becomes -32.
    lowest = std::min(lowest, b.position.y - b.size.y / 2);
  }
  // Takes off the full height, where a level box reaches down only half of it, so the limit errs
  // on the low side.
  for (const LevelPiece& p : d.track) lowest = std::min(lowest, p.box.position.y - p.box.size.y);
  // Well below the last fail volume, where nothing of the level is left to land on.
  mission->belowWorld = lowest - 20;
}

}  // namespace

// The lambda captures the level by value, so the caller's LevelData may go away before the
// template is built.
Prefab MakeLevelTemplate(const LevelData& level) {
  return Prefab("Level" + std::to_string(level.number), [level](GameObject& root) { Build(root, level); });
}

}  // namespace pc
