/*
 * Opens and locks the level buttons from the stored unlock count and takes a tapped level through
 * to its scene load. A tap goes through levelshift, which raises the load flag shared with
 * UI_manager, to loadToANotherScene, which either loads at once or first offers a new car.
 * Declining the offer lowers the flag again, so the page stays usable.
 */
#include "menus/Level_selection_UI.h"

#include "engagement/WelcomeGiftPage.h"

#include "foundation/PrefKeys.h"
#include "menus/UI_manager.h"
#include "platform/engine/Log.h"
#include "platform/engine/SceneManager.h"
#include "platform/tween/Tween.h"
#include "services/AwaitedFields.h"
#include "services/Firebase_Manager_kx.h"

namespace pc {

void Level_selection_UI::Awake() { max = this; }

void Level_selection_UI::OnEnable() {
  TweenUI(StartAfter);
  // 0.75 lies three quarters of the way along the list.
  if (needToShowLockedFirst && myScrollRect) myScrollRect->horizontalNormalizedPosition = 0.75f;
  // A level opened while the page was away shows open when it comes back.
  if (m_started) RefreshLocks();
}

// OnEnable comes before the first Start, so m_started keeps it from reading the count before the
// default of 1 is stored.
void Level_selection_UI::Start() {
  if (!PrefKeys::TotalUnlockedLevels.Has()) PrefKeys::TotalUnlockedLevels.Set(1);
  RefreshLocks();
  m_started = true;
}

void Level_selection_UI::RefreshLocks() {
  const int n = PrefKeys::TotalUnlockedLevels.Get();
  for (size_t j = 0; j < buttons.size(); ++j) {
    GameObject* b = buttons[j].get();
    if (!b) continue;
    // With 5 levels unlocked but levelsInContent at 3, buttons 0 to 2 open and the rest stay
    // locked.
    const bool shipped = levelsInContent < 0 || static_cast<int>(j) < levelsInContent;
    const bool open = static_cast<int>(j) < n && shipped;
    if (auto* button = b->GetComponent<Button>()) button->interactable = open;
    Transform& t = b->transform();
    if (t.childCount() < 2) {
      Debug::LogError("Level_selection_UI: level button " + b->name() + " has no lock picture (second child)");
      continue;
    }
    t.GetChild(1)->gameObject()->SetActive(!open);
  }
}

void Level_selection_UI::levelshift(int levelnumber) {
  // A second tap while the level is on its way would start a second load.
  if (UI_manager::LoadPending()) return;
  UI_manager::SetLoadPending();
  SelectedLevelTemp = levelnumber;
  if (fakeLoadingImg) fakeLoadingImg->SetActive(true);
  loadToANotherScene();
}

void Level_selection_UI::loadToANotherScene() {
  const int L = SelectedLevelTemp;
  PrefKeys::CurrentLevel.Set(L);
  // The offer appears only when the selected car's index is below the one CarForLevel gives and
  // the remote switch is on.
  if (PrefKeys::SelectedCar.Get() >= WelcomeGiftPage::CarForLevel(L) || !Firebase_Manager_kx::needUpgradeCarWatch) {
    delayLoadGame();
    return;
  }
  // The offer may be answered after this page is gone, so both callbacks hold a Ref and test it
  // before use.
  Ref<Level_selection_UI> self = this;
  auto load = [self] {
    if (self) self->delayLoadGameWithNewCar();
  };
  // Declined, the level waits for no load: the page takes taps again.
  auto decline = [self] {
    UI_manager::ClearLoadPending();
    if (self && self->fakeLoadingImg) self->fakeLoadingImg->SetActive(false);
  };
  if (WelcomeGiftPage::instance && WelcomeGiftPage::instance->Open_UnlockNewCar(this, load, decline)) return;
  // Without the new-car offer the player still reaches the level.
  Debug::LogWarning("Level_selection_UI: no new-car offer in this build; loading the level");
  delayLoadGame();
}

void Level_selection_UI::delayLoadGame() {
  UI_manager::PreLevelQuality();
  SceneManager::LoadSceneAsync("Zantorel");
  Firebase_Manager_kx::LoadAICARS_Data_ForThisLevels();
}

void Level_selection_UI::delayLoadGameWithNewCar() {
  Invoke("delayLoadGame", 0.5f, [this] { delayLoadGame(); });
}

void Level_selection_UI::TweenUI(float wait) {
  for (size_t j = 0; j < buttons.size(); ++j) {
    GameObject* b = buttons[j].get();
    if (!b) continue;
    // The tween grows back to the scale it finds, so one cut short earlier must not leave a
    // smaller target.
    b->transform().setLocalScale({1, 1, 1});
    // With StartAfter and wait both 1, button 2 starts after 1 + (1 + 2) * 0.05 = 1.15 seconds.
    Tween::ScaleFrom(b)
        .x(0)
        .y(0)
        .local()
        .time(0.5f)
        .delay(wait + (StartAfter + static_cast<float>(j)) * 0.05f)
        .ease(Ease::spring)
        .Start();
  }
  for (const Ref<GameObject>* go : {&Header, &backButton}) {
    Tween::ScaleFrom(go->get()).x(0).y(0).local().time(0.5f).delay(wait + StartAfter * 0.1f).ease(Ease::spring).Start();
  }
}

void Level_selection_UI::ResetForLaunch() {
  SelectedLevelTemp = 0;
  needToShowLockedFirst = false;
}

}  // namespace pc
