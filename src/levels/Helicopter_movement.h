#pragma once
// A helicopter flying its path back and forth: 3 s along the points, a
// 0.1 s pause, then the path reversed.

#include <vector>

#include "platform/engine/Behaviour.h"
#include "platform/engine/GameObject.h"

namespace pc {

class Helicopter_movement : public Behaviour {
 public:
  const char* typeName() const override { return "Helicopter_movement"; }

  std::vector<Ref<GameObject>> movePath;

  void Start() override;
  void OnEnable() override;
  void OnDisable() override;
  void startMove();

 private:
  std::vector<Vector3> m_points;
};

}  // namespace pc
