#pragma once
// Which renderers the enabled cameras see: once a frame, after LateUpdate,
// each renderer is tested against every enabled camera's view and the
// behaviours of its object hear OnBecameVisible / OnBecameInvisible once per
// change. Made by the first renderer or camera that is enabled; headless runs
// have it too, since cameras exist without a window.

#include <vector>

#include "platform/engine/Engine.h"
#include "platform/engine/Object.h"

namespace pc {

class Camera;
class Renderer;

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

  std::vector<Renderer*> m_renderers;  // enabled ones
  std::vector<Camera*> m_cameras;      // enabled ones
  // Switched off or deactivated while seen: they hear OnBecameInvisible at the next pass.
  std::vector<Ref<Renderer>> m_leaving;
  std::vector<Change> m_changes;  // kept between passes, so a steady frame allocates nothing
};

}  // namespace pc
