#pragma once
// An object of a scene: name, tag, active flag, transform and components.

#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/engine/Behaviour.h"
#include "platform/engine/Component.h"
#include "platform/engine/Transform.h"

namespace pc {

class Engine;
class Prefab;

class GameObject final : public Object {
 public:
  // A new active object under parent, or a root of the scene being built (or
  // of the active scene). Inside a scene or prefab build its components stay
  // dormant until the build is done.
  static GameObject* Create(std::string name, GameObject* parent = nullptr);
  ~GameObject() override;

  Transform& transform() { return *m_transform; }
  const Transform& transform() const { return *m_transform; }
  GameObject* parent() const;

  const std::string& tag() const { return m_tag; }
  void setTag(std::string tag) { m_tag = std::move(tag); }
  bool CompareTag(std::string_view tag) const { return m_tag == tag; }
  int layer() const { return m_layer; }
  void setLayer(int layer) { m_layer = layer; }

  bool activeSelf() const { return m_activeSelf; }
  bool activeInHierarchy() const;
  void SetActive(bool active);

  template <class T, class... Args>
  T* AddComponent(Args&&... args) {
    static_assert(std::is_base_of_v<Component, T>);
    auto c = std::make_unique<T>(std::forward<Args>(args)...);
    T* raw = c.get();
    bool hearsVisibility = false;
    if constexpr (std::is_base_of_v<Behaviour, T>) {
      hearsVisibility = !LeavesVisibilityHooks<T>;
      static_cast<Behaviour*>(raw)->m_idleHooks |= IdleHooksOf<T>();
    }
    Attach(std::move(c), hearsVisibility);
    return raw;
  }
  template <class T>
  T* GetComponent() const {
    for (const auto& c : m_components) {
      if (auto* t = dynamic_cast<T*>(c.get())) return t;
    }
    return nullptr;
  }
  template <class T>
  std::vector<T*> GetComponents() const {
    std::vector<T*> out;
    for (const auto& c : m_components) {
      if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    }
    return out;
  }
  // Depth first from this object; inactive objects only when asked.
  template <class T>
  T* GetComponentInChildren(bool includeInactive = false) const {
    if (!includeInactive && !activeInHierarchy()) return nullptr;
    if (T* t = GetComponent<T>()) return t;
    for (Transform* child : m_transform->children()) {
      if (T* t = child->gameObject()->GetComponentInChildren<T>(includeInactive)) return t;
    }
    return nullptr;
  }
  template <class T>
  std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
    std::vector<T*> out;
    CollectInChildren<T>(out, includeInactive);
    return out;
  }
  template <class T>
  T* GetComponentInParent() const {
    for (const Transform* t = m_transform; t; t = t->parent()) {
      if (T* c = t->gameObject()->GetComponent<T>()) return c;
    }
    return nullptr;
  }
  const std::vector<std::unique_ptr<Component>>& components() const { return m_components; }

  // Calls the method `name` on every behaviour of this object that answers
  // it; returns whether any did.
  bool SendMessage(std::string_view name, const MessageArg& arg = {});

  // "Root/Child/Leaf" from the scene root (kept objects: "DontDestroyOnLoad/...").
  std::string path() const;
  // The name of the scene the object belongs to ("DontDestroyOnLoad" when kept).
  const std::string& sceneName() const;

  // An active object by path (or by name at the root), as the engine's Find.
  static GameObject* Find(std::string_view path);
  static GameObject* FindWithTag(std::string_view tag);

 private:
  friend class Engine;
  friend class Transform;
  friend class Visibility;
  GameObject(std::string name, Engine& engine);
  void Attach(std::unique_ptr<Component> component, bool hearsVisibility);
  void Reparent(Transform* parent);
  template <class T>
  void CollectInChildren(std::vector<T*>& out, bool includeInactive) const {
    if (!includeInactive && !activeInHierarchy()) return;
    for (const auto& c : m_components) {
      if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    }
    for (Transform* child : m_transform->children()) {
      child->gameObject()->CollectInChildren<T>(out, includeInactive);
    }
  }

  Engine& m_engine;
  Transform* m_transform;
  std::vector<std::unique_ptr<Component>> m_components;
  std::string m_tag = "Untagged";
  int m_layer = 0;
  bool m_activeSelf = true;
  // activeInHierarchy() as last worked out, good while no object has been switched or moved in a tree since.
  static inline uint64_t s_hierarchyChanges = 1;
  mutable uint64_t m_activeAt = 0;
  mutable bool m_active = false;
  bool m_dormant = false;  // built but not yet in the world
  bool m_dead = false;     // being deleted by the engine
  int m_visibilityListeners = 0;  // its behaviours that hear OnBecameVisible / OnBecameInvisible
  int m_scene = 0;         // engine scene slot of a root object
  size_t m_objectIndex = 0;  // its place in the engine's object list
  // Neighbours in the engine's list of roots (creation order), while a root.
  GameObject* m_prevRoot = nullptr;
  GameObject* m_nextRoot = nullptr;
};

template <class T>
T* Component::GetComponent() const {
  return m_gameObject->GetComponent<T>();
}

}  // namespace pc
