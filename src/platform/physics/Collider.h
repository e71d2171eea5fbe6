#pragma once
// Colliders: the shapes of an object for the physics world. A collider on an
// object with a Rigidbody (or below one) moves with that body; one without is
// static and takes its object's pose when it is enabled (give a moving object
// a kinematic Rigidbody). A trigger collider reports overlaps and pushes
// nothing. Shape fields are read when the world next steps after the collider
// is enabled; call Refresh() after changing them on a live collider.

#include <memory>
#include <vector>

#include "platform/engine/Behaviour.h"
#include "platform/engine/Math.h"

class btCollisionShape;
class btCollisionObject;
class btTriangleIndexVertexArray;

namespace pc {

class Rigidbody;
class GameObject;
class Transform;
class PhysicsWorld;

class Collider : public Behaviour {
 public:
  Collider();
  ~Collider() override;
  const char* typeName() const override { return "Collider"; }

  bool isTrigger = false;
  Vector3 center;  // in the object's local frame
  float friction = 1;  // grip of this surface for the wheels that roll on it

  // The body this collider moves with: the nearest Rigidbody on this object
  // or above it; null for a static collider.
  Rigidbody* attachedRigidbody() const;
  // Rebuilds the shape from the fields at the next physics step.
  void Refresh();

  void OnEnable() override;
  void OnDisable() override;

 protected:
  // The shape in the object's frame, scaled by the object's world scale.
  virtual std::unique_ptr<btCollisionShape> MakeShape(Vector3 scale) = 0;

 private:
  friend class PhysicsWorld;
  std::unique_ptr<btCollisionShape> m_shape;
  std::unique_ptr<btCollisionObject> m_object;  // static or trigger colliders only
  Rigidbody* m_body = nullptr;                  // the body whose compound holds this shape
  Vector3 m_offset;                              // shape origin relative to the body frame
  Quaternion m_offsetRotation;
  bool m_registered = false;
  bool m_poseSynced = false;    // m_object holds the pose of transform version m_syncedVersion
  unsigned m_syncedVersion = 0;
};

class BoxCollider final : public Collider {
 public:
  const char* typeName() const override { return "BoxCollider"; }
  Vector3 size{1, 1, 1};
  bool LocalBounds(Vector3& center, Vector3& size) const override;

 protected:
  std::unique_ptr<btCollisionShape> MakeShape(Vector3 scale) override;
};

class SphereCollider final : public Collider {
 public:
  const char* typeName() const override { return "SphereCollider"; }
  float radius = 0.5f;
  bool LocalBounds(Vector3& center, Vector3& size) const override;

 protected:
  std::unique_ptr<btCollisionShape> MakeShape(Vector3 scale) override;
};

// Axis 0 = x, 1 = y, 2 = z; height includes both caps.
class CapsuleCollider final : public Collider {
 public:
  const char* typeName() const override { return "CapsuleCollider"; }
  float radius = 0.5f;
  float height = 2.0f;
  int direction = 1;
  bool LocalBounds(Vector3& center, Vector3& size) const override;

 protected:
  std::unique_ptr<btCollisionShape> MakeShape(Vector3 scale) override;
};

// A convex hull of the vertices, or (convex false) the triangle mesh itself,
// which only a static or kinematic object may carry.
class MeshCollider final : public Collider {
 public:
  MeshCollider();
  ~MeshCollider() override;
  const char* typeName() const override { return "MeshCollider"; }
  std::vector<Vector3> vertices;
  std::vector<int> triangles;  // three vertex indices per triangle
  bool convex = true;
  bool LocalBounds(Vector3& center, Vector3& size) const override;

 protected:
  std::unique_ptr<btCollisionShape> MakeShape(Vector3 scale) override;

 private:
  std::unique_ptr<btTriangleIndexVertexArray> m_mesh;
  std::vector<Vector3> m_scaled;
};

// What OnCollisionEnter hears: the other side of the contact.
struct Collision {
  Collider* collider = nullptr;    // the other collider
  Rigidbody* rigidbody = nullptr;  // its body, if any
  GameObject* gameObject = nullptr;
  Vector3 point;             // first contact point, world
  Vector3 normal;            // from the other side towards this one
  Vector3 relativeVelocity;  // of the other side relative to this one
  Transform& transform() const;
};

}  // namespace pc
