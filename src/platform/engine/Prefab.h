#pragma once
// A prefab: a named recipe that builds an object tree. Instantiate builds it
// and runs Awake/OnEnable before it returns.

#include <functional>
#include <string>

#include "platform/engine/Math.h"

namespace pc {

class GameObject;
class Transform;

class Prefab {
 public:
  using Build = std::function<void(GameObject& root)>;
  Prefab() = default;
  Prefab(std::string name, Build build) : m_name(std::move(name)), m_build(std::move(build)) {}
  const std::string& name() const { return m_name; }
  bool valid() const { return static_cast<bool>(m_build); }
  const Build& build() const { return m_build; }

 private:
  std::string m_name;
  Build m_build;
};

class Object;
GameObject* Instantiate(const Prefab& prefab, Transform* parent = nullptr);
GameObject* Instantiate(const Prefab& prefab, Vector3 position, Quaternion rotation,
                        Transform* parent = nullptr);
// Takes effect at the end of the frame.
void Destroy(Object* object);
void Destroy(Object* object, float delay);
void DontDestroyOnLoad(GameObject* object);

}  // namespace pc
