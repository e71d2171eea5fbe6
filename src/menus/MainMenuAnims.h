#pragma once
// Holds the menu's decoration object; nothing moves it.

#include "platform/engine/Behaviour.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Object.h"

namespace pc {

class MainMenuAnims : public Behaviour {
 public:
  const char* typeName() const override { return "MainMenuAnims"; }

  static inline Ref<MainMenuAnims> _instance;
  Ref<GameObject> Dias;
  float direction = 0.7f;

  void OnEnable() override;
};

}  // namespace pc
