#pragma once
// The physics world: one Bullet world per engine, stepped in the engine's
// fixed step (after FixedUpdate), single-threaded, bodies and colliders added
// in the order they were enabled so that a run repeats exactly.
//
// Each fixed step: pending colliders and bodies are built; kinematic bodies
// and triggers carried by bodies take their objects' poses; drag is applied;
// Bullet steps; dynamic bodies write their poses to their transforms; then
// trigger enter/exit (once per collider pair per overlap, by shape, with
// fast bodies swept so that they cannot skip a thin zone) and collision enter
// are delivered to the behaviours of both objects (and of the object of an
// attached body), skipping any object deactivated or destroyed earlier in the
// same step. A pair is considered only when one side has a Rigidbody and the
// layer collision matrix lets its two layers meet, and never between a
// kinematic body and solid still scenery (neither moves the other, and a
// collision is reported only where a body moves by the physics).

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/engine/Engine.h"
#include "platform/engine/Math.h"
#include "platform/engine/Object.h"

class btDiscreteDynamicsWorld;
class btCollisionObject;

namespace pc {

class Collider;
class Rigidbody;

// Something that acts on bodies inside the step (the vehicle controllers):
// BeforeStep runs after the world has built what was enabled and before
// Bullet steps; AfterStep once the bodies' transforms are written, before any
// callback.
class PhysicsStepListener {
 public:
  virtual ~PhysicsStepListener() = default;
  virtual void BeforeStep(float dt) = 0;
  virtual void AfterStep(float /*dt*/) {}
};

struct RaycastHit {
  Vector3 point;
  Vector3 normal;
  float distance = 0;
  Collider* collider = nullptr;
};

class PhysicsWorld final : public EngineSystem {
 public:
  PhysicsWorld();
  ~PhysicsWorld() override;

  // The world of the running engine, made on first use.
  static PhysicsWorld& Get();

  void FixedStep(float dt) override;
  // Builds what the frame enabled, so the frame that made an object also makes its shapes.
  void FrameEnd() override { Flush(); }
  void SceneUnloading() override;

  // Builds what was enabled since the last step (done by FixedStep too).
  void Flush();
  // Only Bullet's own step, for measuring our layer against it.
  void StepBulletOnly(float dt);

  bool Raycast(Vector3 origin, Vector3 direction, float maxDistance, RaycastHit& hit,
               bool hitTriggers = false);

  // Layers 0..31. Both orders are set.
  void IgnoreLayerCollision(int a, int b, bool ignore = true);
  bool GetIgnoreLayerCollision(int a, int b) const;
  bool LayersCollide(int a, int b) const;

  Vector3 gravity() const { return m_gravity; }
  void setGravity(Vector3 g);

  btDiscreteDynamicsWorld& bullet();
  // Pairs overlapping or touching after the last step.
  size_t pairCount() const { return m_pairs.size(); }
  size_t bodyCount() const { return m_bodies.size(); }

  // In the order added.
  void AddListener(PhysicsStepListener* l);
  void RemoveListener(PhysicsStepListener* l);

  // Called by the components.
  void Add(Collider* c);
  void Remove(Collider* c);
  void Add(Rigidbody* b);
  void Remove(Rigidbody* b);
  void MarkDirty(Rigidbody* b);
  // A body or collider joined, left, or changed what the step does with it.
  void StepListsChanged() { m_stepListsStale = true; }

  struct Impl;

 private:
  struct Pair {
    uint64_t a, b;  // instance ids, a < b
    Collider* ca;
    Collider* cb;
    bool trigger;
    bool operator<(const Pair& o) const { return a < o.a || (a == o.a && b < o.b); }
  };
  // A trigger's bounds as the broadphase holds them, so a fast body's sweep looks only at the triggers:
  // walking the broadphase's trees for them cost more than the step's own collisions.
  struct TriggerBounds {
    Vector3 min, max;
    Collider* collider;
  };
  bool Meet(const btCollisionObject* a, const btCollisionObject* b) const;
  void Rebuild(Rigidbody* b);
  void BuildStatic(Collider* c);
  void Unbuild(Collider* c);
  void CollectPairs();
  void Sweep(Rigidbody* b);
  void Deliver();
  void DropPairsOf(const Collider* c);
  void RefreshStepLists();
  void ReadTriggerBounds(TriggerBounds& t) const;
  void SortTriggers();

  std::unique_ptr<Impl> m_impl;
  Vector3 m_gravity{0, -9.81f, 0};
  uint32_t m_layerMask[32];
  std::vector<Collider*> m_colliders;  // enabled, in enable order
  std::vector<Rigidbody*> m_bodies;
  // What each step walks, drawn from the two lists above when they change, so a
  // step does not visit the level's many still bodies and colliders to skip them.
  std::vector<Rigidbody*> m_inBullet;   // bodies in Bullet's world
  std::vector<Rigidbody*> m_moving;     // dynamic bodies
  std::vector<Collider*> m_carried;     // triggers carried by a body
  std::vector<TriggerBounds> m_triggers;  // every trigger in Bullet's world, for the sweeps
  size_t m_looseTriggers = 0;             // those first, looked at by every sweep; the rest sorted on the axis
  int m_sweepAxis = 0;
  float m_longestSorted = 0;
  bool m_stepListsStale = true;
  std::vector<PhysicsStepListener*> m_listeners;
  std::vector<Rigidbody*> m_dirtyBodies;
  std::vector<Collider*> m_pendingColliders;
  // The lists a flush works through; they trade places with the two above,
  // so all four keep room for every collider and body there is.
  std::vector<Rigidbody*> m_flushBodies;
  std::vector<Collider*> m_flushColliders;
  std::vector<Pair> m_pairs;  // sorted
  std::vector<Pair> m_current;
  std::vector<Pair> m_enter;
  std::vector<Pair> m_exit;
  bool m_delivering = false;
};

// The game-facing names.
struct Physics {
  static Vector3 gravity();
  static void setGravity(Vector3 g);
  static void IgnoreLayerCollision(int a, int b, bool ignore = true);
  static bool GetIgnoreLayerCollision(int a, int b);
  static bool Raycast(Vector3 origin, Vector3 direction, RaycastHit& hit, float maxDistance = 1e6f);
};

}  // namespace pc
