#pragma once
// The small continue offers of a ramp level: resume after slipping out
// (savepoint) or more time (Timer), each through one rewarded video.

#include "platform/engine/Behaviour.h"
#include "platform/engine/Object.h"
#include "platform/ui/Widgets.h"

namespace pc {

enum class PopUpType { savepoint = 0, Timer = 1 };

class PopUp : public Behaviour {
 public:
  const char* typeName() const override { return "PopUp"; }
  static inline Ref<PopUp> mee;
  static inline PopUpType currentType = PopUpType::savepoint;
  Ref<Text> descriptionTxt;

  static void ShowPopupFor(PopUpType type);
  static bool isOpenedThis(PopUpType type);
  void yesClick();
  void noClick();
  void CloseMe();
  void CloseMeAfterWatch();

  void Awake() override;
};

}  // namespace pc
