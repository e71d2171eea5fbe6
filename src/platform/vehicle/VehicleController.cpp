#include "platform/vehicle/VehicleController.h"

#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>

#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/physics/BulletMath.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"

namespace pc {
namespace {

Ref<VehicleController> g_player;
const bool* g_wheelEffects = nullptr;

// Where a wheel's suspension hangs from the body, in the car's frame (front left, front right, rear left, rear right).
Vector3 WheelMount(const VehicleSetup& s, int wheel) {
  // Even indices are on the left and the first two are in front: with the default setup wheel 1
  // hangs at (0.82, -0.2, 1.35).
  return {wheel % 2 == 0 ? -s.halfTrack : s.halfTrack, s.connectionY, wheel < 2 ? s.frontZ : s.rearZ};
}

// A user index of 1 marks a body whose user pointer is a Collider. The cast is valid only under
// that tag; needsCollision reads other user pointers as a Behaviour.
Collider* AsCollider(const btCollisionObject* o) {
  return o && o->getUserIndex() == 1 ? static_cast<Collider*>(o->getUserPointer()) : nullptr;
}

// Wheel rays hit solid shapes only (never triggers, never the car itself),
// on layers the car's layer meets.
struct WheelRays final : btVehicleRaycaster {
  btDiscreteDynamicsWorld* world = nullptr;
  const PhysicsWorld* physics = nullptr;  // looked up once: the ray's filter runs on every broadphase candidate
  const btCollisionObject* self = nullptr;
  int layer = 0;
  btRaycastVehicle* vehicle = nullptr;
  // The grip under each wheel, read while its ray's hit is alive: no pointer
  // to the hit is kept, since a body switched off before the next step (a
  // bystander resetting its pose) is freed.
  float grip[VehicleController::kWheels] = {1, 1, 1, 1};
  float drag[VehicleController::kWheels] = {0, 0, 0, 0};  // the surface's rolling resistance, m/s2

  void* castRay(const btVector3& from, const btVector3& to, btVehicleRaycasterResult& result) override {
    struct Solid final : btCollisionWorld::ClosestRayResultCallback {
      const PhysicsWorld* physics;
      const btCollisionObject* self;
      int layer;
      Solid(const btVector3& a, const btVector3& b, const PhysicsWorld* p, const btCollisionObject* s, int l)
          : ClosestRayResultCallback(a, b), physics(p), self(s), layer(l) {}
      bool needsCollision(btBroadphaseProxy* proxy) const override {
        auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        if (o == self || !o->hasContactResponse()) return false;
        Collider* c = AsCollider(o);
        int other = c ? c->gameObject()->layer()
                      : static_cast<Behaviour*>(o->getUserPointer())->gameObject()->layer();
        return physics->LayersCollide(layer, other);
      }
    } cb(from, to, physics, self, layer);
    world->rayTest(from, to, cb);
    const btCollisionObject* hit = cb.hasHit() ? cb.m_collisionObject : nullptr;
    // Each ray starts at its wheel's hard point: that names the wheel.
    const Collider* ground = hit ? AsCollider(hit) : nullptr;
    for (int i = 0; vehicle && i < vehicle->getNumWheels() && i < VehicleController::kWheels; ++i) {
      if (vehicle->getWheelInfo(i).m_raycastInfo.m_hardPointWS != from) continue;
      grip[i] = ground && std::isfinite(ground->friction) ? std::max(0.0f, ground->friction) : 1.0f;
      drag[i] = ground && std::isfinite(ground->rollingResistance) ? std::clamp(ground->rollingResistance, 0.0f, 50.0f)
                                                                    : 0.0f;
    }
    if (!hit) return nullptr;
    result.m_hitPointInWorld = cb.m_hitPointWorld;
    result.m_hitNormalInWorld = cb.m_hitNormalWorld.normalized();
    result.m_distFraction = cb.m_closestHitFraction;
    return const_cast<btCollisionObject*>(hit);
  }
};

}  // namespace

struct VehicleController::Impl {
  WheelRays rays;
  btRaycastVehicle::btVehicleTuning tuning;
  std::unique_ptr<btRaycastVehicle> vehicle;
  // Each wheel's touch of the ground as the last step left it: Bullet clears its own flag
  // whenever a wheel's pose is asked for (the window draws the wheels between steps).
  std::array<bool, kWheels> contact{};
  std::array<Vector3, kWheels> normal{};
};

VehicleController::VehicleController() = default;
VehicleController::~VehicleController() { TakeOut(); }

VehicleController* VehicleController::Player() { return g_player.get(); }

void VehicleController::SetWheelEffectsSwitch(const bool* on) { g_wheelEffects = on; }

// With no switch set the effects are on. The pointer is read at each call, so a changed setting
// counts from the next step, and the bool must outlive its use here.
bool VehicleController::wheelEffects() { return !g_wheelEffects || *g_wheelEffects; }

std::optional<Control> DrivingControlForKey(KeyCode key) {
  switch (key) {
    case KeyCode::UpArrow: case KeyCode::W: return Control::Gas;
    case KeyCode::DownArrow: case KeyCode::S: return Control::Brake;
    case KeyCode::LeftArrow: case KeyCode::A: return Control::Left;
    case KeyCode::RightArrow: case KeyCode::D: return Control::Right;
    case KeyCode::Space: return Control::Handbrake;
    default: return std::nullopt;
  }
}

void VehicleController::Awake() {
  // The car placed last takes over.
  g_player = this;
  m_impl = std::make_unique<Impl>();
}

void VehicleController::OnEnable() {
  if (!m_listening) {
    PhysicsWorld::Get().AddListener(this);
    m_listening = true;
  }
}

void VehicleController::OnDisable() {
  // Switched off: the wheels stay and carry the car; only driving stops.
  if (!enabled() && gameObject()->activeInHierarchy()) return;
  TakeOut();
}

void VehicleController::OnDestroy() { TakeOut(); }

void VehicleController::TakeOut() {
  // Once the engine is gone there is no physics world to call, and m_impl frees the vehicle by
  // itself.
  if (!Engine::exists()) return;
  if (m_impl && m_impl->vehicle) {
    // The world holds a plain pointer to the action, so it must be removed before the vehicle is
    // freed.
    PhysicsWorld::Get().bullet().removeAction(m_impl->vehicle.get());
    m_impl->vehicle.reset();
  }
  m_chassis = nullptr;
  if (m_listening) {
    PhysicsWorld::Get().RemoveListener(this);
    m_listening = false;
  }
}

void VehicleController::Update() {
  // Other cars keep whatever inputs were written to them.
  if (Player() != this) return;
  const InputState& in = Engine::current().input();
  gasInput = in.Held(Control::Gas) ? 1.0f : 0.0f;
  brakeInput = in.Held(Control::Brake) || in.Held(Control::Handbrake) ? 1.0f : 0.0f;
  // Left and right held together cancel to 0.
  steerInput = (in.Held(Control::Right) ? 1.0f : 0.0f) - (in.Held(Control::Left) ? 1.0f : 0.0f);
}

void VehicleController::Build() {
  PhysicsWorld& physics = PhysicsWorld::Get();
  btDiscreteDynamicsWorld& world = physics.bullet();
  if (m_impl->vehicle) {
    world.removeAction(m_impl->vehicle.get());
    m_impl->vehicle.reset();
  }
  m_body = GetComponent<Rigidbody>();
  m_chassis = m_body ? m_body->bulletBody() : nullptr;
  if (!m_chassis) return;
  const VehicleSetup& s = setup;
  btRaycastVehicle::btVehicleTuning& t = m_impl->tuning;
  t.m_suspensionStiffness = s.stiffness;
  t.m_suspensionCompression = s.compression;
  t.m_suspensionDamping = s.damping;
  t.m_maxSuspensionTravelCm = s.maxTravelCm;
  t.m_frictionSlip = s.frictionSlip;
  // Enough to catch the car landing from a jump.
  t.m_maxSuspensionForce = m_body->mass() * 9.81f * 8;
  m_impl->rays.world = &world;
  m_impl->rays.physics = &physics;
  m_impl->rays.self = m_chassis;
  m_impl->rays.layer = gameObject()->layer();
  m_impl->vehicle = std::make_unique<btRaycastVehicle>(t, m_chassis, &m_impl->rays);
  m_impl->contact.fill(false);
  btRaycastVehicle& v = *m_impl->vehicle;
  m_impl->rays.vehicle = &v;
  v.setCoordinateSystem(0, 1, 2);
  Vector3 com = m_body->centerOfMass();
  const btVector3 down(0, -1, 0), axle(-1, 0, 0);
  for (int i = 0; i < kWheels; ++i) {
    const Vector3 mount = WheelMount(s, i);
    btVector3 at(mount.x - com.x, mount.y - com.y, mount.z - com.z);
    btWheelInfo& w = v.addWheel(at, down, axle, s.restLength, s.wheelRadius, t, i < 2);
    // The sideways grip acts this far down towards the road: the body leans out of a curve, a little.
    w.m_rollInfluence = 0.35f;
  }
  world.addAction(&v);
}

void VehicleController::BeforeStep(float dt) {
  if (!gameObject()->activeInHierarchy() || !m_body || m_body->bulletBody() != m_chassis || !m_chassis) {
    Rigidbody* body = GetComponent<Rigidbody>();
    if (!gameObject()->activeInHierarchy() || !body || !body->bulletBody()) {
      if (m_impl->vehicle) {
        PhysicsWorld::Get().bullet().removeAction(m_impl->vehicle.get());
        m_impl->vehicle.reset();
      }
      m_chassis = nullptr;
      return;
    }
    Build();
    if (!m_impl->vehicle) return;
  }
  btRaycastVehicle& v = *m_impl->vehicle;
  const VehicleSetup& s = setup;
  bool driving = enabled();
  float gas = driving && std::isfinite(gasInput) ? std::clamp(gasInput, 0.0f, 1.0f) : 0.0f;
  float brake = driving && std::isfinite(brakeInput) ? std::clamp(brakeInput, 0.0f, 1.0f) : 0.0f;
  float steer = driving && std::isfinite(steerInput) ? std::clamp(steerInput, -1.0f, 1.0f) : 0.0f;
  const float forward = speed();
  if (driving) {
    float target = steer * SteerLimit(std::fabs(forward));
    float step = s.steerSpeed * dt;
    m_steer += std::clamp(target - m_steer, -step, step);
  }
  // A fresh press of the brake at rest puts the car in reverse; letting go or the gas takes it out.
  if (brake > 0 && !m_braking && gas == 0 && s.reverseSpeed > 0 && std::fabs(forward) < kAtRest) m_reversing = true;
  if (brake == 0 || gas > 0) m_reversing = false;
  m_braking = brake > 0;
  const float mass = m_body->mass();
  const float own = std::max(0.0f, s.rollingResistance);
  float drive = forward < s.maxSpeed ? gas * s.torque / s.wheelRadius * 0.5f : 0.0f;
  if (m_reversing) drive = forward > -s.reverseSpeed ? brake * s.torque / s.wheelRadius * 0.5f : 0.0f;
  // Under gas the surface's drag comes off the drive; it never pushes the car back.
  float surfaceDrag = 0;
  for (int i = 0; i < kWheels; ++i) {
    if (m_impl->contact[static_cast<size_t>(i)]) surfaceDrag += m_impl->rays.drag[i] * mass / kWheels;
  }
  for (int i = 0; i < kWheels; ++i) {
    btWheelInfo& w = v.getWheelInfo(i);
    const float grip = m_impl->rays.grip[i];
    w.m_frictionSlip = std::max(0.0f, s.frictionSlip) * grip;
    // What the tyre can pass on along the road under the load it carried last step.
    const float tyre = m_impl->contact[static_cast<size_t>(i)] ? w.m_frictionSlip * w.m_wheelsSuspensionForce : 0.0f;
    float engine = 0;
    if (i >= 2 && drive > 0) engine = std::clamp(drive - surfaceDrag * 0.5f, 0.0f, tyre);
    if (m_reversing) engine = -engine;
    // The brakes take at most part of the tyre's grip, so a braked car still steers and keeps straight.
    float braking = m_reversing ? 0.0f : std::min(brake * std::max(0.0f, s.brake), kBrakeGrip * tyre);
    if (gas == 0) {
      // Bullet's wheels roll freely without a brake: a car left to roll on the flat would never stop.
      braking = std::max(braking, (own + m_impl->rays.drag[i]) * mass / kWheels);
    }
    v.setSteeringValue(i < 2 ? m_steer : 0.0f, i);
    v.applyEngineForce(engine, i);
    v.setBrake(engine != 0 ? 0.0f : braking * dt, i);
  }
  if (brake > 0 && gas == 0 && !m_reversing) HoldOnSlope(dt);
  if (wheelEffects()) WheelEffects();
}

// The widest the front wheels turn at a speed: at most the wheel's lock, and on the way up no
// sharper than the tyres can follow, so a full turn of the wheel at speed leans on the grip
// instead of spinning the car.
float VehicleController::SteerLimit(float speed) const {
  const float lock = std::max(0.0f, setup.maxSteerAngle);
  const float wheelbase = std::max(0.5f, setup.frontZ - setup.rearZ);
  const float turn = kCorneringGrip * std::max(0.0f, setup.frictionSlip) * 9.81f;
  if (speed * speed * lock <= wheelbase * turn) return lock;
  return std::min(lock, std::atan(wheelbase * turn / (speed * speed)));
}

// The wheels' friction works on the velocity the last step left, after gravity has moved the car
// through the step: a braked car at rest on a slope would slip the slope's pull of one step,
// every step. At rest that pull is taken out before the step, up to what the brakes can hold.
void VehicleController::HoldOnSlope(float dt) {
  if (std::fabs(speed()) > 0.5f) return;
  btRaycastVehicle& v = *m_impl->vehicle;
  Vector3 normal;
  int grounded = 0;
  float most = 0;
  for (int i = 0; i < kWheels; ++i) {
    if (!m_impl->contact[static_cast<size_t>(i)]) continue;
    normal += m_impl->normal[static_cast<size_t>(i)];
    most += v.getWheelInfo(i).m_brake;
    ++grounded;
  }
  if (grounded < 3 || normal.magnitude() < 1e-3f) return;
  normal = normal.normalized();
  const Vector3 g = PhysicsWorld::Get().gravity();
  Vector3 hold = (g - normal * Vector3::Dot(g, normal)) * (-m_body->mass() * dt);
  if (hold.magnitude() > most) hold = hold.normalized() * most;
  m_chassis->applyCentralImpulse(ToBt(hold));
}

// Grip from the surface under each wheel, skid marks where it slides, and the
// loudest slide as the wheel sound.
void VehicleController::WheelEffects() {
  btRaycastVehicle& v = *m_impl->vehicle;
  float loudest = 0;
  for (int i = 0; i < kWheels; ++i) {
    btWheelInfo& w = v.getWheelInfo(i);
    float slide = m_impl->contact[static_cast<size_t>(i)] ? 1.0f - std::clamp(w.m_skidInfo, 0.0f, 1.0f) : 0.0f;
    bool skid = slide > 0.3f;
    if (skid && !m_skidding[static_cast<size_t>(i)]) ++m_skidMarks;
    m_skidding[static_cast<size_t>(i)] = skid;
    loudest = std::max(loudest, slide);
  }
  m_wheelSound = loudest;
}

void VehicleController::AfterStep(float) {
  if (!m_impl || !m_impl->vehicle || !m_body) return;
  for (int i = 0; i < kWheels; ++i) {
    const btWheelInfo::RaycastInfo& ray = m_impl->vehicle->getWheelInfo(i).m_raycastInfo;
    m_impl->contact[static_cast<size_t>(i)] = ray.m_isInContact;
    m_impl->normal[static_cast<size_t>(i)] = FromBt(ray.m_contactNormalWS);
  }
  Transform& car = transform();
  const bool unitScale = car.localScale() == Vector3::one();
  const Vector3 com = m_body->centerOfMass();
  for (int i = 0; i < kWheels; ++i) {
    Transform* model = wheelModels[static_cast<size_t>(i)].get();
    if (!model) continue;
    const btWheelInfo& w = m_impl->vehicle->getWheelInfo(i);
    if (model->parent() == &car && unitScale && model->localScale() == Vector3::one()) {
      // In the car's own frame (the chassis' frame moved by its centre of
      // mass): the hard point down its suspension (straight down, as Build
      // mounts it), steered about the car's up and spun about its axle, with
      // no world pose to compose and take apart again.
      const Vector3 at = FromBt(w.m_chassisConnectionPointCS) + com + Vector3{0, -w.m_raycastInfo.m_suspensionLength, 0};
      model->setLocalPosition(at);
      // The steering's turn about y times the spin's about x, multiplied out; the turn's half-angle
      // sine and cosine are kept while the steering stays (always, for the rear wheels).
      SteerTurn& turn = m_steerTurn[static_cast<size_t>(i)];
      if (!(turn.steering == w.m_steering)) {
        turn = {w.m_steering, std::sin(w.m_steering * 0.5f), std::cos(w.m_steering * 0.5f)};
      }
      const float sy = turn.sin, cy = turn.cos;
      const float sx = std::sin(w.m_rotation * 0.5f), cx = std::cos(w.m_rotation * 0.5f);
      model->setLocalRotation({cy * sx, cx * sy, -sy * sx, cy * cx});
      continue;
    }
    m_impl->vehicle->updateWheelTransform(i, true);
    const btTransform& world = w.m_worldTransform;
    model->setPosition(FromBt(world.getOrigin()));
    model->setRotation(FromBt(world.getRotation()));
  }
}

float VehicleController::speed() const {
  if (!m_body) return 0;
  // Sideways and vertical motion drop out, so a car sliding broadside has a speed near 0.
  return Vector3::Dot(m_body->velocity(), transform().forward());
}

bool VehicleController::WheelGrounded(int wheel) const {
  if (!m_impl || !m_impl->vehicle || wheel < 0 || wheel >= kWheels) return false;
  return m_impl->contact[static_cast<size_t>(wheel)];
}

float VehicleController::WheelGrip(int wheel) const {
  if (!WheelGrounded(wheel)) return 1;
  return m_impl->rays.grip[wheel];
}

Vector3 VehicleController::WheelPosition(int wheel) const {
  if (wheel < 0 || wheel >= kWheels) return transform().position();
  if (!m_impl || !m_impl->vehicle) {
    // Not built yet (before the first step) or taken out: hanging at the suspension's rest length.
    const Vector3 rest = WheelMount(setup, wheel) + Vector3{0, -setup.restLength, 0};
    return transform().position() + transform().rotation() * rest;
  }
  m_impl->vehicle->updateWheelTransform(wheel, true);
  return FromBt(m_impl->vehicle->getWheelInfo(wheel).m_worldTransform.getOrigin());
}

Quaternion VehicleController::WheelRotation(int wheel) const {
  // Without built wheels, or for an index out of range, the car's own rotation stands in.
  if (!m_impl || !m_impl->vehicle || wheel < 0 || wheel >= kWheels) return transform().rotation();
  m_impl->vehicle->updateWheelTransform(wheel, true);
  return FromBt(m_impl->vehicle->getWheelInfo(wheel).m_worldTransform.getRotation());
}

}  // namespace pc
