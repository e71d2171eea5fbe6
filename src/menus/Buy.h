#pragma once
// A four-piece banner that flies onto the screen and off again.

#include <vector>

#include "platform/engine/Behaviour.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Object.h"

namespace pc {

class Buy : public Behaviour {
 public:
  const char* typeName() const override { return "Buy"; }

  std::vector<Ref<GameObject>> Objects;  // four pieces

  void TweenBuy();
  // From the request until its last piece has flown out, while it is shown.
  bool playing() const;
  void OnDisable() override;
};

}  // namespace pc
