/*
 * Turns the fields of each collider into a Bullet shape and answers local bounds and terrain
 * height queries from the same fields. Enabling a collider only queues it in PhysicsWorld; the
 * next flush calls MakeShape with the object's world scale and then places the result by center
 * and ShapeOrigin. A MakeShape that returns null has logged the reason, and the collider stays
 * registered without a shape. Mesh and terrain shapes read buffers owned by their collider, so
 * those buffers must stay in place for as long as the shape does.
 */
#include "platform/physics/Collider.h"

#include <BulletCollision/CollisionShapes/btHeightfieldTerrainShape.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/physics/BulletMath.h"
#include "platform/physics/Physics.h"
#include "platform/physics/Rigidbody.h"

namespace pc {
namespace {

bool Finite(Vector3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// A shape with a bad size would poison the whole world; it is refused by name.
bool CheckSize(const Collider& c, const char* field, float value) {
  if (std::isfinite(value) && value > 0) return true;
  Log::Error(std::string(c.typeName()) + " on \"" + c.gameObject()->path() + "\": " + field +
             " must be a positive number, not " + std::to_string(value) + "; the collider is left out");
  return false;
}

Vector3 Abs(Vector3 v) { return {std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)}; }

}  // namespace

// Defined here because the header only forward-declares the Bullet types, and destroying a
// unique_ptr needs the complete type.
Collider::Collider() = default;
Collider::~Collider() = default;

Rigidbody* Collider::attachedRigidbody() const {
  // The world sets m_body when it flushes; until then, and for a static collider, the answer comes
  // from a walk up the hierarchy.
  if (m_body) return m_body;
  return gameObject() ? gameObject()->GetComponentInParent<Rigidbody>() : nullptr;
}

// Removing also drops the collider's recorded pairs without an exit callback, so anything it still
// touches is entered anew after the rebuild.
void Collider::Refresh() {
  if (!m_registered) return;
  PhysicsWorld& w = PhysicsWorld::Get();
  w.Remove(this);
  w.Add(this);
}

void Collider::OnEnable() { PhysicsWorld::Get().Add(this); }

void Collider::OnDisable() {
  // The world's destructor clears m_registered, so a collider disabled after that does not reach
  // for the world again.
  if (m_registered) PhysicsWorld::Get().Remove(this);
}

std::unique_ptr<btCollisionShape> BoxCollider::MakeShape(Vector3 scale) {
  Vector3 half = Vector3::Scale(size, Abs(scale)) * 0.5f;
  // The test runs on the scaled half extents, so a zero scale is refused just as a zero size is.
  if (!CheckSize(*this, "size.x", half.x) || !CheckSize(*this, "size.y", half.y) || !CheckSize(*this, "size.z", half.z)) {
    return nullptr;
  }
  return std::make_unique<btBoxShape>(ToBt(half));
}

std::unique_ptr<btCollisionShape> SphereCollider::MakeShape(Vector3 scale) {
  Vector3 s = Abs(scale);
  // A sphere cannot stretch, so the largest axis wins: radius 0.5 under scale (1, 2, 3) gives 1.5.
  float r = radius * std::max({s.x, s.y, s.z});
  if (!CheckSize(*this, "radius", r)) return nullptr;
  return std::make_unique<btSphereShape>(r);
}

std::unique_ptr<btCollisionShape> CapsuleCollider::MakeShape(Vector3 scale) {
  Vector3 s = Abs(scale);
  // The clamp keeps the index into s within its three components.
  int axis = std::clamp(direction, 0, 2);
  float along = s[axis];
  float across = axis == 0 ? std::max(s.y, s.z) : (axis == 1 ? std::max(s.x, s.z) : std::max(s.x, s.y));
  float r = radius * across;
  // Bullet's capsule height leaves out the caps. Radius 0.5 and height 2 at scale 1 give a
  // cylinder of 1; height 0.5 is raised to 1, which leaves a cylinder of 0, in effect a sphere.
  float h = std::max(height * along, 2 * r);
  if (!CheckSize(*this, "radius", r)) return nullptr;
  float cylinder = h - 2 * r;
  if (axis == 0) return std::make_unique<btCapsuleShapeX>(r, cylinder);
  if (axis == 2) return std::make_unique<btCapsuleShapeZ>(r, cylinder);
  return std::make_unique<btCapsuleShape>(r, cylinder);
}

MeshCollider::MeshCollider() = default;
MeshCollider::~MeshCollider() = default;

std::unique_ptr<btCollisionShape> MeshCollider::MakeShape(Vector3 scale) {
  const std::string where = "MeshCollider on \"" + gameObject()->path() + "\": ";
  if (vertices.size() < 3) {
    Log::Error(where + "vertices has fewer than 3 points; the collider is left out");
    return nullptr;
  }
  m_scaled.clear();
  for (const Vector3& v : vertices) {
    if (!Finite(v)) {
      Log::Error(where + "vertices holds a point that is not a finite number; the collider is left out");
      return nullptr;
    }
    // The scale keeps its sign here, so a negative one mirrors the points, while the box, sphere
    // and capsule use its absolute value.
    m_scaled.push_back(Vector3::Scale(v, scale));
  }
  if (convex) {
    auto hull = std::make_unique<btConvexHullShape>();
    // Passing false puts off the bounds update for each point; recalcLocalAabb then does it once
    // for the whole hull.
    for (const Vector3& v : m_scaled) hull->addPoint(ToBt(v), false);
    hull->recalcLocalAabb();
    return hull;
  }
  if (triangles.empty() || triangles.size() % 3 != 0) {
    Log::Error(where + "triangles must hold three indices per triangle; the collider is left out");
    return nullptr;
  }
  // Bullet does not check indices, so a bad one would make it read outside m_scaled.
  for (int i : triangles) {
    if (i < 0 || i >= static_cast<int>(m_scaled.size())) {
      Log::Error(where + "triangles holds the index " + std::to_string(i) + ", outside the " +
                 std::to_string(m_scaled.size()) + " vertices; the collider is left out");
      return nullptr;
    }
  }
  if (attachedRigidbody() && !attachedRigidbody()->isKinematic()) {
    Log::Error(where + "a triangle mesh cannot move with a dynamic body; it is used as its convex hull");
    auto hull = std::make_unique<btConvexHullShape>();
    for (const Vector3& v : m_scaled) hull->addPoint(ToBt(v), false);
    hull->recalcLocalAabb();
    return hull;
  }
  static_assert(sizeof(Vector3) == 3 * sizeof(float));
  // Bullet keeps pointers into triangles and m_scaled, not copies, so neither may reallocate while
  // the shape is in use. The strides are in bytes.
  m_mesh = std::make_unique<btTriangleIndexVertexArray>(
      static_cast<int>(triangles.size() / 3), triangles.data(), 3 * static_cast<int>(sizeof(int)),
      static_cast<int>(m_scaled.size()), &m_scaled.data()->x, static_cast<int>(sizeof(Vector3)));
  return std::make_unique<btBvhTriangleMeshShape>(m_mesh.get(), true);
}

TerrainCollider::TerrainCollider() = default;
TerrainCollider::~TerrainCollider() = default;

// The lower limits come first, so the casts never see a negative count, and multiplying as size_t
// avoids int overflow. A 3 x 4 grid needs exactly 12 heights.
bool TerrainCollider::Fits() const {
  return columns >= 2 && rows >= 2 && std::isfinite(spacing) && spacing > 0 &&
         heights.size() == static_cast<size_t>(columns) * static_cast<size_t>(rows);
}

std::unique_ptr<btCollisionShape> TerrainCollider::MakeShape(Vector3 scale) {
  const std::string where = "TerrainCollider on \"" + gameObject()->path() + "\": ";
  if (!Fits()) {
    Log::Error(where +
               "needs at least 2 x 2 points, a positive spacing and columns x rows heights; the collider is "
               "left out");
    return nullptr;
  }
  if (attachedRigidbody() && !attachedRigidbody()->isKinematic()) {
    Log::Error(where + "ground cannot move with a dynamic body; the collider is left out");
    return nullptr;
  }
  float lo = heights[0], hi = heights[0];
  for (float h : heights) {
    if (!std::isfinite(h)) {
      Log::Error(where + "heights holds a value that is not a finite number; the collider is left out");
      return nullptr;
    }
    lo = std::min(lo, h);
    hi = std::max(hi, h);
  }
  // Bullet reads this copy through a pointer, so edits to heights do not reach the live shape.
  // HeightAt reads the field itself, and the two agree again once the shape is rebuilt.
  m_heights = heights;
  // Bullet puts the shape's origin in the middle of the grid and of its heights.
  m_origin = {static_cast<float>(columns - 1) * spacing / 2, (lo + hi) / 2, static_cast<float>(rows - 1) * spacing / 2};
  // The 1 makes y the up axis, and false keeps the cell diagonal that HeightAt assumes. With 5
  // columns, spacing 2 and heights from 1 to 3, m_origin has x = 4 and y = 2, which moves the
  // centred shape back so that point (0, 0) lies at the collider's center.
  auto shape = std::make_unique<btHeightfieldTerrainShape>(columns, rows, m_heights.data(), lo, hi, 1, false);
  // Bullet's grid points are one unit apart, so spacing goes into the x and z scaling but not into
  // the heights.
  shape->setLocalScaling(btVector3(spacing * std::fabs(scale.x), std::fabs(scale.y), spacing * std::fabs(scale.z)));
  shape->buildAccelerator();
  return shape;
}

float TerrainCollider::HeightAt(float x, float z) const {
  if (!Fits()) return std::numeric_limits<float>::quiet_NaN();
  const float fx = x / spacing, fz = z / spacing;
  const float last = 1e-4f;
  // Written as a negated test so that NaN coordinates fail it too. The small margin accepts points
  // that rounding has pushed just past the far edge.
  if (!(fx >= 0 && fz >= 0 && fx <= static_cast<float>(columns - 1) + last &&
        fz <= static_cast<float>(rows - 1) + last)) {
    return std::numeric_limits<float>::quiet_NaN();
  }
  // The cap keeps i + 1 and j + 1 on the grid: with 5 columns, fx = 4 gives i = 3 and u = 1, not a
  // fifth cell.
  const int i = std::min(static_cast<int>(fx), columns - 2), j = std::min(static_cast<int>(fz), rows - 2);
  const float u = fx - static_cast<float>(i), v = fz - static_cast<float>(j);
  auto at = [&](int a, int b) {
    return heights[static_cast<size_t>(b) * static_cast<size_t>(columns) + static_cast<size_t>(a)];
  };
  const float h00 = at(i, j), h10 = at(i + 1, j), h01 = at(i, j + 1), h11 = at(i + 1, j + 1);
  // Each side of the diagonal is a plane through three corners. With h00 = 0, h10 = 2, h01 = 4 and
  // h11 = 10, u = 0.25 and v = 0.5 give 2.5 on the near triangle, while u = 0.75 and v = 0.5 give
  // 4.5 on the far one.
  if (u + v <= 1) return h00 + u * (h10 - h00) + v * (h01 - h00);
  return h11 + (1 - u) * (h01 - h11) + (1 - v) * (h10 - h11);
}

// Works from the live heights before the object's scale; on false, c and s are left untouched.
bool TerrainCollider::LocalBounds(Vector3& c, Vector3& s) const {
  if (!Fits()) return false;
  float lo = heights[0], hi = heights[0];
  for (float h : heights) lo = std::min(lo, h), hi = std::max(hi, h);
  const Vector3 size{static_cast<float>(columns - 1) * spacing, hi - lo, static_cast<float>(rows - 1) * spacing};
  c = center + Vector3{size.x / 2, (lo + hi) / 2, size.z / 2};
  s = size;
  return true;
}

// Dereferences gameObject, so it must be set first; the world fills it in before delivering a
// collision.
Transform& Collision::transform() const { return gameObject->transform(); }

bool BoxCollider::LocalBounds(Vector3& c, Vector3& s) const {
  c = center;
  s = size;
  return true;
}

bool SphereCollider::LocalBounds(Vector3& c, Vector3& s) const {
  c = center;
  s = Vector3::one() * (2 * radius);
  return true;
}

bool CapsuleCollider::LocalBounds(Vector3& c, Vector3& s) const {
  c = center;
  s = Vector3::one() * (2 * radius);
  // Along its axis the capsule is never shorter than its two caps: radius 0.5, height 2 and
  // direction 1 give (1, 2, 1).
  if (direction >= 0 && direction <= 2) s[direction] = std::max(height, 2 * radius);
  return true;
}

bool MeshCollider::LocalBounds(Vector3& c, Vector3& s) const {
  if (vertices.empty()) return false;
  // Starting from the first vertex keeps the bounds tight even when the mesh lies far from the
  // origin, and it is why an empty list has to return early.
  Vector3 lo = vertices[0], hi = vertices[0];
  for (const Vector3& v : vertices) {
    for (int i = 0; i < 3; ++i) {
      lo[i] = std::min(lo[i], v[i]);
      hi[i] = std::max(hi[i], v[i]);
    }
  }
  c = (lo + hi) * 0.5f;
  s = hi - lo;
  return true;
}

}  // namespace pc
