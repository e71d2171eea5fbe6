#pragma once
// Scrolls the texture of a save point's banner diagonally with game time.

#include "platform/engine/Behaviour.h"
#include "platform/engine/Rendering.h"

namespace pc {

class SavePointEffect : public Behaviour {
 public:
  const char* typeName() const override { return "SavePointEffect"; }

  float scrollSpeed = 0.6f;

  void Start() override { m_renderer = GetComponent<Renderer>(); }
  void Update() override;

  // The offset at game time t, shared with the target marker.
  static Vector2 OffsetAt(float t, float speed) { return {t * speed, -t * speed}; }

 private:
  Ref<Renderer> m_renderer;
};

}  // namespace pc
