/*
 * Keeps an object's place in the transform tree and its active state in step with the engine.
 * SetActive and Reparent tell the engine only when the object's state in the hierarchy flips and
 * it is not dormant. Both, like the destructor, raise one shared counter, which outdates every
 * cached activeInHierarchy() answer. Scene membership is read from the root of a tree, so Reparent
 * carries the slot over when an object becomes a root.
 */
#include "platform/engine/GameObject.h"

#include <algorithm>

#include "platform/engine/Engine.h"
#include "platform/engine/Visibility.h"

namespace pc {

GameObject::GameObject(std::string name, Engine& engine) : m_engine(engine) {
  m_name = std::move(name);
  auto t = std::make_unique<Transform>();
  m_transform = t.get();
  t->m_gameObject = this;
  // Added directly and not through Attach, so the engine gets no OnComponentAdded for the
  // transform.
  m_components.push_back(std::move(t));
}

GameObject::~GameObject() {
  // Children are owned by the engine's object list; unlink them first.
  ++s_hierarchyChanges;
  // Children may outlive this object, so their parent pointers must not be left dangling.
  for (Transform* c : m_transform->m_children) c->m_parent = nullptr;
  m_transform->m_children.clear();
  m_transform->DetachFromParent();
}

GameObject* GameObject::Create(std::string name, GameObject* parent) {
  return Engine::current().CreateObject(std::move(name), parent);
}

GameObject* GameObject::parent() const {
  Transform* p = m_transform->parent();
  return p ? p->gameObject() : nullptr;
}

bool GameObject::activeInHierarchy() const {
  // The counter starts at 1 and the stamp at 0, so the first call works the answer out.
  if (m_activeAt == s_hierarchyChanges) return m_active;
  m_active = true;
  for (const Transform* t = m_transform; t && m_active; t = t->parent()) m_active = t->gameObject()->m_activeSelf;
  m_activeAt = s_hierarchyChanges;
  return m_active;
}

void GameObject::SetActive(bool active) {
  if (active == m_activeSelf) return;
  bool parentActive = !parent() || parent()->activeInHierarchy();
  if (!active) {
    // Told before the flag drops, so the object still counts as active during the call; activation
    // is told after the flag is set.
    if (parentActive && !m_dormant) m_engine.OnDeactivated(this);
    m_activeSelf = false;
    ++s_hierarchyChanges;
  } else {
    m_activeSelf = true;
    ++s_hierarchyChanges;
    if (parentActive && !m_dormant) m_engine.OnActivated(this);
  }
}

void GameObject::Attach(std::unique_ptr<Component> component, bool hearsVisibility) {
  Component* raw = component.get();
  raw->m_gameObject = this;
  m_components.push_back(std::move(component));
  if (hearsVisibility) {
    static_cast<Behaviour*>(raw)->m_hearsVisibility = true;
    // Only the first listener registers the object; later ones just raise the count.
    if (m_visibilityListeners++ == 0) Visibility::Get().Watch(this);
  }
  m_engine.OnComponentAdded(this, raw);
}

void GameObject::Reparent(Transform* parent) {
  bool wasActive = activeInHierarchy();
  Transform* t = m_transform;
  // Read before detaching, while the old root can still be reached.
  const int scene = t->root()->gameObject()->m_scene;  // a new root stays in the scene it was in
  if (!t->m_parent) m_engine.UnlinkRoot(this);
  t->DetachFromParent();
  if (parent) {
    t->m_parent = parent;
    parent->m_children.push_back(t);
  } else {
    m_scene = scene;
    m_engine.LinkRoot(this);
  }
  ++s_hierarchyChanges;
  t->MarkWorldDirty();
  if (m_dormant) return;
  bool nowActive = activeInHierarchy();
  if (wasActive && !nowActive) {
    m_engine.OnDeactivated(this);
  } else if (!wasActive && nowActive) {
    m_engine.OnActivated(this);
  }
}

bool GameObject::SendMessage(std::string_view name, const MessageArg& arg) {
  bool answered = false;
  // Indexed, with the size read each round, because a called method may add components and move
  // the vector's storage.
  for (size_t i = 0; i < m_components.size(); ++i) {
    if (auto* b = dynamic_cast<Behaviour*>(m_components[i].get())) {
      answered |= b->ReceiveMessage(name, arg);
    }
  }
  return answered;
}

std::string GameObject::path() const {
  std::vector<const GameObject*> chain;
  for (const Transform* t = m_transform; t; t = t->parent()) chain.push_back(t->gameObject());
  std::string out;
  const GameObject* root = chain.back();
  // Slot 0 marks kept objects.
  if (root->m_scene == 0) out = "DontDestroyOnLoad/";
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    out += (*it)->name();
    if (std::next(it) != chain.rend()) out += '/';
  }
  return out;
}

const std::string& GameObject::sceneName() const {
  static const std::string kKept = "DontDestroyOnLoad";
  const Transform* t = m_transform;
  while (t->parent()) t = t->parent();
  if (t->gameObject()->m_scene == 0) return kKept;
  // The returned reference is to a per-thread buffer that the next such call overwrites; copy it
  // to keep it.
  static thread_local std::string active;
  active = m_engine.activeScene().name;
  return active;
}

GameObject* GameObject::Find(std::string_view path) { return Engine::current().FindActive(path); }

GameObject* GameObject::FindWithTag(std::string_view tag) { return Engine::current().FindWithTag(tag); }

}  // namespace pc
