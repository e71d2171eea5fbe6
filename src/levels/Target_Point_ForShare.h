#pragma once
// A target marker in a level with floating buttons that face the camera; one
// of them lends the boost button for 45 s.

#include "platform/engine/Behaviour.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Rendering.h"

namespace pc {

class Target_Point_ForShare : public Behaviour {
 public:
  const char* typeName() const override { return "Target_Point_ForShare"; }

  float scrollSpeed = 0.6f;
  Ref<GameObject> ButtonsContainer;
  bool playerWatchingMe = false;

  static constexpr float kBoostSeconds = 45;

  void Start() override { m_renderer = GetComponent<Renderer>(); }
  void Update() override;
  void OnBecameVisible() override { playerWatchingMe = true; }
  void OnBecameInvisible() override { playerWatchingMe = false; }

  void ClickedWatchVideo();
  void DisableBoost();
  void ClickedShare();

 private:
  Ref<Renderer> m_renderer;
};

}  // namespace pc
