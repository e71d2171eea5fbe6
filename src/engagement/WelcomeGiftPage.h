#pragma once
// The welcome page of the very first launch. It sits on a kept object, so it
// stays on screen after the main menu has replaced the boot scene.

#include "platform/engine/Behaviour.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Object.h"
#include "platform/ui/Widgets.h"

namespace pc {

class WelcomeGiftPage : public Behaviour {
 public:
  const char* typeName() const override { return "WelcomeGiftPage"; }

  static inline Ref<WelcomeGiftPage> instance;
  Ref<GameObject> Page;   // what opening shows; hidden on creation
  Ref<GameObject> PopUp;  // the panel that slides in
  Ref<Text> Desc;
  Ref<Text> ClaimButtonTxt;
  Ref<GameObject> closeButton;
  static inline bool forUnlockCar = false;
  static inline bool forBooster = false;

  void Awake() override;

  void Open();
  bool isOpen() const;
};

}  // namespace pc
