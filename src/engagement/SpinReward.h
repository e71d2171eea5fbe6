#pragma once
// The daily spin button: counts down to the next free spin on the local wall
// clock and turns itself back on when the wait is over. The wheel and its
// prize belong to the screen; this only gates the button.

#include <cstdint>
#include <string>

#include "platform/engine/Behaviour.h"
#include "platform/engine/Object.h"
#include "platform/ui/Widgets.h"

namespace pc {

class SpinReward : public Behaviour {
 public:
  const char* typeName() const override { return "SpinReward"; }

  // Seconds between spins as set on the screen; milliseconds once started.
  float MS_to_wait = 5;
  Ref<Button> spin;
  // Wall-clock ticks of the last spin. Signed: a clock moved back makes the
  // countdown grow instead of wrapping round to ready.
  int64_t lastSpin = 0;
  Ref<Text> SpinTimer;

  void Start() override;
  void Update() override;

  void SpinClick();
  bool IsChestReady();
  // "5h 03m 07s " for the milliseconds left.
  static std::string FormatRemaining(double msLeft);

 private:
  double ElapsedMs() const;
};

}  // namespace pc
