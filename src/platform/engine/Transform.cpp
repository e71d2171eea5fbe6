/*
 * Keeps a tree of transforms, each with a local position, rotation and scale, and works out world
 * values from them on demand. World() rebuilds a cached set of world axes, translation, rotation
 * and scale from the parent's cache when the dirty flag is set, and MarkWorldDirty spreads that
 * flag down to the children. World setters convert their argument into the parent's space and
 * store it as a local value, so the local values are the source and the cache follows.
 */
#include "platform/engine/Transform.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/GameObject.h"

namespace pc {

Transform& Component::transform() const { return m_gameObject->transform(); }

Transform* Transform::GetChild(int index) const {
  if (index < 0 || index >= childCount()) return nullptr;
  return m_children[static_cast<size_t>(index)];
}

// Walks one path part per level and takes the first child of that name; it does not go back to try
// a later sibling with the same name. An empty path gives this transform itself, and "a/" gives
// the same result as "a".
Transform* Transform::Find(std::string_view path) const {
  const Transform* at = this;
  while (!path.empty()) {
    size_t slash = path.find('/');
    std::string_view part = path.substr(0, slash);
    const Transform* next = nullptr;
    for (Transform* c : at->m_children) {
      if (c->gameObject()->name() == part) {
        next = c;
        break;
      }
    }
    if (!next) return nullptr;
    at = next;
    path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
  }
  return const_cast<Transform*>(at);
}

Transform* Transform::root() {
  Transform* t = this;
  while (t->m_parent) t = t->m_parent;
  return t;
}

int Transform::GetSiblingIndex() const {
  if (!m_parent) return 0;
  auto& sib = m_parent->m_children;
  return static_cast<int>(std::find(sib.begin(), sib.end(), this) - sib.begin());
}

void Transform::SetSiblingIndex(int index) {
  if (!m_parent) return;
  auto& sib = m_parent->m_children;
  sib.erase(std::find(sib.begin(), sib.end(), this));
  // Clamped after the erase, so the size is the last valid place: with three siblings two remain,
  // and 1 << 30 becomes 2, the end.
  index = std::clamp(index, 0, static_cast<int>(sib.size()));
  sib.insert(sib.begin() + index, this);
}

void Transform::SetAsLastSibling() { SetSiblingIndex(1 << 30); }
void Transform::SetAsFirstSibling() { SetSiblingIndex(0); }

// A transform counts as a child of itself, which lets SetParent refuse itself as well as its
// descendants.
bool Transform::IsChildOf(const Transform* other) const {
  for (const Transform* t = this; t; t = t->m_parent) {
    if (t == other) return true;
  }
  return false;
}

void Transform::DetachFromParent() {
  if (!m_parent) return;
  auto& sib = m_parent->m_children;
  sib.erase(std::remove(sib.begin(), sib.end(), this), sib.end());
  m_parent = nullptr;
  ++GameObject::s_hierarchyChanges;
}

void Transform::SetParent(Transform* parent, bool worldPositionStays) {
  if (parent == m_parent) return;
  if (parent && parent->IsChildOf(this)) return;  // would make a cycle
  // World values are read before the move, since afterwards they would be derived from the new
  // parent.
  Vector3 pos = position();
  Quaternion rot = rotation();
  Vector3 scale = lossyScale();
  gameObject()->Reparent(parent);
  if (worldPositionStays) {
    setPosition(pos);
    setRotation(rot);
    Vector3 ps = m_parent ? m_parent->lossyScale() : Vector3::one();
    // A world scale of 6 under a parent scale of 2 gives a local 3; under a parent scale of 0 the
    // world value is kept as the local one.
    auto div = [](float a, float b) { return b != 0 ? a / b : a; };
    setLocalScale({div(scale.x, ps.x), div(scale.y, ps.y), div(scale.z, ps.z)});
  }
}

void Transform::setPosition(Vector3 world) {
  setLocalPosition(m_parent ? m_parent->InverseTransformPoint(world) : world);
}

void Transform::setRotation(Quaternion world) {
  setLocalRotation(m_parent ? m_parent->rotation().inverse() * world : world);
}

void Transform::MarkWorldDirty() {
  // Stopping here relies on a dirty transform having only dirty descendants. World() keeps that
  // true by refreshing the parent before it clears a child's flag.
  if (m_worldDirty) return;
  m_worldDirty = true;
  for (Transform* c : m_children) c->MarkWorldDirty();
}

const Transform::WorldCache& Transform::World() const {
  if (!m_worldDirty) return m_world;
  WorldCache& w = m_world;
  // The columns of the local rotation (a unit quaternion), each scaled.
  const Quaternion& q = m_localRotation;
  const float xx = q.x * q.x, yy = q.y * q.y, zz = q.z * q.z;
  const float xy = q.x * q.y, xz = q.x * q.z, yz = q.y * q.z;
  const float wx = q.w * q.x, wy = q.w * q.y, wz = q.w * q.z;
  const Vector3 local[3] = {Vector3{1 - 2 * (yy + zz), 2 * (xy + wz), 2 * (xz - wy)} * m_localScale.x,
                            Vector3{2 * (xy - wz), 1 - 2 * (xx + zz), 2 * (yz + wx)} * m_localScale.y,
                            Vector3{2 * (xz + wy), 2 * (yz - wx), 1 - 2 * (xx + yy)} * m_localScale.z};
  if (m_parent) {
    const WorldCache& p = m_parent->World();
    auto apply = [&p](Vector3 v) { return p.axis[0] * v.x + p.axis[1] * v.y + p.axis[2] * v.z; };
    for (int i = 0; i < 3; ++i) w.axis[i] = apply(local[i]);
    w.translation = apply(m_localPosition) + p.translation;
    w.rotation = p.rotation * m_localRotation;
    // Multiplied per component, ignoring rotation; a skew from a rotated child under an uneven
    // scale shows only in the axes.
    w.lossyScale = Vector3::Scale(p.lossyScale, m_localScale);
  } else {
    for (int i = 0; i < 3; ++i) w.axis[i] = local[i];
    w.translation = m_localPosition;
    w.rotation = m_localRotation;
    w.lossyScale = m_localScale;
  }
  w.inverseMade = false;
  m_worldDirty = false;
  ++m_worldVersion;
  return w;
}

Vector3 Transform::TransformPoint(Vector3 local) const {
  const WorldCache& w = World();
  return w.axis[0] * local.x + w.axis[1] * local.y + w.axis[2] * local.z + w.translation;
}

Vector3 Transform::InverseTransformPoint(Vector3 world) const {
  World();
  WorldCache& w = m_world;
  if (!w.inverseMade) {
    // The inverse of the axes by their cofactors; a flat (zero-scale) level has none.
    const Vector3 r0 = Vector3::Cross(w.axis[1], w.axis[2]);
    const Vector3 r1 = Vector3::Cross(w.axis[2], w.axis[0]);
    const Vector3 r2 = Vector3::Cross(w.axis[0], w.axis[1]);
    const float det = Vector3::Dot(w.axis[0], r0);
    // The determinant shrinks with the cube of a uniform scale: 0.00001 gives about 1e-15, so very
    // small scales also go level by level.
    w.invertible = std::fabs(det) > 1e-12f;
    if (w.invertible) {
      w.inverseRow[0] = r0 / det;
      w.inverseRow[1] = r1 / det;
      w.inverseRow[2] = r2 / det;
    }
    w.inverseMade = true;
  }
  if (!w.invertible) return InverseTransformPointByLevels(world);
  const Vector3 d = world - w.translation;
  return {Vector3::Dot(w.inverseRow[0], d), Vector3::Dot(w.inverseRow[1], d), Vector3::Dot(w.inverseRow[2], d)};
}

// A level scaled to zero maps every point to its origin, as its inverse would.
Vector3 Transform::InverseTransformPointByLevels(Vector3 world) const {
  // Recurses to the root first, then undoes translation, rotation and scale at each level on the
  // way back. With position 5, scale 2 and no rotation, 9 becomes (9 - 5) / 2 = 2.
  Vector3 p = m_parent ? m_parent->InverseTransformPointByLevels(world) : world;
  Vector3 d = m_localRotation.inverse() * (p - m_localPosition);
  auto div = [](float a, float b) { return b != 0 ? a / b : 0.0f; };
  return {div(d.x, m_localScale.x), div(d.y, m_localScale.y), div(d.z, m_localScale.z)};
}

void Transform::Translate(Vector3 delta, bool world) {
  if (world) {
    setPosition(position() + delta);
  } else {
    // The delta is turned by the rotation but not scaled, so its length stays in world units.
    setPosition(position() + rotation() * delta);
  }
}

void Transform::Rotate(Vector3 eulerDegrees, bool world) {
  Quaternion q = Quaternion::Euler(eulerDegrees);
  if (world) {
    setRotation(q * rotation());
  } else {
    // Multiplying on the right turns about the transform's own axes, on the left about the
    // world's.
    setLocalRotation(m_localRotation * q);
  }
}

void Transform::LookAt(Vector3 worldTarget) {
  Vector3 d = worldTarget - position();
  // A target this close gives no usable direction, so the rotation is left as it was.
  if (d.magnitude() < 1e-6f) return;
  setRotation(Quaternion::LookRotation(d));
}

}  // namespace pc
