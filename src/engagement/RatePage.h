#pragma once
// The rate page, as far as the ad policy opens it: shown with its text.

#include "platform/engine/Behaviour.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Object.h"
#include "platform/ui/Widgets.h"

namespace pc {

class RatePage : public Behaviour {
 public:
  const char* typeName() const override { return "RatePage"; }

  static inline Ref<RatePage> instance;

  // The whole page, shown and hidden; the component itself stays on a live object.
  Ref<GameObject> Page;
  Ref<GameObject> PopUp;
  Ref<Text> Desc;

  void Awake() override;
  void Open();
  void Close();
  bool isOpen() const { return Page && Page->activeSelf(); }
};

}  // namespace pc
