#pragma once
// Plays every tweened element of a screen in when it opens and out when it
// closes, with an optional dimming backdrop.

#include <vector>

#include "platform/engine/Behaviour.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Object.h"
#include "uimotion/MoveUIBase.h"

namespace pc {

class ButtonAnims : public Behaviour {
 public:
  const char* typeName() const override { return "ButtonAnims"; }

  std::vector<Ref<MoveUIBase>> _buttons;
  bool firstTime = false;
  bool blackScreen = false;
  bool mb_IsOnStart = false;
  // Every later enabling puts the elements back on their start and plays them
  // forward again, at once.
  bool replayOnEnable = false;
  Ref<GameObject> _blackTexture;

  void Start() override;
  void OnEnable() override;

  void CallAllAnims();
  void ForwardAll();
  void ReverseAll();
  void DisableIt();

 private:
  void SetBackdrop(bool on);
  bool m_collected = false;
};

}  // namespace pc
