#pragma once
// What the two press effects share: the element's own image, which they
// react through and whose radial fill they can animate.

#include "platform/engine/Behaviour.h"
#include "platform/engine/Object.h"
#include "platform/engine/Routine.h"
#include "platform/tween/Tween.h"
#include "platform/ui/Widgets.h"

namespace pc {

class FillablePress : public Behaviour {
 public:
  FillablePress();

  Ref<Image> _img;

  void Awake() override;

  void changeVal(float val);
  // `delay` is taken and not applied: the fill starts at once.
  Routine FillEffect(float fromVal, float to, float time, float delay, Ease _ease);

 protected:
  // A press shows only on an idle element whose image takes pointer hits.
  bool ReactsToPress() const;
};

}  // namespace pc
