/*
 * Keeps the simulation settings of one object and passes them on to its Bullet body once the
 * physics world has built it. Setters store the value first, so a body without a Bullet
 * counterpart still remembers its mass, gravity and kinematic state, and ApplyMassProperties later
 * pushes them together. Velocity, force and torque calls have no field to wait in: they flush the
 * world to obtain a body, and are dropped if there is still none or it is kinematic. Vector inputs
 * are checked for finite values before they change anything.
 */
#include "platform/physics/Rigidbody.h"

#include <btBulletDynamicsCommon.h>

#include <cmath>

#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/physics/BulletMath.h"
#include "platform/physics/Physics.h"

namespace pc {
namespace {

bool Finite(Vector3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

bool Check(const Rigidbody& b, const char* what, Vector3 v) {
  if (Finite(v)) return true;
  Log::Error("Rigidbody on \"" + b.gameObject()->path() + "\": " + what + " is not a finite number; ignored");
  return false;
}

}  // namespace

// Defined here, where Bullet's header is included, because the class header only forward-declares
// the types its unique_ptr members must delete.
Rigidbody::Rigidbody() = default;
Rigidbody::~Rigidbody() = default;

void Rigidbody::OnEnable() { PhysicsWorld::Get().Add(this); }

void Rigidbody::OnDisable() {
  if (m_registered) PhysicsWorld::Get().Remove(this);
}

// The test for finite values comes first because NaN would pass kg <= 0. Zero is refused too,
// since Bullet takes mass 0 to mean a body that forces cannot move.
void Rigidbody::setMass(float kg) {
  if (!std::isfinite(kg) || kg <= 0) {
    Log::Error("Rigidbody on \"" + (gameObject() ? gameObject()->path() : std::string("?")) +
               "\": mass must be a positive number, not " + std::to_string(kg) + "; it stays " +
               std::to_string(m_mass));
    return;
  }
  m_mass = kg;
  ApplyMassProperties();
}

void Rigidbody::setCenterOfMass(Vector3 local) {
  if (!Check(*this, "centerOfMass", local)) return;
  m_centerOfMass = local;
  // Bullet takes the body's origin as its centre of mass, so a new centre is left to the world to
  // work in rather than patched onto the body here.
  if (m_registered) PhysicsWorld::Get().MarkDirty(this);
}

void Rigidbody::setIsKinematic(bool on) {
  if (on == m_kinematic) return;
  m_kinematic = on;
  // Cleared even when there is no Bullet body yet, so an agreement reached in the old mode is not
  // relied on in the new one.
  m_poseSynced = false;
  if (!m_body) return;
  PhysicsWorld::Get().StepListsChanged();
  btDiscreteDynamicsWorld& w = PhysicsWorld::Get().bullet();
  // Bullet sorts bodies into static and moving ones when they are added.
  w.removeRigidBody(m_body.get());
  // Must run between removal and adding: it sets the flags and mass by which addRigidBody sorts
  // the body.
  ApplyMassProperties();
  if (inBulletWorld()) w.addRigidBody(m_body.get());
}

void Rigidbody::setUseGravity(bool on) {
  m_useGravity = on;
  ApplyMassProperties();
}

void Rigidbody::ApplyMassProperties() {
  if (!m_body) return;
  btRigidBody& body = *m_body;
  int flags = body.getCollisionFlags() & ~btCollisionObject::CF_KINEMATIC_OBJECT;
  if (m_kinematic) {
    body.setCollisionFlags(flags | btCollisionObject::CF_KINEMATIC_OBJECT);
    // Mass 0 also sets Bullet's static flag; the setMassProps call in the dynamic branch clears it
    // again when the body turns back.
    body.setMassProps(0, btVector3(0, 0, 0));
    body.setLinearVelocity(btVector3(0, 0, 0));
    body.setAngularVelocity(btVector3(0, 0, 0));
  } else {
    body.setCollisionFlags(flags);
    btVector3 inertia(0, 0, 0);
    body.getCollisionShape()->calculateLocalInertia(m_mass, inertia);
    body.setMassProps(m_mass, inertia);
    // setMassProps changes only the local inertia. This refreshes the world-space tensor, which
    // AddTorque reads.
    body.updateInertiaTensor();
    // Fast bodies sweep their motion so they cannot pass through thin walls.
    body.setCcdMotionThreshold(m_sweepRadius);
    // With m_sweepRadius at 0.5, a body moving more than 0.5 in a step is swept as a sphere of
    // radius 0.45.
    body.setCcdSweptSphereRadius(m_sweepRadius * 0.9f);
  }
  // Without this flag, addRigidBody would give a dynamic body the world's gravity again and undo
  // setUseGravity(false).
  body.setFlags(m_useGravity ? body.getFlags() & ~BT_DISABLE_WORLD_GRAVITY : body.getFlags() | BT_DISABLE_WORLD_GRAVITY);
  body.setGravity(m_useGravity && !m_kinematic ? ToBt(PhysicsWorld::Get().gravity()) : btVector3(0, 0, 0));
  // A sleeping body would not react to the new settings. The true argument forces the wake-up for
  // kinematic bodies as well.
  body.activate(true);
}

bool Rigidbody::LastStepPoses(Vector3& fromPosition, Quaternion& fromRotation, Vector3& toPosition,
                              Quaternion& toRotation) const {
  if (!m_stepped || m_kinematic || !m_body) return false;
  const Transform& t = transform();
  toPosition = t.position();
  toRotation = t.rotation();
  // A pose that differs from the one last written means something else moved the object. The to
  // outputs are already filled by then, so callers must go by the return value.
  if (!(toPosition == m_writtenPosition) || !(toRotation == m_writtenRotation)) return false;
  fromPosition = m_stepFromPosition;
  fromRotation = m_stepFromRotation;
  return true;
}

Vector3 Rigidbody::velocity() const { return m_body ? FromBt(m_body->getLinearVelocity()) : Vector3{}; }

void Rigidbody::setVelocity(Vector3 v) {
  if (!Check(*this, "velocity", v)) return;
  if (!m_body) PhysicsWorld::Get().Flush();
  if (m_body && !m_kinematic) m_body->setLinearVelocity(ToBt(v));
}

Vector3 Rigidbody::angularVelocity() const { return m_body ? FromBt(m_body->getAngularVelocity()) : Vector3{}; }

void Rigidbody::setAngularVelocity(Vector3 w) {
  if (!Check(*this, "angularVelocity", w)) return;
  if (!m_body) PhysicsWorld::Get().Flush();
  if (m_body && !m_kinematic) m_body->setAngularVelocity(ToBt(w));
}

// Without a body the centre is worked out from the transform: an unrotated object at (0, 2, 0)
// with local centre (0, -0.5, 0) gives (0, 1.5, 0). Scale is not applied.
Vector3 Rigidbody::worldCenterOfMass() const {
  if (m_body) return FromBt(m_body->getWorldTransform().getOrigin());
  const Transform& t = transform();
  return t.position() + t.rotation() * m_centerOfMass;
}

void Rigidbody::AddForce(Vector3 force, ForceMode mode) {
  if (!Check(*this, "force", force)) return;
  if (!m_body) PhysicsWorld::Get().Flush();
  if (!m_body || m_kinematic) return;
  btRigidBody& body = *m_body;
  switch (mode) {
    case ForceMode::Force: body.applyCentralForce(ToBt(force)); break;
    // Bullet divides a force by the mass, so multiplying first cancels it: 3 on a mass of 2 is
    // applied as 6 and accelerates by 3.
    case ForceMode::Acceleration: body.applyCentralForce(ToBt(force * m_mass)); break;
    case ForceMode::Impulse: body.applyCentralImpulse(ToBt(force)); break;
    // Takes effect at once and ignores mass, while Impulse is divided by it.
    case ForceMode::VelocityChange: body.setLinearVelocity(body.getLinearVelocity() + ToBt(force)); break;
  }
}

// Only the direction turns with the object. AddForce then does the finite check on the rotated
// vector.
void Rigidbody::AddRelativeForce(Vector3 localForce, ForceMode mode) {
  AddForce(transform().rotation() * localForce, mode);
}

void Rigidbody::AddTorque(Vector3 torque, ForceMode mode) {
  if (!Check(*this, "torque", torque)) return;
  if (!m_body) PhysicsWorld::Get().Flush();
  if (!m_body || m_kinematic) return;
  btRigidBody& body = *m_body;
  switch (mode) {
    case ForceMode::Force: body.applyTorque(ToBt(torque)); break;
    case ForceMode::Acceleration:
      // Bullet stores the inverse inertia, so inverting it gives the inertia tensor. Multiplying
      // by that turns an angular acceleration into the torque that causes it, whatever the body's
      // shape.
      body.applyTorque(body.getInvInertiaTensorWorld().inverse() * ToBt(torque));
      break;
    case ForceMode::Impulse: body.applyTorqueImpulse(ToBt(torque)); break;
    case ForceMode::VelocityChange: body.setAngularVelocity(body.getAngularVelocity() + ToBt(torque)); break;
  }
}

}  // namespace pc
