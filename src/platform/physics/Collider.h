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
  // What a car rolling on this surface loses beyond its own rolling resistance (m/s2): soft
  // ground drags at the wheels, under gas too.
  float rollingResistance = 0;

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
  // Where the last shape made has its own origin, in the object's frame before its scale,
  // beyond `center` (a shape Bullet centres on its bounds).
  virtual Vector3 ShapeOrigin() const { return {}; }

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
  size_t m_triggerSlot = 0;     // its place in the world's list of triggers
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

// Ground as a grid of heights: `columns` x `rows` points `spacing` apart in the
// object's frame, point (i, j) at (i * spacing, heights[j * columns + i], j *
// spacing), each grid cell cut into two triangles along the diagonal from (i + 1,
// j) to (i, j + 1). Static only, like a triangle mesh.
class TerrainCollider final : public Collider {
 public:
  TerrainCollider();
  ~TerrainCollider() override;
  const char* typeName() const override { return "TerrainCollider"; }
  int columns = 0;
  int rows = 0;
  float spacing = 1;
  std::vector<float> heights;
  // The surface's height over the point (x, z) of the object's frame, on the same
  // triangles as the physics; NaN off the grid or on a grid that does not fit its fields.
  float HeightAt(float x, float z) const;
  bool LocalBounds(Vector3& center, Vector3& size) const override;

 protected:
  std::unique_ptr<btCollisionShape> MakeShape(Vector3 scale) override;
  Vector3 ShapeOrigin() const override { return m_origin; }

 private:
  bool Fits() const;
  std::vector<float> m_heights;  // what the shape reads while it lives
  Vector3 m_origin;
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
