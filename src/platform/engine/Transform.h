#pragma once
// Position, rotation and scale of an object relative to its parent, and the
// parent-child hierarchy. World values are derived from the parent chain and
// cached: a change marks the transform and everything below it dirty, and a
// read recomputes only what is dirty on its way up.

#include <string_view>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/Math.h"

namespace pc {

class Transform final : public Component {
 public:
  const char* typeName() const override { return "Transform"; }

  Transform* parent() const { return m_parent; }
  // worldPositionStays keeps the world position, rotation and scale.
  void SetParent(Transform* parent, bool worldPositionStays = true);
  int childCount() const { return static_cast<int>(m_children.size()); }
  Transform* GetChild(int index) const;
  const std::vector<Transform*>& children() const { return m_children; }
  // A direct or deeper child by "name" or "a/b/c" (inactive objects too).
  Transform* Find(std::string_view path) const;
  Transform* root();
  int GetSiblingIndex() const;
  void SetSiblingIndex(int index);
  void SetAsLastSibling();
  void SetAsFirstSibling();
  bool IsChildOf(const Transform* other) const;

  Vector3 localPosition() const { return m_localPosition; }
  void setLocalPosition(Vector3 v) {
    m_localPosition = v;
    MarkWorldDirty();
  }
  Quaternion localRotation() const { return m_localRotation; }
  void setLocalRotation(Quaternion q) {
    m_localRotation = q;
    MarkWorldDirty();
  }
  Vector3 localScale() const { return m_localScale; }
  void setLocalScale(Vector3 v) {
    m_localScale = v;
    MarkWorldDirty();
  }
  Vector3 localEulerAngles() const { return m_localRotation.eulerAngles(); }
  void setLocalEulerAngles(Vector3 v) { setLocalRotation(Quaternion::Euler(v)); }

  Vector3 position() const { return World().translation; }
  void setPosition(Vector3 world);
  Quaternion rotation() const { return World().rotation; }
  void setRotation(Quaternion world);
  Vector3 eulerAngles() const { return rotation().eulerAngles(); }
  void setEulerAngles(Vector3 v) { setRotation(Quaternion::Euler(v)); }
  Vector3 lossyScale() const { return World().lossyScale; }

  Vector3 forward() const { return rotation() * Vector3::forward(); }
  Vector3 right() const { return rotation() * Vector3::right(); }
  Vector3 up() const { return rotation() * Vector3::up(); }
  Vector3 TransformPoint(Vector3 local) const;
  Vector3 InverseTransformPoint(Vector3 world) const;
  void Translate(Vector3 delta, bool world = false);
  void Rotate(Vector3 eulerDegrees, bool world = false);
  void LookAt(Vector3 worldTarget);

  // Grows each time the world pose is recomputed after a change here or above:
  // a reader that saw the same value may skip its copy of the pose.
  unsigned worldVersion() const {
    World();
    return m_worldVersion;
  }

 private:
  friend class GameObject;
  friend class Engine;
  // Local to world: x * axis[0] + y * axis[1] + z * axis[2] + translation,
  // composed level by level, so a stretched parent above a turned child skews.
  struct WorldCache {
    Vector3 axis[3]{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    Vector3 translation{};
    Quaternion rotation{};
    Vector3 lossyScale{1, 1, 1};
    // World to local, made at the first inverse use, while the axes can be inverted.
    Vector3 inverseRow[3]{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    bool invertible = true;
    bool inverseMade = false;
  };
  void DetachFromParent();
  // This transform and everything below it recompute their world values at the next read.
  void MarkWorldDirty();
  const WorldCache& World() const;
  Vector3 InverseTransformPointByLevels(Vector3 world) const;

  Transform* m_parent = nullptr;
  std::vector<Transform*> m_children;
  Vector3 m_localPosition{};
  Quaternion m_localRotation{};
  Vector3 m_localScale{1, 1, 1};
  mutable WorldCache m_world;
  // Dirty implies every descendant dirty: marking stops where it finds one.
  mutable bool m_worldDirty = true;
  mutable unsigned m_worldVersion = 0;
};

}  // namespace pc
