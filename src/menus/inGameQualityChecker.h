#pragma once
// Applies the saved graphics quality inside a level (frame rate, physics
// step, shadows, fog, wheel effects), lets the player change it from a
// drop-down, and shows the blinking low-frame-rate warning.

#include "platform/engine/Behaviour.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Object.h"
#include "platform/engine/Rendering.h"
#include "platform/ui/Widgets.h"

namespace pc {

class inGameQualityChecker : public Behaviour {
 public:
  const char* typeName() const override { return "inGameQualityChecker"; }

  static inline Ref<inGameQualityChecker> mee;
  // The quality in force in this run: 0, 2 or 4.
  static inline int currentQuality = 4;

  Ref<GameObject> WarningBorder;
  Ref<Light> directionalLight;
  // Option 0 low, 1 medium, 2 high.
  Ref<Dropdown> QualityDropDown;

  void Awake() override;
  void Start() override;

  void SettingToLowQuality();
  void SettingToMedwQuality();
  void SettingToHighQuality();
  void OnChangeDropDownMenu();
  void ShowQualityChecker();

  static void ResetForLaunch();

 private:
  void Apply(int frameRate, float step, ShadowResolution resolution, LightShadows shadows, bool skidMarks, int fog,
             int option, int quality);
  void delayHide();
};

}  // namespace pc
