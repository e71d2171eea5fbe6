#pragma once
// The ramp picker of the car-jump scene: two ramps, the second opened by the
// stored "2ndLevel"; choosing one shows that ramp's objects, hides the others
// and closes the picker.

#include <string>
#include <vector>

#include "platform/engine/Behaviour.h"
#include "platform/engine/GameObject.h"

namespace pc {

class LevelSelection : public Behaviour {
 public:
  const char* typeName() const override { return "LevelSelection"; }
  std::vector<Ref<GameObject>> LevelButtons;
  std::vector<Ref<GameObject>> levels;
  std::string startButton;  // the picture that replaces ramp 1's lock once it is open

  void gotoLevel(int levelNumber);
  void Start() override;
};

}  // namespace pc
