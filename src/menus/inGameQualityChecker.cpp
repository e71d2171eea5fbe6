/*
 * Turns a saved quality number into frame rate, physics step, shadow, fog and skid-mark settings,
 * and blinks a warning border on request. Start maps the number to one of three presets, each a
 * call of Apply, which also saves the preset's own number. The drop-down reaches the same presets
 * after switching the engine's quality level. ShowQualityChecker clears
 * HUDFPS::startCheckingQualityNow, and delayHide decides three seconds later whether to set it
 * again.
 */
#include "menus/inGameQualityChecker.h"

#include "foundation/PoliceCar_Gameconfigs.h"
#include "foundation/PrefKeys.h"
#include "foundation/WebViewController.h"
#include "menus/HUDFPS.h"
#include "menus/UI_manager.h"
#include "platform/engine/Application.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/engine/Time.h"

namespace pc {

void inGameQualityChecker::Awake() { mee = this; }

void inGameQualityChecker::Start() {
  // The level's sun, when the scene did not hand it over.
  if (!directionalLight) {
    auto lights = FindObjectsOfType<Light>();
    if (!lights.empty()) directionalLight = lights.front();
  }
  // An odd number shares the preset of the even one below it and is rewritten by Apply: a saved 3
  // runs as medium and is stored as 2.
  const int q = PrefKeys::QualityNew.Get();
  if (q == 0 || q == 1) {
    SettingToLowQuality();
  } else if (q == 2 || q == 3) {
    SettingToMedwQuality();
  } else if (q == 4 || q == 5) {
    SettingToHighQuality();
  } else {
    Debug::LogError("inGameQualityChecker: QualityNew " + std::to_string(q) +
                    " is outside 0..5; the scene's quality settings stay");
  }
}

// fog: 0 off, 1 unchanged.
void inGameQualityChecker::Apply(int frameRate, float step, ShadowResolution resolution, LightShadows shadows,
                                 bool skidMarks, int fog, int option, int quality) {
  Application::setTargetFrameRate(frameRate);
  Time::setFixedDeltaTime(step);
  if (directionalLight) {
    directionalLight->shadowResolution = resolution;
    directionalLight->shadows = shadows;
  }
  PoliceCar_Gameconfigs::requireSkidMarks = skidMarks;
  if (fog == 0) RenderSettings::setFog(false);
  // Moves the drop-down without raising its change event, so applying a preset does not set off
  // another one.
  if (QualityDropDown) QualityDropDown->SetValueWithoutNotify(option);
  currentQuality = quality;
  PrefKeys::QualityNew.Set(quality);
}

void inGameQualityChecker::SettingToLowQuality() {
  Apply(30, 0.04f, ShadowResolution::Low, LightShadows::Hard, false, 0, 0, 0);
}

void inGameQualityChecker::SettingToMedwQuality() {
  Apply(50, 0.03f, ShadowResolution::Low, LightShadows::Hard, true, 1, 1, 2);
}

void inGameQualityChecker::SettingToHighQuality() {
  Apply(PoliceCar_Gameconfigs::mytargetFrameRate, PoliceCar_Gameconfigs::myfixedDeltaTime, ShadowResolution::Medium,
        LightShadows::Soft, true, 0, 2, 4);
}

void inGameQualityChecker::OnChangeDropDownMenu() {
  if (!QualityDropDown) return;
  switch (QualityDropDown->value()) {
    case 0:
      // Options 0, 1 and 2 become levels 0, 2 and 4, the same numbers the presets save.
      QualitySettings::SetQualityLevel(0);
      SettingToLowQuality();
      break;
    case 1:
      QualitySettings::SetQualityLevel(2);
      SettingToMedwQuality();
      break;
    case 2:
      QualitySettings::SetQualityLevel(4);
      SettingToHighQuality();
      break;
    default:
      break;
  }
}

void inGameQualityChecker::ShowQualityChecker() {
  if (UI_manager::_instance) {
    const UI_manager& ui = *UI_manager::_instance;
    auto active = [](const Ref<GameObject>& page) { return page && page->activeSelf(); };
    if (active(ui.LevelSelection) || active(ui.CarSelection)) return;
  }
  if (WarningBorder) WarningBorder->SetActive(true);
  // Flips the border ten times a second; delayHide cancels the repetition by this name.
  InvokeRepeating("blinkwarning", 0.1f, 0.1f, [this] {
    if (WarningBorder) WarningBorder->SetActive(!WarningBorder->activeSelf());
  });
  HUDFPS::startCheckingQualityNow = false;
  Invoke("delayHide", 3, [this] { delayHide(); });
  WebViewController::ShowToastMsg("FPS running Low..!, Reduce Quality");
}

void inGameQualityChecker::delayHide() {
  if (WarningBorder) WarningBorder->SetActive(false);
  CancelInvoke("blinkwarning");
  const int q = PrefKeys::QualityNew.Get();
  // At 0 or 1 the low preset is already in force and there is nothing lower to suggest, so
  // checking stays off.
  HUDFPS::startCheckingQualityNow = q != 0 && q != 1;
}

// The static value outlives a scene, so a new launch in the same process has to put the initial 4
// back.
void inGameQualityChecker::ResetForLaunch() { currentQuality = 4; }

}  // namespace pc
