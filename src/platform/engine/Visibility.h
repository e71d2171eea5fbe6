#pragma once
// Which renderers the enabled cameras see: once a frame, after LateUpdate,
// each renderer whose object has a behaviour that hears OnBecameVisible /
// OnBecameInvisible is tested against every enabled camera's view, and those
// behaviours hear each change once. Other renderers are tested only when
// asked (Renderer::isVisible). Made by the first renderer, camera or listener;
// headless runs have it too, since cameras exist without a window.

#include <vector>

#include "platform/engine/Engine.h"
#include "platform/engine/Object.h"

namespace pc {

class Camera;
class Renderer;
struct Bounds;

class Visibility final : public EngineSystem {
 public:
  static Visibility& Get();
  // The screen changed shape: every camera takes its aspect, the enabled ones now and the
  // others when they are enabled. A size that is not a shape (0, negative, NaN) changes nothing.
  void SetScreenAspect(float aspect);

  void Add(Renderer* r);
  void Remove(Renderer* r);
  void Add(Camera* c);
  void Remove(Camera* c);
  // The object's first listener came / its last one went: its enabled
  // renderers join the pass / leave it without a word.
  void Watch(GameObject* go);
  void Unwatch(GameObject* go);
  // Whether any enabled camera sees the box.
  bool Seen(const Bounds& box) const;

  void Render() override;

 private:
  struct Change {
    Ref<Renderer> renderer;
    bool visible;
  };
  static void Tell(Renderer& r, bool visible);
  // Out of a list in constant time: the last entry takes the slot.
  template <class T>
  static void Unlist(std::vector<T*>& list, T* item);

  std::vector<Renderer*> m_renderers;  // enabled ones of watched objects
  std::vector<Camera*> m_cameras;      // enabled ones
  // Switched off or deactivated while seen: they hear OnBecameInvisible at the next pass.
  std::vector<Ref<Renderer>> m_leaving;
  std::vector<Change> m_changes;  // kept between passes, so a steady frame allocates nothing
};

}  // namespace pc
