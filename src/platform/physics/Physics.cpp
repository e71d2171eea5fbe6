#include "platform/physics/Physics.h"

#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>

#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/physics/BulletMath.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"

namespace pc {
namespace {

// What a Bullet object stands for: user index 1 a collider of its own
// (static or trigger), 2 a body (compound of its colliders).
constexpr int kColliderObject = 1;
constexpr int kBodyObject = 2;

// The user pointer is stored as void*, so the cast is valid only because BuildStatic stores
// exactly a Collider*. The index check gives null for a body, which lets callers try both kinds
// and keep the one that is set.
Collider* AsCollider(const btCollisionObject* o) {
  return o->getUserIndex() == kColliderObject ? static_cast<Collider*>(o->getUserPointer()) : nullptr;
}
Rigidbody* AsBody(const btCollisionObject* o) {
  return o->getUserIndex() == kBodyObject ? static_cast<Rigidbody*>(o->getUserPointer()) : nullptr;
}

// Whether a collider can still hear callbacks in this step.
bool Alive(const Collider* c) {
  // A destroy request counts at once, even if the object is still there, and the loop extends that
  // to a request on any ancestor.
  if (!c || c->destroyRequested() || !c->enabled()) return false;
  for (const Transform* t = &c->gameObject()->transform(); t; t = t->parent()) {
    if (t->gameObject()->destroyRequested()) return false;
  }
  return c->gameObject()->activeInHierarchy();
}

template <class F>
void ToBehaviours(GameObject* go, F&& fn) {
  Engine& engine = Engine::current();
  // Index loop: a callback may add components.
  for (size_t i = 0; i < go->components().size(); ++i) {
    // The size is read again each round, so a component added by a callback is reached in the same
    // pass. Components that are not Behaviours fail the cast and are skipped.
    if (auto* b = dynamic_cast<Behaviour*>(go->components()[i].get())) engine.Guard("physics callback", [&] { fn(*b); });
  }
}

// The objects that hear about a collider: its own and its body's.
template <class F>
void ToListeners(Collider* c, F&& fn) {
  GameObject* own = c->gameObject();
  ToBehaviours(own, fn);
  Rigidbody* body = c->attachedRigidbody();
  // The body's object is left out when it is also the collider's own, which would otherwise hear
  // the event twice. Alive is asked again because a callback just made may have disabled the
  // collider.
  if (body && body->gameObject() != own && Alive(c)) ToBehaviours(body->gameObject(), fn);
}

}  // namespace

// The Bullet side of the world. Members are built in the order declared and destroyed in reverse,
// so config, dispatcher, broadphase and solver must stay above world, which keeps pointers to
// them.
struct PhysicsWorld::Impl {
  // Pairs meet only when one side has a body and the layers collide.
  struct Filter final : btOverlapFilterCallback {
    PhysicsWorld* world = nullptr;
    bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
      return world->Meet(static_cast<const btCollisionObject*>(p0->m_clientObject),
                         static_cast<const btCollisionObject*>(p1->m_clientObject));
    }
  };
  // Bullet asks needsCollision for a cached pair before it computes contacts, so the rule of the
  // broadphase filter is applied here as well. needsResponse is not overridden: objects flagged
  // CF_NO_CONTACT_RESPONSE still get contacts, which CollectPairs needs, but are not pushed.
  struct Dispatcher final : btCollisionDispatcher {
    PhysicsWorld* world = nullptr;
    using btCollisionDispatcher::btCollisionDispatcher;
    bool needsCollision(const btCollisionObject* a, const btCollisionObject* b) override {
      return world->Meet(a, b);
    }
  };

  btDefaultCollisionConfiguration config;
  Dispatcher dispatcher{&config};
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
  Filter filter;
  btSphereShape sweepSphere{0.5f};
};

PhysicsWorld::PhysicsWorld() : m_impl(std::make_unique<Impl>()) {
  for (uint32_t& m : m_layerMask) m = 0xffffffffu;
  m_impl->filter.world = this;
  m_impl->dispatcher.world = this;
  m_impl->world.getPairCache()->setOverlapFilterCallback(&m_impl->filter);
  m_impl->world.setGravity(ToBt(m_gravity));
  // One island solve in a fixed order: the same inputs give the same run.
  m_impl->world.getSolverInfo().m_solverMode &= ~SOLVER_RANDMIZE_ORDER;
  // Bullet refreshes only active objects' bounds; the still ones are set when built or moved (BuildStatic and
  // the carried triggers' poses), so the broadphase can keep them in its tree of fixed proxies.
  m_impl->world.setForceUpdateAllAabbs(false);
  m_colliders.reserve(256);
  m_inBullet.reserve(128);
  m_moving.reserve(64);
  m_carried.reserve(64);
  m_triggers.reserve(256);
  m_pairs.reserve(64);
  m_current.reserve(64);
  m_enter.reserve(16);
  m_exit.reserve(16);
}

PhysicsWorld::~PhysicsWorld() {
  // Components still registered (an engine torn down mid-frame) let go of the world.
  for (Collider* c : m_colliders) {
    // The components own these Bullet objects, so they are only taken out of the world here, not
    // deleted. This must happen before m_impl goes, since Bullet's world walks the objects it
    // still holds when it is destroyed.
    if (c->m_object) m_impl->world.removeCollisionObject(c->m_object.get());
    c->m_registered = false;
  }
  for (Rigidbody* b : m_bodies) {
    if (b->m_body) m_impl->world.removeRigidBody(b->m_body.get());
    b->m_registered = false;
  }
}

PhysicsWorld& PhysicsWorld::Get() { return Engine::current().System<PhysicsWorld>(); }

btDiscreteDynamicsWorld& PhysicsWorld::bullet() { return m_impl->world; }

void PhysicsWorld::setGravity(Vector3 g) {
  m_gravity = g;
  m_impl->world.setGravity(ToBt(g));
  // Bullet's own call reaches only bodies that are in its world; this loop also covers a body that
  // is built but not added to it.
  for (Rigidbody* b : m_bodies) {
    if (b->m_body && b->m_useGravity) b->m_body->setGravity(ToBt(g));
  }
}

void PhysicsWorld::IgnoreLayerCollision(int a, int b, bool ignore) {
  if (a < 0 || a > 31 || b < 0 || b > 31) {
    Log::Error("IgnoreLayerCollision: layers are 0 to 31, not " + std::to_string(a) + " and " + std::to_string(b));
    return;
  }
  if (ignore) {
    // Both rows are changed to keep the matrix symmetric, because LayersCollide reads only row a.
    // Ignoring layers 3 and 5 clears bit 5 of m_layerMask[3], leaving 0xffffffdf, and bit 3 of
    // m_layerMask[5].
    m_layerMask[a] &= ~(1u << b);
    m_layerMask[b] &= ~(1u << a);
  } else {
    m_layerMask[a] |= 1u << b;
    m_layerMask[b] |= 1u << a;
  }
}

bool PhysicsWorld::GetIgnoreLayerCollision(int a, int b) const { return !LayersCollide(a, b); }

bool PhysicsWorld::LayersCollide(int a, int b) const {
  // A layer outside the matrix collides with everything; the test also keeps the index and the
  // shift in range.
  if (a < 0 || a > 31 || b < 0 || b > 31) return true;
  return (m_layerMask[a] >> b) & 1u;
}

bool PhysicsWorld::Meet(const btCollisionObject* a, const btCollisionObject* b) const {
  Rigidbody* ba = AsBody(a);
  Rigidbody* bb = AsBody(b);
  Collider* ca = AsCollider(a);
  Collider* cb = AsCollider(b);
  // A kinematic body and solid still scenery push nothing on each other, and a collision is
  // reported only where a body moves by the physics: the ground under a level's hazards and
  // traffic would otherwise make a pair of each of them, worked out every step for nothing.
  auto still = [](const Collider* c) { return c && !c->m_body && !c->isTrigger; };
  if ((ba && ba->isKinematic() && still(cb)) || (bb && bb->isKinematic() && still(ca))) return false;
  if (ca && !ba) ba = ca->m_body;  // a trigger carried by a body
  if (cb && !bb) bb = cb->m_body;
  if (!ba && !bb) return false;    // static scenery never reports
  if (ba == bb) return false;      // a body's own parts
  int la = ca ? ca->gameObject()->layer() : ba->gameObject()->layer();
  int lb = cb ? cb->gameObject()->layer() : bb->gameObject()->layer();
  return LayersCollide(la, lb);
}

// ---- registration ------------------------------------------------------------

void PhysicsWorld::Add(Collider* c) {
  if (c->m_registered) return;
  m_stepListsStale = true;
  c->m_registered = true;
  m_colliders.push_back(c);
  if (m_pendingColliders.capacity() < m_colliders.capacity()) {
    m_pendingColliders.reserve(m_colliders.capacity());
    m_flushColliders.reserve(m_colliders.capacity());
    m_triggers.reserve(m_colliders.capacity());
  }
  m_pendingColliders.push_back(c);
}

void PhysicsWorld::Remove(Collider* c) {
  if (!c->m_registered) return;
  m_stepListsStale = true;
  c->m_registered = false;
  // std::erase keeps the order of the rest, and that order decides the order in which shapes are
  // built and added to Bullet.
  std::erase(m_colliders, c);
  std::erase(m_pendingColliders, c);
  // The pairs are forgotten without an exit event: a pair missing from m_pairs cannot show up in
  // the next step's difference.
  DropPairsOf(c);
  Unbuild(c);
}

void PhysicsWorld::Add(Rigidbody* b) {
  if (b->m_registered) return;
  m_stepListsStale = true;
  b->m_registered = true;
  m_bodies.push_back(b);
  if (m_dirtyBodies.capacity() < m_bodies.capacity()) {
    m_dirtyBodies.reserve(m_bodies.capacity());
    m_flushBodies.reserve(m_bodies.capacity());
  }
  // Room for a few contacts a body, made as bodies arrive: a pile of them settling (a broken
  // pane's shards) then finds its pairs, and enters them all in one step, without allocating.
  const size_t room = 8 * m_bodies.size();
  for (std::vector<Pair>* list : {&m_pairs, &m_current, &m_enter, &m_exit}) {
    if (list->capacity() < room) list->reserve(2 * room);
  }
  MarkDirty(b);
}

void PhysicsWorld::Remove(Rigidbody* b) {
  if (!b->m_registered) return;
  m_stepListsStale = true;
  // Cleared before the colliders are unbuilt below: Unbuild calls MarkDirty on this body, and
  // MarkDirty ignores one that is not registered.
  b->m_registered = false;
  std::erase(m_bodies, b);
  std::erase(m_dirtyBodies, b);
  if (b->m_body) {
    m_impl->world.removeRigidBody(b->m_body.get());
    // The Bullet body goes before the compound reset further down, because it points to that
    // shape.
    b->m_body.reset();
  }
  std::vector<Collider*> carried = std::move(b->m_shapes);
  b->m_shapes.clear();
  b->m_compound.reset();
  for (Collider* c : m_colliders) {
    if (c->m_body == b) {
      // Its colliders stay, as static ones (or free triggers) from the next step.
      DropPairsOf(c);
      Unbuild(c);
      // The collider may already be queued. A second entry does no harm, since Flush unbuilds a
      // collider before building it, and Remove erases every copy.
      m_pendingColliders.push_back(c);
    }
  }
  (void)carried;
}

void PhysicsWorld::AddListener(PhysicsStepListener* l) {
  if (std::find(m_listeners.begin(), m_listeners.end(), l) == m_listeners.end()) m_listeners.push_back(l);
}

void PhysicsWorld::RemoveListener(PhysicsStepListener* l) { std::erase(m_listeners, l); }

void PhysicsWorld::MarkDirty(Rigidbody* b) {
  // Unregistered bodies are ignored and a body is queued once, so however many of its colliders
  // change, one flush rebuilds it a single time.
  if (b->m_registered && std::find(m_dirtyBodies.begin(), m_dirtyBodies.end(), b) == m_dirtyBodies.end()) {
    m_dirtyBodies.push_back(b);
  }
}

// Undoes what Flush built for a collider and leaves its registration alone. It can be called on a
// collider that was never built.
void PhysicsWorld::Unbuild(Collider* c) {
  m_stepListsStale = true;
  if (c->m_object) {
    m_impl->world.removeCollisionObject(c->m_object.get());
    c->m_object.reset();
  }
  if (c->m_body) {
    Rigidbody* body = c->m_body;
    c->m_body = nullptr;
    // A solid collider is a child of the body's compound, so the body has to be rebuilt to lose
    // it. A trigger has its own m_object, already removed above.
    if (!c->isTrigger) MarkDirty(body);
  }
  c->m_shape.reset();
}

void PhysicsWorld::Flush() {
  // Raycast flushes on every call, so the usual case of nothing pending has to be cheap.
  if (m_pendingColliders.empty() && m_dirtyBodies.empty()) return;
  // After the swap, colliders queued while this loop runs land in the other list and wait for the
  // next flush, so the list being walked does not change.
  m_flushColliders.swap(m_pendingColliders);
  for (Collider* c : m_flushColliders) {
    // Remove erases from m_pendingColliders but not from this list, hence the check.
    if (!c->m_registered) continue;
    Unbuild(c);
    Rigidbody* body = c->attachedRigidbody();
    // A Rigidbody that is not registered counts as none, so the collider is built as a static one.
    if (body && !body->m_registered) body = nullptr;
    if (body && !c->isTrigger) {
      c->m_body = body;
      MarkDirty(body);
    } else {
      BuildStatic(c);
      // Set after building: a trigger under a body remembers it, so that RefreshStepLists puts it
      // among the carried ones and Meet knows whose it is. For a static collider this stores null.
      c->m_body = body;
    }
  }
  m_flushColliders.clear();
  // Swapped only after the collider loop, because that loop marks bodies dirty and they should be
  // rebuilt in this same flush.
  m_flushBodies.swap(m_dirtyBodies);
  for (Rigidbody* b : m_flushBodies) {
    if (b->m_registered) Rebuild(b);
  }
  m_flushBodies.clear();
}

void PhysicsWorld::BuildStatic(Collider* c) {
  m_stepListsStale = true;
  Transform& t = c->transform();
  c->m_shape = c->MakeShape(t.lossyScale());
  if (!c->m_shape) return;
  auto obj = std::make_unique<btCollisionObject>();
  obj->setCollisionShape(c->m_shape.get());
  Vector3 scale = t.lossyScale();
  Vector3 origin = t.position() + t.rotation() * Vector3::Scale(c->center + c->ShapeOrigin(), scale);
  obj->setWorldTransform(btTransform(ToBt(t.rotation()), ToBt(origin)));
  obj->setUserIndex(kColliderObject);
  obj->setUserPointer(c);
  int flags = btCollisionObject::CF_STATIC_OBJECT;
  if (c->isTrigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
  obj->setCollisionFlags(flags);
  m_impl->world.addCollisionObject(obj.get(), btBroadphaseProxy::StaticFilter, btBroadphaseProxy::AllFilter);
  // Bounds with the contact margin, as Bullet's own refresh makes them; asleep, it leaves them alone.
  m_impl->world.updateSingleAabb(obj.get());
  obj->setActivationState(ISLAND_SLEEPING);
  c->m_object = std::move(obj);
  c->m_poseSynced = false;
}

void PhysicsWorld::Rebuild(Rigidbody* b) {
  m_stepListsStale = true;
  if (b->m_body) {
    m_impl->world.removeRigidBody(b->m_body.get());
    b->m_body.reset();
  }
  b->m_compound = std::make_unique<btCompoundShape>(false, 4);
  b->m_shapes.clear();
  Transform& bt = b->transform();
  Quaternion inv = bt.rotation().inverse();
  Vector3 origin = bt.position();
  for (Collider* c : m_colliders) {
    if (c->m_body != b || c->isTrigger) continue;
    Transform& ct = c->transform();
    Vector3 scale = ct.lossyScale();
    c->m_shape = c->MakeShape(scale);
    if (!c->m_shape) continue;
    Vector3 world = ct.position() + ct.rotation() * Vector3::Scale(c->center + c->ShapeOrigin(), scale);
    c->m_offset = inv * (world - origin) - b->m_centerOfMass;
    c->m_offsetRotation = inv * ct.rotation();
    b->m_compound->addChildShape(btTransform(ToBt(c->m_offsetRotation), ToBt(c->m_offset)), c->m_shape.get());
    b->m_shapes.push_back(c);
  }
  bool solid = !b->m_shapes.empty();
  if (!solid) {
    // A body without colliders still falls and turns; it touches nothing.
    static btSphereShape point(0.05f);
    b->m_compound->addChildShape(btTransform::getIdentity(), &point);
  }
  btRigidBody::btRigidBodyConstructionInfo info(0, nullptr, b->m_compound.get());
  b->m_body = std::make_unique<btRigidBody>(info);
  btRigidBody& body = *b->m_body;
  body.setUserIndex(kBodyObject);
  body.setUserPointer(b);
  body.setDamping(0, 0);  // drag is applied by this layer
  body.setFriction(0.6f);
  body.setActivationState(DISABLE_DEACTIVATION);
  body.setWorldTransform(btTransform(ToBt(bt.rotation()), ToBt(origin + bt.rotation() * b->m_centerOfMass)));
  body.setInterpolationWorldTransform(body.getWorldTransform());
  if (!solid) body.setCollisionFlags(body.getCollisionFlags() | btCollisionObject::CF_NO_CONTACT_RESPONSE);
  btVector3 lo, hi;
  b->m_compound->getAabb(btTransform::getIdentity(), lo, hi);
  btVector3 half = (hi - lo) * 0.5f;
  b->m_sweepRadius = std::max(0.05f, std::min({half.x(), half.y(), half.z()}));
  b->ApplyMassProperties();
  if (b->inBulletWorld()) m_impl->world.addRigidBody(&body);
  b->m_writtenPosition = bt.position();
  b->m_writtenRotation = bt.rotation();
  b->m_poseSynced = false;
  b->m_previousCom = FromBt(body.getWorldTransform().getOrigin());
}

void PhysicsWorld::SceneUnloading() {}

// ---- the step ------------------------------------------------------------------

void PhysicsWorld::StepBulletOnly(float dt) { m_impl->world.stepSimulation(dt, 0); }

void PhysicsWorld::RefreshStepLists() {
  m_inBullet.clear();
  m_moving.clear();
  m_carried.clear();
  m_triggers.clear();
  for (Rigidbody* b : m_bodies) {
    if (!b->m_body) continue;
    if (b->inBulletWorld()) m_inBullet.push_back(b);  // the others take their pose when they join
    if (!b->m_kinematic) m_moving.push_back(b);
  }
  for (Collider* c : m_colliders) {
    if (c->m_object && c->m_body) m_carried.push_back(c);
    if (c->m_object && c->isTrigger && c->m_object->getBroadphaseHandle()) {
      m_triggers.push_back({{}, {}, c});
      ReadTriggerBounds(m_triggers.back());
    }
  }
  SortTriggers();
  m_stepListsStale = false;
}

// The still triggers that are short along the axis that parts them best go last, sorted by where they begin on
// it, so a sweep looks only at those near it; the carried ones, which move, and the long ones lead.
void PhysicsWorld::SortTriggers() {
  Vector3 low{1e30f, 1e30f, 1e30f}, high{-1e30f, -1e30f, -1e30f}, extent;
  for (const TriggerBounds& t : m_triggers) {
    if (t.collider->m_body) continue;
    for (int i = 0; i < 3; ++i) {
      const float mid = (t.min[i] + t.max[i]) * 0.5f;
      low[i] = std::min(low[i], mid);
      high[i] = std::max(high[i], mid);
      extent[i] += t.max[i] - t.min[i];
    }
  }
  // The axis along which the triggers are smallest beside how far apart they stand.
  m_sweepAxis = 0;
  float best = 1e30f;
  for (int i = 0; i < 3; ++i) {
    const float spread = high[i] - low[i];
    const float score = spread > 0 ? extent[i] / spread : 1e30f;
    if (score < best) {
      best = score;
      m_sweepAxis = i;
    }
  }
  const int a = m_sweepAxis;
  const float shortest = std::max(1.0f, (high[a] - low[a]) / 8);
  const auto sorted = std::partition(m_triggers.begin(), m_triggers.end(), [&](const TriggerBounds& t) {
    return t.collider->m_body || t.max[a] - t.min[a] > shortest;
  });
  std::sort(sorted, m_triggers.end(), [a](const TriggerBounds& x, const TriggerBounds& y) { return x.min[a] < y.min[a]; });
  m_looseTriggers = static_cast<size_t>(sorted - m_triggers.begin());
  m_longestSorted = 0;
  for (size_t i = 0; i < m_triggers.size(); ++i) {
    m_triggers[i].collider->m_triggerSlot = i;
    if (i >= m_looseTriggers) m_longestSorted = std::max(m_longestSorted, m_triggers[i].max[a] - m_triggers[i].min[a]);
  }
}

void PhysicsWorld::ReadTriggerBounds(TriggerBounds& t) const {
  const btBroadphaseProxy* proxy = t.collider->m_object->getBroadphaseHandle();
  t.min = FromBt(proxy->m_aabbMin);
  t.max = FromBt(proxy->m_aabbMax);
}

void PhysicsWorld::FixedStep(float dt) {
  Flush();
  if (m_stepListsStale) RefreshStepLists();
  float linear = 0;
  // A pose is copied only when the transform changed since the body and it last
  // agreed: most kinematic bodies and carried triggers stand still.
  for (Rigidbody* b : m_inBullet) {
    btRigidBody& body = *b->m_body;
    Transform& t = b->transform();
    const unsigned version = t.worldVersion();
    const bool moved = !b->m_poseSynced || version != b->m_syncedVersion;
    if (b->m_kinematic) {
      if (moved) {
        const Quaternion rot = t.rotation();
        body.setWorldTransform(btTransform(ToBt(rot), ToBt(t.position() + rot * b->m_centerOfMass)));
        b->m_syncedVersion = version;
        b->m_poseSynced = true;
      }
    } else {
      // Unchanged since the last step wrote it, the transform still holds that pose.
      const Vector3 pos = moved ? t.position() : b->m_writtenPosition;
      const Quaternion rot = moved ? t.rotation() : b->m_writtenRotation;
      if (moved && (!(pos == b->m_writtenPosition) || !(rot == b->m_writtenRotation))) {
        // Game code moved the object: the body goes there.
        btTransform placed(ToBt(rot), ToBt(pos + rot * b->m_centerOfMass));
        body.setWorldTransform(placed);
        body.setInterpolationWorldTransform(placed);
      }
      b->m_stepFromPosition = pos;
      b->m_stepFromRotation = rot;
      b->m_stepped = true;
      linear = 1.0f / (1.0f + b->drag * dt);
      body.setLinearVelocity(body.getLinearVelocity() * linear);
      body.setAngularVelocity(body.getAngularVelocity() * (1.0f / (1.0f + b->angularDrag * dt)));
    }
    b->m_previousCom = FromBt(body.getWorldTransform().getOrigin());
  }
  for (Collider* c : m_carried) {
    // A trigger carried by a body follows it.
    Transform& t = c->transform();
    const unsigned version = t.worldVersion();
    if (c->m_poseSynced && version == c->m_syncedVersion) continue;
    Vector3 origin = t.position() + t.rotation() * Vector3::Scale(c->center + c->ShapeOrigin(), t.lossyScale());
    c->m_object->setWorldTransform(btTransform(ToBt(t.rotation()), ToBt(origin)));
    m_impl->world.updateSingleAabb(c->m_object.get());
    if (c->isTrigger && c->m_triggerSlot < m_triggers.size() && m_triggers[c->m_triggerSlot].collider == c) {
      ReadTriggerBounds(m_triggers[c->m_triggerSlot]);
    }
    c->m_syncedVersion = version;
    c->m_poseSynced = true;
  }

  for (size_t i = 0; i < m_listeners.size(); ++i) m_listeners[i]->BeforeStep(dt);
  m_impl->world.stepSimulation(dt, 0);

  // A listener may have switched or removed a body.
  if (m_stepListsStale) RefreshStepLists();
  for (Rigidbody* b : m_moving) {
    const btTransform& w = b->m_body->getWorldTransform();
    Quaternion rot = FromBt(w.getRotation());
    Vector3 pos = FromBt(w.getOrigin()) - rot * b->m_centerOfMass;
    Transform& t = b->transform();
    t.setPosition(pos);
    t.setRotation(rot);
    // Read back: the transform may round what it was given.
    b->m_writtenPosition = t.position();
    b->m_writtenRotation = t.rotation();
    b->m_syncedVersion = t.worldVersion();
    b->m_poseSynced = true;
  }
  for (size_t i = 0; i < m_listeners.size(); ++i) m_listeners[i]->AfterStep(dt);
  if (m_stepListsStale) RefreshStepLists();
  CollectPairs();
  Deliver();
}

void PhysicsWorld::CollectPairs() {
  m_current.clear();
  btDispatcher& d = m_impl->dispatcher;
  int n = d.getNumManifolds();
  for (int i = 0; i < n; ++i) {
    btPersistentManifold* m = d.getManifoldByIndexInternal(i);
    const btCollisionObject* o0 = m->getBody0();
    const btCollisionObject* o1 = m->getBody1();
    for (int k = 0; k < m->getNumContacts(); ++k) {
      const btManifoldPoint& p = m->getContactPoint(k);
      Collider* c0 = AsCollider(o0);
      Collider* c1 = AsCollider(o1);
      if (Rigidbody* b0 = AsBody(o0)) {
        c0 = p.m_index0 >= 0 && p.m_index0 < static_cast<int>(b0->m_shapes.size()) ? b0->m_shapes[p.m_index0] : nullptr;
      }
      if (Rigidbody* b1 = AsBody(o1)) {
        c1 = p.m_index1 >= 0 && p.m_index1 < static_cast<int>(b1->m_shapes.size()) ? b1->m_shapes[p.m_index1] : nullptr;
      }
      if (!c0 || !c1) continue;
      bool trigger = c0->isTrigger || c1->isTrigger;
      // Triggers by true overlap; solid shapes also when resting in contact.
      if (p.getDistance() > (trigger ? 0.0f : 0.01f)) continue;
      // The lower id goes first, so a pair has the same key whichever way round Bullet reports it.
      if (c1->instanceId() < c0->instanceId()) std::swap(c0, c1);
      m_current.push_back({c0->instanceId(), c1->instanceId(), c0, c1, trigger});
    }
  }
  for (Rigidbody* b : m_moving) {
    if (!b->m_shapes.empty()) Sweep(b);
  }
  // set_difference needs sorted input. Several contacts, or a contact and a sweep, can report the
  // same pair, and removing the repeats gives one event per pair.
  std::sort(m_current.begin(), m_current.end());
  m_current.erase(std::unique(m_current.begin(), m_current.end(),
                              [](const Pair& x, const Pair& y) { return x.a == y.a && x.b == y.b; }),
                  m_current.end());
  m_enter.clear();
  m_exit.clear();
  // With old pairs (1,2) and (1,5) and current pairs (1,2) and (3,4), enter gets (3,4) and exit
  // gets (1,5).
  std::set_difference(m_current.begin(), m_current.end(), m_pairs.begin(), m_pairs.end(), std::back_inserter(m_enter));
  std::set_difference(m_pairs.begin(), m_pairs.end(), m_current.begin(), m_current.end(), std::back_inserter(m_exit));
  // Done before Deliver, so a collider removed by a callback is dropped from the new state. The
  // old list becomes the buffer for the next step.
  m_pairs.swap(m_current);
}

// A body that moved further than its own half size in one step is swept from
// where it was to where it is, so a trigger it passed through still counts.
// Only the triggers whose bounds meet the sweep's box are cast against, each as
// Bullet's own sweep would (its broadphase hands it a superset of those).
void PhysicsWorld::Sweep(Rigidbody* b) {
  const btTransform& now = b->m_body->getWorldTransform();
  Vector3 to = FromBt(now.getOrigin());
  Vector3 from = b->m_previousCom;
  if (Vector3::Distance(from, to) <= b->m_sweepRadius) return;

  struct AllTriggers final : btCollisionWorld::ConvexResultCallback {
    std::vector<Pair>* out;
    Collider* mine;
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool) override {
      Collider* other = AsCollider(r.m_hitCollisionObject);
      if (!other) return 1;
      Collider* a = mine;
      Collider* c = other;
      if (c->instanceId() < a->instanceId()) std::swap(a, c);
      out->push_back({a->instanceId(), c->instanceId(), a, c, true});
      return 1;  // keep going: every zone on the way counts
    }
  } cb;
  cb.out = &m_current;
  cb.mine = b->m_shapes.front();
  const size_t touching = m_current.size();  // the pairs the step's contacts found, before this sweep's
  const btCollisionObject* self = b->m_body.get();
  // The sphere's bounds, a little wider than Bullet makes them.
  const float reach = b->m_sweepRadius * 1.01f + 0.01f;
  const Vector3 lo{std::min(from.x, to.x) - reach, std::min(from.y, to.y) - reach, std::min(from.z, to.z) - reach};
  const Vector3 hi{std::max(from.x, to.x) + reach, std::max(from.y, to.y) + reach, std::max(from.z, to.z) + reach};
  m_impl->sweepSphere.setUnscaledRadius(b->m_sweepRadius);
  const btTransform a(now.getRotation(), ToBt(from));
  const btTransform z(now.getRotation(), ToBt(to));
  const int axis = m_sweepAxis;
  const auto near = std::lower_bound(
      m_triggers.begin() + static_cast<std::ptrdiff_t>(m_looseTriggers), m_triggers.end(), lo[axis] - m_longestSorted,
      [axis](const TriggerBounds& t, float at) { return t.min[axis] < at; });
  for (auto it = m_triggers.begin(); it != m_triggers.end(); ++it) {
    if (it == m_triggers.begin() + static_cast<std::ptrdiff_t>(m_looseTriggers)) it = near;
    if (it == m_triggers.end()) break;
    const TriggerBounds& t = *it;
    if (it >= near && t.min[axis] > hi[axis]) break;
    if (t.max.x < lo.x || t.min.x > hi.x || t.max.y < lo.y || t.min.y > hi.y || t.max.z < lo.z || t.min.z > hi.z) {
      continue;
    }
    btCollisionObject* o = t.collider->m_object.get();
    if (!Meet(self, o)) continue;
    // A zone the body already overlaps needs no cast to say so: a car flying inside one would pay for it each step.
    const uint64_t id = t.collider->instanceId(), own = cb.mine->instanceId();
    const uint64_t first = std::min(own, id), second = std::max(own, id);
    bool inside = false;
    for (size_t i = 0; i < touching && !inside; ++i) inside = m_current[i].a == first && m_current[i].b == second;
    if (inside) continue;
    btCollisionWorld::objectQuerySingle(&m_impl->sweepSphere, a, z, o, o->getCollisionShape(), o->getWorldTransform(),
                                        cb, 0);
  }
}

void PhysicsWorld::DropPairsOf(const Collider* c) {
  std::erase_if(m_pairs, [c](const Pair& p) { return p.ca == c || p.cb == c; });
  if (m_delivering) {
    for (Pair& p : m_enter) {
      // Deliver is walking these lists by index, so entries are blanked rather than erased; Alive
      // is false for null and the pair is passed over.
      if (p.ca == c || p.cb == c) p.ca = p.cb = nullptr;
    }
    for (Pair& p : m_exit) {
      if (p.ca == c || p.cb == c) p.ca = p.cb = nullptr;
    }
  }
}

// Exits are delivered before enters. Alive is asked again before the second side is told, because
// the first side's callbacks may have disabled or destroyed either collider.
void PhysicsWorld::Deliver() {
  if (m_enter.empty() && m_exit.empty()) return;
  m_delivering = true;
  for (size_t i = 0; i < m_exit.size(); ++i) {
    Pair p = m_exit[i];
    // Solid pairs are tracked too, but their end is not reported: only triggers have an exit
    // event.
    if (!p.trigger || !Alive(p.ca) || !Alive(p.cb)) continue;
    ToListeners(p.ca, [&](Behaviour& b) { b.OnTriggerExit(*p.cb); });
    if (Alive(p.ca) && Alive(p.cb)) ToListeners(p.cb, [&](Behaviour& b) { b.OnTriggerExit(*p.ca); });
  }
  for (size_t i = 0; i < m_enter.size(); ++i) {
    Pair p = m_enter[i];
    if (!Alive(p.ca) || !Alive(p.cb)) continue;
    if (p.trigger) {
      ToListeners(p.ca, [&](Behaviour& b) { b.OnTriggerEnter(*p.cb); });
      if (Alive(p.ca) && Alive(p.cb)) ToListeners(p.cb, [&](Behaviour& b) { b.OnTriggerEnter(*p.ca); });
      continue;
    }
    Rigidbody* ra = p.ca->attachedRigidbody();
    Rigidbody* rb = p.cb->attachedRigidbody();
    Vector3 va = ra ? ra->velocity() : Vector3{};
    Vector3 vb = rb ? rb->velocity() : Vector3{};
    // Both records are filled before either side is called, so a callback that changes a velocity
    // does not alter what the other side hears. If a moves at (3, 0, 0) and b rests, a is told
    // (-3, 0, 0) and b (3, 0, 0).
    Collision toA{p.cb, rb, p.cb->gameObject(), p.ca->transform().position(), {}, vb - va};
    Collision toB{p.ca, ra, p.ca->gameObject(), p.cb->transform().position(), {}, va - vb};
    ToListeners(p.ca, [&](Behaviour& b) { b.OnCollisionEnter(toA); });
    if (Alive(p.ca) && Alive(p.cb)) ToListeners(p.cb, [&](Behaviour& b) { b.OnCollisionEnter(toB); });
  }
  m_delivering = false;
}

bool PhysicsWorld::Raycast(Vector3 origin, Vector3 direction, float maxDistance, RaycastHit& hit, bool hitTriggers) {
  // Lets the ray hit colliders enabled since the last step.
  Flush();
  Vector3 dir = direction.normalized();
  btVector3 from = ToBt(origin);
  btVector3 to = ToBt(origin + dir * maxDistance);
  struct Closest final : btCollisionWorld::ClosestRayResultCallback {
    bool triggers;
    Closest(const btVector3& a, const btVector3& b, bool t) : ClosestRayResultCallback(a, b), triggers(t) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override {
      auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
      // Triggers and bodies without colliders carry the no-response flag, so the ray passes
      // through them unless hitTriggers is set.
      return triggers || o->hasContactResponse();
    }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorld) override {
      // Bullet passes the child index of a compound in m_triangleIndex. The shape info is only
      // valid during this call, so the index is copied.
      part = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
      return ClosestRayResultCallback::addSingleResult(r, normalInWorld);
    }
    int part = -1;
  } cb(from, to, hitTriggers);
  m_impl->world.rayTest(from, to, cb);
  if (!cb.hasHit()) return false;
  hit.point = FromBt(cb.m_hitPointWorld);
  hit.normal = FromBt(cb.m_hitNormalWorld);
  // The fraction runs along the whole ray: 0.25 of a maxDistance of 40 is a distance of 10.
  hit.distance = cb.m_closestHitFraction * maxDistance;
  hit.collider = AsCollider(cb.m_collisionObject);
  // AsCollider gave null for a body, so the collider is looked up by child index, with the first
  // one as fallback. A body without colliders leaves it null even though the call returns true.
  if (Rigidbody* b = AsBody(cb.m_collisionObject); b && !b->m_shapes.empty()) {
    hit.collider = cb.part >= 0 && cb.part < static_cast<int>(b->m_shapes.size()) ? b->m_shapes[cb.part] : b->m_shapes.front();
  }
  return true;
}

// ---- game-facing names ------------------------------------------------------------

Vector3 Physics::gravity() { return PhysicsWorld::Get().gravity(); }
void Physics::setGravity(Vector3 g) { PhysicsWorld::Get().setGravity(g); }
void Physics::IgnoreLayerCollision(int a, int b, bool ignore) { PhysicsWorld::Get().IgnoreLayerCollision(a, b, ignore); }
bool Physics::GetIgnoreLayerCollision(int a, int b) { return PhysicsWorld::Get().GetIgnoreLayerCollision(a, b); }
bool Physics::Raycast(Vector3 origin, Vector3 direction, RaycastHit& hit, float maxDistance) {
  return PhysicsWorld::Get().Raycast(origin, direction, maxDistance, hit);
}

}  // namespace pc
