#pragma once
// Small worlds for the physics and vehicle tests: an engine stepping at the
// default fixed rate, boxes, spheres and a recorder of contact callbacks.

#include <string>
#include <vector>

#include "platform/engine/Engine.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"
#include "platform/physics/Rigidbody.h"

namespace pc::testing {

// Writes "enter:Other", "exit:Other", "hit:Other/tag" as it hears them.
class ContactLog : public Behaviour {
 public:
  explicit ContactLog(std::vector<std::string>& out) : m_out(out) {}
  void OnTriggerEnter(Collider& other) override {
    m_out.push_back("enter:" + other.gameObject()->name());
    if (onEnter) onEnter(other);
  }
  void OnTriggerExit(Collider& other) override { m_out.push_back("exit:" + other.gameObject()->name()); }
  void OnCollisionEnter(Collision& c) override {
    m_out.push_back("hit:" + c.gameObject->name() + "/" + c.gameObject->tag());
  }
  std::function<void(Collider&)> onEnter;

 private:
  std::vector<std::string>& m_out;
};

inline GameObject* Box(const std::string& name, Vector3 at, Vector3 size, bool trigger = false) {
  GameObject* go = GameObject::Create(name);
  go->transform().setPosition(at);
  auto* c = go->AddComponent<BoxCollider>();
  c->size = size;
  c->isTrigger = trigger;
  return go;
}

inline Rigidbody* Ball(const std::string& name, Vector3 at, float radius = 0.5f, bool gravity = false) {
  GameObject* go = GameObject::Create(name);
  go->transform().setPosition(at);
  go->AddComponent<SphereCollider>()->radius = radius;
  auto* rb = go->AddComponent<Rigidbody>();
  rb->setUseGravity(gravity);
  return rb;
}

// Runs whole fixed steps (one frame each).
inline void Steps(Engine& e, int n) {
  for (int i = 0; i < n; ++i) e.Step(e.time().fixedDeltaTime);
}

inline int CountOf(const std::vector<std::string>& log, const std::string& what) {
  int n = 0;
  for (const std::string& s : log) n += s == what;
  return n;
}

}  // namespace pc::testing
