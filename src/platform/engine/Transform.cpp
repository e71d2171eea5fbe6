#include "platform/engine/Transform.h"

#include <algorithm>

#include "platform/engine/GameObject.h"

namespace pc {

Transform& Component::transform() const { return m_gameObject->transform(); }

Transform* Transform::GetChild(int index) const {
  if (index < 0 || index >= childCount()) return nullptr;
  return m_children[static_cast<size_t>(index)];
}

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
  index = std::clamp(index, 0, static_cast<int>(sib.size()));
  sib.insert(sib.begin() + index, this);
}

void Transform::SetAsLastSibling() { SetSiblingIndex(1 << 30); }
void Transform::SetAsFirstSibling() { SetSiblingIndex(0); }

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
}

void Transform::SetParent(Transform* parent, bool worldPositionStays) {
  if (parent == m_parent) return;
  if (parent && parent->IsChildOf(this)) return;  // would make a cycle
  Vector3 pos = position();
  Quaternion rot = rotation();
  Vector3 scale = lossyScale();
  gameObject()->Reparent(parent);
  if (worldPositionStays) {
    setPosition(pos);
    setRotation(rot);
    Vector3 ps = m_parent ? m_parent->lossyScale() : Vector3::one();
    auto div = [](float a, float b) { return b != 0 ? a / b : a; };
    m_localScale = {div(scale.x, ps.x), div(scale.y, ps.y), div(scale.z, ps.z)};
  }
}

Vector3 Transform::position() const {
  if (!m_parent) return m_localPosition;
  return m_parent->TransformPoint(m_localPosition);
}

void Transform::setPosition(Vector3 world) {
  m_localPosition = m_parent ? m_parent->InverseTransformPoint(world) : world;
}

Quaternion Transform::rotation() const {
  return m_parent ? m_parent->rotation() * m_localRotation : m_localRotation;
}

void Transform::setRotation(Quaternion world) {
  m_localRotation = m_parent ? m_parent->rotation().inverse() * world : world;
}

Vector3 Transform::lossyScale() const {
  return m_parent ? Vector3::Scale(m_parent->lossyScale(), m_localScale) : m_localScale;
}

// One level at a time: a stretched parent above a turned child skews, which
// the world rotation and lossy scale alone cannot express.
Vector3 Transform::TransformPoint(Vector3 local) const {
  Vector3 p = m_localPosition + m_localRotation * Vector3::Scale(m_localScale, local);
  return m_parent ? m_parent->TransformPoint(p) : p;
}

Vector3 Transform::InverseTransformPoint(Vector3 world) const {
  Vector3 p = m_parent ? m_parent->InverseTransformPoint(world) : world;
  Vector3 d = m_localRotation.inverse() * (p - m_localPosition);
  auto div = [](float a, float b) { return b != 0 ? a / b : 0.0f; };
  return {div(d.x, m_localScale.x), div(d.y, m_localScale.y), div(d.z, m_localScale.z)};
}

void Transform::Translate(Vector3 delta, bool world) {
  if (world) {
    setPosition(position() + delta);
  } else {
    setPosition(position() + rotation() * delta);
  }
}

void Transform::Rotate(Vector3 eulerDegrees, bool world) {
  Quaternion q = Quaternion::Euler(eulerDegrees);
  if (world) {
    setRotation(q * rotation());
  } else {
    m_localRotation = m_localRotation * q;
  }
}

void Transform::LookAt(Vector3 worldTarget) {
  Vector3 d = worldTarget - position();
  if (d.magnitude() < 1e-6f) return;
  setRotation(Quaternion::LookRotation(d));
}

}  // namespace pc
