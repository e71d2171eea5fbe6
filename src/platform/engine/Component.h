#pragma once
// A part of a GameObject. Components that can be switched on and off derive
// from Behaviour.

#include "platform/engine/Math.h"
#include "platform/engine/Object.h"

namespace pc {

class GameObject;
class Transform;

class Component : public Object {
 public:
  GameObject* gameObject() const { return m_gameObject; }
  Transform& transform() const;
  template <class T>
  T* GetComponent() const;
  // Names the component's kind in dumps and traces.
  virtual const char* typeName() const { return "Component"; }
  // The box this component fills in its object's local frame, before the
  // object's scale, if it has a shape: a renderer on the object is seen by it.
  virtual bool LocalBounds(Vector3& /*center*/, Vector3& /*size*/) const { return false; }

 private:
  friend class GameObject;
  GameObject* m_gameObject = nullptr;
};

}  // namespace pc
