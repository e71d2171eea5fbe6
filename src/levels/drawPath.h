#pragma once
// A jet flying its path back and forth at a steady speed, turned to face the
// point it flies to.

#include <vector>

#include "platform/engine/Behaviour.h"
#include "platform/engine/GameObject.h"

namespace pc {

class drawPath : public Behaviour {
 public:
  const char* typeName() const override { return "drawPath"; }

  Ref<GameObject> JetPlane;
  std::vector<Ref<GameObject>> movePath;
  float speedToMove = 20;  // units per second
  float reachDistance = 0.1f;
  int currentPathID = 0;

  void OnEnable() override;
  void LateUpdate() override;
};

}  // namespace pc
