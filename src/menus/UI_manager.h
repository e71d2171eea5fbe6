#pragma once
// The menu scene's controller: its four pages and their fades, the garage
// (showroom, price and lock, buying with coins or a rewarded video, choosing
// the car that starts the car-jump scene), the music volume and mute toggle,
// the coin balance, and the quality step run before any level loads.

#include <array>
#include <string>
#include <vector>

#include "platform/engine/Behaviour.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Object.h"
#include "platform/engine/Rendering.h"
#include "platform/ui/Widgets.h"

namespace pc {

class MenuUI;

class UI_manager : public Behaviour {
 public:
  const char* typeName() const override { return "UI_manager"; }

  static inline Ref<UI_manager> _instance;
  static inline int watchVideoCarIndex = 0;
  static inline const std::array<const char*, 6> QualityNames{"Very Low", "Low",       "Medium",
                                                              "High",     "very High", "Ultra"};

  Ref<MenuUI> _menuUi;
  Ref<GameObject> MenuPanel, SettingsPanel, CarSelection, LevelSelection;
  Ref<Image> backGround;
  Ref<Image> Black;
  Ref<Slider> Volume_Slider;
  // The mixer's exposed music level, in decibels.
  std::string MusicMixer = "MusicVol";
  // The sound effects' slider and the mixer's level of every sound but the music, in decibels.
  Ref<Slider> Sound_Slider;
  std::string SoundMixer = "SoundVol";
  Ref<Slider> Quality;
  std::string Mute, Volume;  // the two faces (sprites) of the mute toggle
  Ref<GameObject> muteToggle;
  std::vector<Ref<GameObject>> cars;
  Ref<Button> Next, Previous, select;
  // The select button's label: "Buy" and the price on a locked car, "Select" on an owned one.
  Ref<Text> selectLabel;
  Ref<GameObject> Car_parent;
  Ref<Button> BuyButton;
  std::vector<int> carCost;
  Ref<GameObject> carPriceOvelay;
  Ref<Text> CarPriceText;
  Ref<Text> totalCoinsText;
  Ref<GameObject> Pop_up;
  Ref<GameObject> BuyAnimation;
  int totalCoins = 0;
  Ref<GameObject> propsAll;
  Ref<GameObject> FakeLoading;
  Ref<GameObject> purchasedPopup;
  Color BuyColor{1, 1, 1, 1};
  Ref<GameObject> watchVideoButton;
  Ref<GameObject> CloseButton;
  Vector3 originalCarPos{0, 0, 0};
  RenderPipelineAsset PIPELINE_HIGH{"PIPELINE_HIGH"};
  // A car became the player's (bought with coins or unlocked by a video),
  // with its index; the scene binds its celebration here.
  UIEvent<int> onCarOwned;

  void Awake() override;
  void OnEnable() override;
  void Start() override;

  void StartButton();
  void UpdateCoins();
  void openMenu();
  void openSettings();
  void openCarSelection();
  void openLevelSelection();
  void CloseAll();
  void SettingsButton();
  void Back();
  void LevelSelection_back();
  void BackInCarSelection();
  void BackInAchivmentsSelection();
  void On_BuyClick();
  void Buy_Check();
  void SelectButton();
  void delayLoadGame();
  void CheckPriceAndLock_kx();
  void setThisCarAsDefaultAsSelected();
  void setThisCarToUnlockWatchVideo();
  void watchVideoToUnlockCarNow_Click();
  void watchVideoToUnlockCarCloseClick();
  void hideBuyButtonOnCar();
  void BuyTween();
  void TweenCar();
  void tweenCompleted();
  void VolumeSlider(float SliderValue);
  void SoundSlider(float SliderValue);
  void mute();
  // Showroom arrows: view the next or the previous car.
  void NextCar();
  void PreviousCar();
  static void pageQualityAlwaysHigh();

  // Maps the saved quality to engine settings before a level scene loads;
  // small devices fall back to medium quality.
  static void PreLevelQuality();
  // Set once a scene load from the menu is on its way; further buy, select
  // and level taps are ignored until the next menu scene. Whatever ends
  // without the load (a declined offer, a refused choice) clears it.
  static bool LoadPending() { return s_loadPending; }
  static void SetLoadPending() { s_loadPending = true; }
  static void ClearLoadPending() { s_loadPending = false; }

  // Car c is owned: car 0 always, any other when its key is stored.
  static bool Owned(int c);
  int ViewedCar() const;
  int PriceOf(int c) const;

  static void ResetForLaunch();

 private:
  void PopUpCompleted();
  bool BannerPlaying() const;
  Routine LoadAfterBanner();
  void ShowLoadingAndLoad();
  void ShowPage(const Ref<GameObject>& page);
  void SetCarActive(int c, bool on);
  void SetAllCarsActive(bool on);
  static inline bool s_loadPending = false;
  bool m_waitingForBanner = false;
};

}  // namespace pc
