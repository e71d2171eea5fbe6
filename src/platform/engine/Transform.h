#pragma once
// Position, rotation and scale of an object relative to its parent, and the
// parent-child hierarchy. World values are derived from the parent chain.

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
  void setLocalPosition(Vector3 v) { m_localPosition = v; }
  Quaternion localRotation() const { return m_localRotation; }
  void setLocalRotation(Quaternion q) { m_localRotation = q; }
  Vector3 localScale() const { return m_localScale; }
  void setLocalScale(Vector3 v) { m_localScale = v; }
  Vector3 localEulerAngles() const { return m_localRotation.eulerAngles(); }
  void setLocalEulerAngles(Vector3 v) { m_localRotation = Quaternion::Euler(v); }

  Vector3 position() const;
  void setPosition(Vector3 world);
  Quaternion rotation() const;
  void setRotation(Quaternion world);
  Vector3 eulerAngles() const { return rotation().eulerAngles(); }
  void setEulerAngles(Vector3 v) { setRotation(Quaternion::Euler(v)); }
  Vector3 lossyScale() const;

  Vector3 forward() const { return rotation() * Vector3::forward(); }
  Vector3 right() const { return rotation() * Vector3::right(); }
  Vector3 up() const { return rotation() * Vector3::up(); }
  Vector3 TransformPoint(Vector3 local) const;
  Vector3 InverseTransformPoint(Vector3 world) const;
  void Translate(Vector3 delta, bool world = false);
  void Rotate(Vector3 eulerDegrees, bool world = false);
  void LookAt(Vector3 worldTarget);

 private:
  friend class GameObject;
  friend class Engine;
  void DetachFromParent();

  Transform* m_parent = nullptr;
  std::vector<Transform*> m_children;
  Vector3 m_localPosition{};
  Quaternion m_localRotation{};
  Vector3 m_localScale{1, 1, 1};
};

}  // namespace pc
