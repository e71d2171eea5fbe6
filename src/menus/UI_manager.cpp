/*
 * Drives the menu scene from its first page to the load of the car-jump scene. Each page opener
 * closes all pages, sets up the fade and shows its own. The garage works on
 * CarSelection_Mini_kx::carIndex: CheckPriceAndLock_kx shows that car, Buy_Check charges for it if
 * needed, and SelectButton stores it and starts the load. s_loadPending spans that path, so a
 * second tap cannot buy or load twice, and a path that ends without a load must clear it.
 * PreLevelQuality runs just before the load, because the menu itself stays at high quality.
 */
#include "menus/UI_manager.h"

#include "ads/AdManager.h"
#include "foundation/CarTable.h"
#include "foundation/PoliceCar_Gameconfigs.h"
#include "foundation/PrefKeys.h"
#include "foundation/SoundManager.h"
#include "foundation/Utils_kx.h"
#include "menus/Buy.h"
#include "menus/CarSelection_Mini_kx.h"
#include "menus/CoinCounterManager.h"
#include "menus/Level_selection_UI.h"
#include "menus/MenuUI.h"
#include "menus/carSelectionUI.h"
#include "menus/inGameQualityChecker.h"
#include "platform/engine/Application.h"
#include "platform/engine/Audio.h"
#include "platform/engine/DeviceProfile.h"
#include "platform/engine/Log.h"
#include "platform/engine/SceneManager.h"
#include "platform/engine/Time.h"
#include "platform/engine/Trace.h"
#include "platform/tween/Tween.h"
#include "services/Firebase_Manager_kx.h"

namespace pc {
namespace {

void Play(std::string_view sound) {
  if (SoundManager::_instance) SoundManager::_instance->play(sound);
}

void Report(AdManager::PageType page, int level) {
  if (AdManager::instance) AdManager::instance->RunActions(page, level);
}

void ScaleOne(GameObject* go) {
  if (go) go->transform().setLocalScale({1, 1, 1});
}
template <class T>
void ScaleOne(const Ref<T>& c) {
  if (c) c->transform().setLocalScale({1, 1, 1});
}

void SetActive(const Ref<GameObject>& go, bool on) {
  if (go) go->SetActive(on);
}
// For a component, the whole object it sits on is switched, not the component alone.
template <class T>
void SetActive(const Ref<T>& c, bool on) {
  if (c) c->gameObject()->SetActive(on);
}

// Both limits must hold, and they differ at the edge: exactly 560 of graphics memory fails,
// exactly 1000 of system memory passes.
bool EnoughMemory() { return SystemInfo::graphicsMemorySize() > 560 && SystemInfo::systemMemorySize() >= 1000; }

// Lowers the frame rate, physics step, skid marks and fog together with the quality level. It also
// overwrites the stored QualityNew, so a saved 5 becomes 2 for later launches too.
void MediumFallback() {
  Application::setTargetFrameRate(50);
  Time::setFixedDeltaTime(0.03f);
  QualitySettings::SetQualityLevel(2);
  PoliceCar_Gameconfigs::requireSkidMarks = false;
  RenderSettings::setFog(false);
  inGameQualityChecker::currentQuality = 2;
  PrefKeys::QualityNew.Set(2);
  // The key is marked only when the toast can be shown, so the notice is not used up while there
  // is no AdManager.
  if (AdManager::instance && !PrefKeys::JarWarningGiven.Has()) {
    PrefKeys::JarWarningGiven.Mark();
    AdManager::ShowToast("MED Quality Selected..!");
  }
}

}  // namespace

bool UI_manager::Owned(int c) { return c == 0 || CarOwnedKey::Has(c); }

// An index outside the showroom is repaired in the shared carIndex too, so later readers see the
// same car. An empty showroom also gives 0, so callers that index `cars` must test for empty
// first.
int UI_manager::ViewedCar() const {
  const int c = CarSelection_Mini_kx::carIndex;
  if (c < 0 || static_cast<size_t>(c) >= cars.size()) {
    Debug::LogError("UI_manager: viewed car " + std::to_string(c) + " is not in the showroom of " +
                    std::to_string(cars.size()) + " cars; viewing car 0");
    CarSelection_Mini_kx::carIndex = 0;
    return 0;
  }
  return c;
}

// A car beyond the scene's price list takes its price from CarTable, so a short list never causes
// a read past its end.
int UI_manager::PriceOf(int c) const {
  if (c >= 0 && static_cast<size_t>(c) < carCost.size()) return carCost[c];
  return CarTable::Default(c).price;
}

void UI_manager::Awake() {
  _instance = this;
  // The flag is static and outlives the scene that set it; left up, it would block every buy and
  // level tap after the return to the menu.
  s_loadPending = false;
  if (Quality) {
    Quality->minValue = 0;
    Quality->maxValue = 2;
    Quality->wholeNumbers = true;
  }
  if (!PrefKeys::QualityNew.Has()) PrefKeys::QualityNew.Set(4);
  if (Quality) Quality->setValue(static_cast<float>(PrefKeys::QualityNew.Get()));
}

void UI_manager::OnEnable() { _instance = this; }

void UI_manager::Start() {
  if (cars.size() > carCost.size()) {
    Debug::LogError("UI_manager: " + std::to_string(carCost.size()) + " prices for " + std::to_string(cars.size()) +
                    " cars; the others use the default prices");
  }
  // Taken before StartButton below, since showing a car there moves it to this position.
  if (!cars.empty() && cars[0]) {
    originalCarPos = cars[0]->transform().position();
  } else {
    Debug::LogError("UI_manager: the showroom has no car; the garage shows nothing");
  }
  pageQualityAlwaysHigh();
  Play("MenuMusic");
  if (Quality) Quality->setValue(static_cast<float>(PrefKeys::Quality.Get()));
  totalCoins = PrefKeys::InGameCoins.Get();
  // The scene opens on the garage, not on the menu page, through the same path as a tap.
  StartButton();
  UpdateCoins();
  SetActive(carPriceOvelay, false);
  SetActive(CarPriceText, false);
  Invoke("delayCarsActive", 0.1f, [this] { SetActive(Car_parent, true); });
  Invoke("delayProps", 0.3f, [this] { SetActive(propsAll, true); });
  // The toggle's face follows the pause, which outlives the menu scene.
  if (muteToggle) {
    if (auto* image = muteToggle->GetComponent<Image>()) image->sprite = AudioListener::pause() ? Mute : Volume;
  }
  Report(AdManager::PageType::Menu, 1);
}

void UI_manager::StartButton() {
  Play("Click2");
  openCarSelection();
  Report(AdManager::PageType::Upgrade, Level_selection_UI::SelectedLevelTemp);
}

void UI_manager::UpdateCoins() {
  totalCoins = PrefKeys::InGameCoins.Get();
  if (totalCoinsText) totalCoinsText->text = std::to_string(totalCoins);
}

void UI_manager::CloseAll() {
  for (const Ref<GameObject>* page : {&MenuPanel, &SettingsPanel, &CarSelection, &LevelSelection}) {
    SetActive(*page, false);
  }
}

// Only openings are traced; CloseAll hides pages without a record.
void UI_manager::ShowPage(const Ref<GameObject>& page) {
  SetActive(page, true);
  if (page) Trace::Record("page", {{"name", page->name()}, {"open", true}});
}

void UI_manager::openMenu() {
  CloseAll();
  if (backGround) {
    SetActive(backGround, true);
    backGround->SetAlpha(0);
    backGround->CrossFadeAlpha(1, 0.5f);
  }
  // Before the page shows: its entrance then grows the buttons back to 1.
  if (_menuUi) {
    for (const Ref<GameObject>& b : _menuUi->buttons) ScaleOne(b.get());
    ScaleOne(_menuUi->Startbutton.get());
  }
  ShowPage(MenuPanel);
  Report(AdManager::PageType::Upgrade, Level_selection_UI::SelectedLevelTemp);
}

void UI_manager::openSettings() {
  CloseAll();
  if (backGround) backGround->SetAlpha(0);
  if (Black) Black->SetAlpha(1);
  if (backGround) backGround->CrossFadeAlpha(0.5f, 1);
  ShowPage(SettingsPanel);
}

// The black cover is made opaque first and then fades out over a second, revealing the garage.
// Each opening goes back to the stored car, whichever one was viewed before.
void UI_manager::openCarSelection() {
  CloseAll();
  if (Black) Black->SetAlpha(1);
  SetActive(backGround, false);
  if (Black) Black->CrossFadeAlpha(0, 1);
  ShowPage(CarSelection);
  setThisCarAsDefaultAsSelected();
  Report(AdManager::PageType::Upgrade, Level_selection_UI::SelectedLevelTemp);
}

void UI_manager::openLevelSelection() {
  CloseAll();
  if (Black) Black->SetAlpha(1);
  SetActive(backGround, true);
  if (Black) Black->CrossFadeAlpha(0, 1);
  ShowPage(LevelSelection);
  Report(AdManager::PageType::LvlSelection, Level_selection_UI::SelectedLevelTemp);
}

void UI_manager::SettingsButton() {
  Play("CLICK");
  openSettings();
}

void UI_manager::Back() {
  Play("BACK");
  openCarSelection();
}

void UI_manager::LevelSelection_back() {
  Play("BACK");
  openCarSelection();
}

void UI_manager::BackInCarSelection() {
  Play("BACK");
  openMenu();
}

void UI_manager::BackInAchivmentsSelection() {
  Play("BACK");
  openMenu();
}

void UI_manager::On_BuyClick() { Buy_Check(); }

void UI_manager::SetCarActive(int c, bool on) {
  if (c >= 0 && static_cast<size_t>(c) < cars.size() && cars[c]) cars[c]->SetActive(on);
}

void UI_manager::SetAllCarsActive(bool on) {
  for (const Ref<GameObject>& car : cars) SetActive(car, on);
}

// A tap on the garage's main button ends in one of four ways: the rewarded video while its button
// shows, a purchase, a plain selection of an owned car, or the "too little" pop-up. With 500 coins
// and a price of 300, the purchase stores 200 and goes on to the selection by itself.
void UI_manager::Buy_Check() {
  if (s_loadPending) return;  // the chosen car's scene is already on its way
  if (watchVideoButton && watchVideoButton->activeSelf()) {
    watchVideoToUnlockCarNow_Click();
    return;
  }
  if (cars.empty()) {
    Debug::LogError("UI_manager: no car to buy in an empty showroom");
    return;
  }
  const int c = ViewedCar();
  const int price = PriceOf(c);
  // Read afresh from storage, since the member may be behind a balance changed elsewhere.
  totalCoins = PrefKeys::InGameCoins.Get();
  const bool owned = CarOwnedKey::Has(c);
  if (totalCoins >= price || owned || c == 0) {
    Play("BUY");
    SetActive(BuyAnimation, true);
    SetActive(CarPriceText, false);
    SetActive(carPriceOvelay, false);
    // Car 0 comes through here once, while its key is not yet stored: it is marked as owned
    // without a charge, a pop-up or the onCarOwned event.
    if (!owned) {
      if (c != 0) totalCoins -= price;  // the starter is free
      CoinCounterManager::CountTo(totalCoinsText.get(), totalCoins);
      Debug::Log("car cost : " + std::to_string(price));
      hideBuyButtonOnCar();
      if (c != 0) SetActive(purchasedPopup, true);
      PrefKeys::InGameCoins.Set(totalCoins);  // coins before ownership
      CarOwnedKey::Mark(c);
      if (selectLabel) selectLabel->text = "Select";
      if (c != 0) onCarOwned.Invoke(c);
    }
    // Raised now and not when SelectButton runs, so a tap within the half second cannot buy again.
    s_loadPending = true;
    Invoke("SelectButton", 0.5f, [this] { SelectButton(); });
    return;
  }
  Application::Vibrate();
  Debug::Log("you cant buy " + std::to_string(totalCoins));
  CoinCounterManager::showCounterTextAt(totalCoinsText.get(), 0, 1);  // the balance shakes: too little
  if (Pop_up) {
    Pop_up->SetActive(true);
    Tween::ScaleFrom(Pop_up.get())
        .x(0)
        .y(0)
        .local()
        .time(0.5f)
        .delay(0.2f)
        .ease(Ease::spring)
        .onComplete([this] { PopUpCompleted(); })
        .Start();
  }
}

void UI_manager::PopUpCompleted() {
  Invoke("PopUPsetActive", 0.5f, [this] { SetActive(Pop_up, false); });
}

// Does not test s_loadPending, because Buy_Check has already raised it by the time this runs; the
// test would stop every purchase from loading.
void UI_manager::SelectButton() {
  // Reached from a tap too: only once per menu scene, and only for an owned car.
  if (IsInvoking("delayLoadGame") || m_waitingForBanner) return;
  // An empty showroom counts as car 0, which is always owned, so the game can still start.
  const int c = cars.empty() ? 0 : ViewedCar();
  if (!Owned(c)) {
    SetActive(purchasedPopup, false);
    Debug::LogError("UI_manager: car " + std::to_string(c) + " is not owned; choose it with buy");
    // Without this the refused choice would leave all further buy and level taps ignored.
    s_loadPending = false;
    return;
  }
  s_loadPending = true;
  PrefKeys::SelectedCar.Set(c);
  Play("CLICK");
  if (BannerPlaying()) {
    StartRoutine(LoadAfterBanner());
  } else {
    ShowLoadingAndLoad();
  }
}

// A missing banner object or Buy component counts as not playing, so the load goes ahead at once.
bool UI_manager::BannerPlaying() const {
  const Buy* banner = BuyAnimation ? BuyAnimation->GetComponent<Buy>() : nullptr;
  return banner && banner->playing();
}

// The new car's banner plays out before the loading cover hides it and the scene goes.
Routine UI_manager::LoadAfterBanner() {
  // Covers the wait during which "delayLoadGame" is not yet scheduled and IsInvoking cannot hold
  // off a second selection.
  m_waitingForBanner = true;
  co_await WaitUntil([this] { return !BannerPlaying(); });
  m_waitingForBanner = false;
  ShowLoadingAndLoad();
}

void UI_manager::ShowLoadingAndLoad() {
  // The news of the purchase stays up beside the banner until the cover comes.
  SetActive(purchasedPopup, false);
  SetActive(FakeLoading, true);
  // The half second lets the cover appear before the load begins.
  Invoke("delayLoadGame", 0.5f, [this] { delayLoadGame(); });
}

void UI_manager::delayLoadGame() {
  PreLevelQuality();
  SceneManager::LoadSceneAsync("Zantorel_carJump");
  Firebase_Manager_kx::LoadAICARS_Data_ForThisLevels();
}

// The order of the branches matters: memory is tested before the high settings, so a saved 5 gives
// level 4 on a large device and medium on a small one. A saved 0 or 1 gives level 1 whatever the
// memory. Out of range, -1 changes nothing, while 7 changes nothing on a large device and falls to
// medium on a small one.
void UI_manager::PreLevelQuality() {
  const int q = PrefKeys::QualityNew.Get();
  const bool enough = EnoughMemory();
  if (q < 0 || q > 5) {
    Debug::LogError("QualityNew " + std::to_string(q) + " is outside 0..5; " +
                    (enough || q < 0 ? "the scene's quality settings stay" : "falling back to medium"));
  }
  if (q == 0 || q == 1) {
    QualitySettings::SetQualityLevel(1);
  } else if (q >= 2 && !enough) {
    MediumFallback();
  } else if (q == 4 || q == 5) {
    QualitySettings::SetQualityLevel(4);
  } else if (q == 2 || q == 3) {
    MediumFallback();
  }
}

// Shows the car at carIndex and sets its price, lock and label. All cars are hidden first, so only
// the viewed one remains in the showroom.
void UI_manager::CheckPriceAndLock_kx() {
  SetAllCarsActive(false);
  // Must come before ViewedCar, whose fallback of 0 would be no valid index into an empty list.
  if (cars.empty()) {
    Debug::LogError("UI_manager: no car to show in an empty showroom");
    return;
  }
  const int c = ViewedCar();
  ScaleOne(CarPriceText);
  BuyTween();
  SetActive(BuyAnimation, false);
  Play("Swish_for_Car");
  SetCarActive(c, false);
  if (CarPriceText) CarPriceText->text = Utils_kx::toStringFast(PriceOf(c));
  const bool locked = !Owned(c);
  SetActive(carPriceOvelay, locked);
  SetActive(CarPriceText, locked);
  if (selectLabel) selectLabel->text = locked ? "Buy " + Utils_kx::toStringFast(PriceOf(c)) : "Select";
  if (BuyButton) {
    if (auto* image = BuyButton->gameObject()->GetComponent<Image>()) image->color = Color{1, 1, 1, 0};
    ScaleOne(BuyButton);
  }
  // Refreshes the arrows as well, so they match the car now shown.
  TweenCar();
  if (cars[c]) {
    cars[c]->transform().setPosition(originalCarPos);
    cars[c]->SetActive(true);
  }
}

// A bad stored index is replaced for this showing only; the stored value changes when a car is
// next selected.
void UI_manager::setThisCarAsDefaultAsSelected() {
  ScaleOne(CarPriceText);
  ScaleOne(BuyButton);
  int id = PrefKeys::SelectedCar.Get();
  if (id < 0 || static_cast<size_t>(id) >= cars.size()) {
    Debug::LogError("UI_manager: stored Selected_Car " + std::to_string(id) + " is not one of the " +
                    std::to_string(cars.size()) + " cars; showing car 0");
    id = 0;
  }
  // Without a CarSelection_Mini_kx instance the index is set and the showroom refreshed directly,
  // so the garage still shows a car.
  if (CarSelection_Mini_kx::mee) {
    CarSelection_Mini_kx::mee->onMiniCarClick(id);
    CarSelection_Mini_kx::mee->moveSliderToThisCar(id);
  } else {
    CarSelection_Mini_kx::carIndex = id;
    CheckPriceAndLock_kx();
  }
}

// Offers the first car not owned, counting from 1 because car 0 is always owned: with 1 and 2
// owned, the offer is car 3. When all are owned it returns before touching the page.
void UI_manager::setThisCarToUnlockWatchVideo() {
  int offer = -1;
  for (int i = 1; i < static_cast<int>(cars.size()); ++i) {
    if (!CarOwnedKey::Has(i)) {
      offer = i;
      break;
    }
  }
  if (offer < 0) return;
  // Set before TweenCar, which reads it to enable or disable the arrows.
  CarSelection_Mini_kx::carIndex = offer;
  SetAllCarsActive(false);
  ScaleOne(Car_parent.get());
  ScaleOne(CarPriceText);
  ScaleOne(BuyButton);
  SetActive(carPriceOvelay, false);
  SetActive(CarPriceText, false);
  TweenCar();
  watchVideoCarIndex = offer;
  SetCarActive(offer, true);
  SetActive(watchVideoButton, true);
  // The way out of the offer appears only after two seconds.
  Invoke("delayClosebutton", 2, [this] { SetActive(CloseButton, true); });
  if (carSelectionUI::max) {
    for (const Ref<GameObject>& b : carSelectionUI::max->buttons) SetActive(b, false);
  }
}

// A reward marks the car as owned and then passes through Buy_Check, which finds it owned, charges
// nothing and goes on to the selection. Closing the video early or losing this object leaves
// everything as it was.
void UI_manager::watchVideoToUnlockCarNow_Click() {
  if (!AdManager::instance) return;
  Ref<UI_manager> self = this;
  AdManager::instance->ShowRewardVideoWithCallback([self](bool rewarded) {
    if (!rewarded || !self) return;
    const int offered = watchVideoCarIndex;
    CarOwnedKey::Mark(offered);
    PrefKeys::SelectedCar.Set(offered);
    // Has to come before Buy_Check: while the video button is active, Buy_Check would start
    // another video instead of selecting the car.
    self->watchVideoToUnlockCarCloseClick();
    // The video paid for the offered car: a car tapped meanwhile is not the one bought.
    if (CarSelection_Mini_kx::mee) {
      CarSelection_Mini_kx::mee->onMiniCarClick(offered);
    } else {
      CarSelection_Mini_kx::carIndex = offered;
    }
    self->Buy_Check();
    // Raised here because Buy_Check raises it only for a car that was not owned yet.
    self->onCarOwned.Invoke(offered);
    // Players count cars from 1, so index 3 is announced as car 4.
    AdManager::ShowToast("Unlocked New Car " + std::to_string(offered + 1));
  });
}

// Undoes the offer's changes to the page: both of its buttons go, and the car buttons return at
// full size.
void UI_manager::watchVideoToUnlockCarCloseClick() {
  SetActive(CloseButton, false);
  SetActive(watchVideoButton, false);
  if (carSelectionUI::max) {
    for (const Ref<GameObject>& b : carSelectionUI::max->buttons) {
      SetActive(b, true);
      ScaleOne(b.get());
    }
  }
}

// Only the picture turns transparent; the button object stays active.
void UI_manager::hideBuyButtonOnCar() {
  BuyColor.a = 0;
  if (BuyButton) {
    if (auto* image = BuyButton->gameObject()->GetComponent<Image>()) image->color = BuyColor;
  }
}

void UI_manager::BuyTween() {
  if (BuyButton) {
    Tween::ScaleFrom(BuyButton->gameObject()).x(0).y(1).local().time(0.5f).delay(0.2f).ease(Ease::spring).Start();
  }
  if (CarPriceText) {
    Tween::ScaleFrom(CarPriceText->gameObject()).x(0).y(0.5f).local().time(0.5f).delay(0.4f).ease(Ease::spring).Start();
  }
}

void UI_manager::TweenCar() {
  ScaleOne(Car_parent.get());
  tweenCompleted();
}

void UI_manager::tweenCompleted() {
  const int c = CarSelection_Mini_kx::carIndex;
  // The size is cast before 1 is taken off, so an empty list gives -1 and not a huge unsigned
  // number. With 5 cars, Next goes dead at index 4 and Previous at 0.
  if (Next) Next->interactable = c < static_cast<int>(cars.size()) - 1;
  if (Previous) Previous->interactable = c != 0;
}

// Stops at the last car without wrapping round, and does nothing when there is no
// CarSelection_Mini_kx instance to take the click.
void UI_manager::NextCar() {
  const int c = CarSelection_Mini_kx::carIndex + 1;
  if (c >= static_cast<int>(cars.size())) return;
  if (CarSelection_Mini_kx::mee) {
    CarSelection_Mini_kx::mee->onMiniCarClick(c);
    CarSelection_Mini_kx::mee->moveSliderToThisCar(c);
  }
}

void UI_manager::PreviousCar() {
  const int c = CarSelection_Mini_kx::carIndex - 1;
  if (c < 0) return;
  if (CarSelection_Mini_kx::mee) {
    CarSelection_Mini_kx::mee->onMiniCarClick(c);
    CarSelection_Mini_kx::mee->moveSliderToThisCar(c);
  }
}

void UI_manager::VolumeSlider(float SliderValue) {
  // A slider at 0 is silence (-80 dB), not minus infinity.
  AudioMixer::SetFloat(MusicMixer, AudioMixer::LinearToDecibels(SliderValue));
}

void UI_manager::SoundSlider(float SliderValue) {
  AudioMixer::SetFloat(SoundMixer, AudioMixer::LinearToDecibels(SliderValue));
}

// The face and the pause are flipped separately; they agree because Start sets the face from the
// pause.
void UI_manager::mute() {
  Play("CLICK");
  if (muteToggle) {
    if (auto* image = muteToggle->GetComponent<Image>()) image->sprite = image->sprite == Mute ? Volume : Mute;
  }
  AudioListener::setPause(!AudioListener::pause());
}

// Static, so it can run before a menu exists; the pipeline is then named directly. The saved
// quality is left alone and applied later by PreLevelQuality.
void UI_manager::pageQualityAlwaysHigh() {
  QualitySettings::SetQualityLevel(4);
  GraphicsSettings::setRenderPipeline(_instance ? _instance->PIPELINE_HIGH : RenderPipelineAsset{"PIPELINE_HIGH"});
}

// Restores the statics by hand, as they outlive the scene's objects.
void UI_manager::ResetForLaunch() {
  watchVideoCarIndex = 0;
  s_loadPending = false;
}

}  // namespace pc
