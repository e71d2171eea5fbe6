#pragma once
// A body simulated by the physics world. Its colliders are those on its object
// and below it (down to the next Rigidbody). Drag is the engine's rule:
// velocity x 1 / (1 + drag x step) every fixed step, angular velocity the same
// with angularDrag. A kinematic body follows its object's transform and
// pushes dynamic bodies; a dynamic body writes its pose to the transform after
// each step and is teleported when game code moves the transform. Fast bodies
// use continuous collision, against solid shapes and trigger zones alike.

#include <memory>
#include <vector>

#include "platform/engine/Behaviour.h"
#include "platform/engine/Math.h"

class btRigidBody;
class btCompoundShape;
class btMotionState;

namespace pc {

enum class ForceMode { Force, Acceleration, Impulse, VelocityChange };

class PhysicsWorld;
class Collider;

class Rigidbody final : public Behaviour {
 public:
  Rigidbody();
  ~Rigidbody() override;
  const char* typeName() const override { return "Rigidbody"; }

  float drag = 0;
  float angularDrag = 0.05f;

  float mass() const { return m_mass; }
  void setMass(float kg);
  // In the object's local frame.
  Vector3 centerOfMass() const { return m_centerOfMass; }
  void setCenterOfMass(Vector3 local);
  bool isKinematic() const { return m_kinematic; }
  void setIsKinematic(bool on);
  bool useGravity() const { return m_useGravity; }
  void setUseGravity(bool on);

  Vector3 velocity() const;
  void setVelocity(Vector3 v);
  Vector3 angularVelocity() const;  // radians per second, world
  void setAngularVelocity(Vector3 w);
  // World position of the centre of mass.
  Vector3 worldCenterOfMass() const;

  void AddForce(Vector3 force, ForceMode mode = ForceMode::Force);
  void AddRelativeForce(Vector3 localForce, ForceMode mode = ForceMode::Force);
  void AddTorque(Vector3 torque, ForceMode mode = ForceMode::Force);

  void OnEnable() override;
  void OnDisable() override;

  // The pose the last fixed step started from and the one it wrote, for drawing
  // between steps; false before the body's first step, for a kinematic body, and
  // when game code has moved the object since the step.
  bool LastStepPoses(Vector3& fromPosition, Quaternion& fromRotation, Vector3& toPosition,
                     Quaternion& toRotation) const;

  // The Bullet body (for the vehicle layer); null until the world builds it.
  btRigidBody* bulletBody() const { return m_body.get(); }

 private:
  friend class PhysicsWorld;
  void ApplyMassProperties();

  float m_mass = 1;
  Vector3 m_centerOfMass;
  bool m_kinematic = false;
  bool m_useGravity = true;
  std::unique_ptr<btCompoundShape> m_compound;
  std::unique_ptr<btRigidBody> m_body;
  std::vector<Collider*> m_shapes;  // compound child i is m_shapes[i]
  Vector3 m_writtenPosition;  // the pose last written to the transform
  Quaternion m_writtenRotation;
  // A kinematic body without colliders touches nothing and nothing moves it:
  // it stays out of Bullet's world, which would otherwise track it as it moves.
  bool inBulletWorld() const { return !m_kinematic || !m_shapes.empty(); }
  bool m_poseSynced = false;    // body and transform agreed at transform version m_syncedVersion
  unsigned m_syncedVersion = 0;
  Vector3 m_previousCom;      // centre of mass before this step (sweeps)
  Vector3 m_stepFromPosition;  // the pose the last step started from
  Quaternion m_stepFromRotation;
  bool m_stepped = false;
  float m_sweepRadius = 0.5f;
  bool m_registered = false;
};

}  // namespace pc
