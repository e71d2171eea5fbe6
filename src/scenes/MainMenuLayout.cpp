// Where the menu's elements sit on the 1280 x 720 reference screen (the
// centre is 0, 0; y up) and how large they are; corner elements hold on to
// their corner when the window's shape differs.
#include "scenes/MainMenuLayout.h"

#include <algorithm>
#include <vector>

#include "platform/engine/Transform.h"
#include "platform/ui/Widgets.h"
#include "scenes/ScreenLayout.h"

namespace pc {
namespace {

constexpr Vector2 kButton{220, 70};

const Placement kPlacements[] = {
    {"Title", {0, 300}, {640, 80}, kTop},
    {"Toast", {0, -240}, {640, 70}},
    // The garage: coins and shortcuts in the corners, the car's arrows, its
    // statistics on the left, buy or select below it, the car list at the bottom.
    {"CarSelection/Coins", {-510, 300}, {200, 56}, kTopLeft},
    {"CarSelection/GetCoinsButton", {-510, 225}, {200, 60}, kTopLeft},
    {"CarSelection/SettingsButton", {510, 300}, kButton, kTopRight},
    {"CarSelection/LevelsButton", {510, 215}, kButton, kTopRight},
    {"CarSelection/UnlockByVideoButton", {510, 130}, kButton, kTopRight},
    {"CarSelection/VAdsIndicator", {-510, 150}, {200, 60}, kTopLeft},
    {"CarSelection/SpinButton", {510, 45}, kButton, kTopRight},
    {"CarSelection/RateButton", {510, -40}, kButton, kTopRight},
    {"CarSelection/SocialBtns", {510, -125}, kButton, kTopRight},
    {"CarSelection/BackButton", {-510, -300}, kButton, kBottomLeft},
    {"CarSelection/PreviousButton", {-270, 20}, {80, 80}},
    {"CarSelection/NextButton", {300, 20}, {80, 80}},
    {"CarSelection/SelectButton", {0, -180}, {240, 76}},
    {"CarSelection/SelectArrows", {0, -180}, {420, 76}},
    {"CarSelection/SelectArrows/arrowRight", {-175, 0}, {56, 48}},
    {"CarSelection/SelectArrows/arrowLeft", {175, 0}, {56, 48}},
    // A clear tap area over the viewed car; the lock covers the car above its price.
    {"CarSelection/BuyButton", {0, 20}, {420, 240}},
    {"CarSelection/PriceText", {0, -110}, {300, 44}},
    {"CarSelection/LockOverlay", {0, 30}, {420, 220}},
    {"CarSelection/WatchVideoButton", {0, -100}, {400, 70}},
    {"CarSelection/CloseButton", {230, 130}, {64, 64}},
    {"CarSelection/NotEnoughCoins", {0, 60}, {480, 120}},
    {"CarSelection/Purchased", {0, 205}, {480, 90}},  // above the banner, which flies in across the car
    // The banner's pieces at rest; each flies in from its own side.
    {"CarSelection/BuyAnimation/Top", {0, -128}, {520, 100}},
    {"CarSelection/BuyAnimation/Bottom", {0, 128}, {520, 60}},
    {"CarSelection/BuyAnimation/Left", {0, -73}, {360, 24}},
    {"CarSelection/BuyAnimation/Right", {-144, 50}, {200, 24}},
    {"CarSelection/CarDetails", {-500, -20}, {260, 220}, {0, 0.5f}},
    {"CarSelection/CarDetails/SpeedVideoButton", {120, 60}, {48, 48}},
    {"CarSelection/CarDetails/AccelerationVideoButton", {120, 0}, {48, 48}},
    {"CarSelection/CarDetails/SuspensionVideoButton", {120, -60}, {48, 48}},

    // The main page: one column of choices.
    {"MenuPanel/StartButton", {0, 170}, {300, 80}},
    {"MenuPanel/LevelsButton", {0, 85}, {300, 70}},
    {"MenuPanel/SettingsButton", {0, 5}, {300, 70}},
    {"MenuPanel/RateButton", {-160, -85}, kButton},
    {"MenuPanel/ShareButton", {160, -85}, kButton},
    {"MenuPanel/AchievementsButton", {-160, -170}, kButton},
    {"MenuPanel/LeaderBoardButton", {160, -170}, kButton},
    // Settings.
    {"SettingsPanel/Title", {0, 245}, {600, 80}},
    {"SettingsPanel/MusicVolume", {0, 150}, {520, 40}},
    {"SettingsPanel/SoundVolume", {0, 72}, {520, 40}},
    {"SettingsPanel/Quality", {0, -6}, {520, 40}},
    // Each slider's name just above it, moving in with it.
    {"SettingsPanel/MusicVolume/Caption", {0, 38}, {520, 34}},
    {"SettingsPanel/SoundVolume/Caption", {0, 38}, {520, 34}},
    {"SettingsPanel/Quality/Caption", {0, 38}, {520, 34}},
    {"SettingsPanel/QualityDropDown", {0, -75}, {320, 60}},
    {"SettingsPanel/MuteButton", {0, -160}, kButton},
    {"SettingsPanel/BackButton", {0, -248}, kButton},
    // Following the game on the left, writing to its makers on the right.
    {"SettingsPanel/FBLike", {-480, 130}, kButton, {0, 0.5f}},
    {"SettingsPanel/FBShare", {-480, 50}, kButton, {0, 0.5f}},
    {"SettingsPanel/TwitterFollow", {-480, -30}, kButton, {0, 0.5f}},
    {"SettingsPanel/InstagramFollow", {-480, -110}, kButton, {0, 0.5f}},
    {"SettingsPanel/YoutubeSubscribe", {-480, -190}, kButton, {0, 0.5f}},
    {"SettingsPanel/ContactUs", {480, 130}, kButton, {1, 0.5f}},
    // Level selection: two rows of five.
    {"LevelSelection/Header", {0, 232}, {600, 60}, kTop},  // below the menu title
    {"LevelSelection/BackButton", {-510, -300}, kButton, kBottomLeft},
    {"LevelSelection/Levels", {0, 5}, {1100, 400}},
};

// The row of small cars along the foot of the garage, right of the Back button
// (which holds the bottom-left corner, so the gap only grows in a wider
// window; a narrower one gains height, never width). The garage frames the
// chosen car with a 256 x 128 border, so a car's button is a little smaller
// than that in the row's own units, and the row is drawn at the scale that
// fits every car into its room.
void LayOutMiniCars(Transform& row) {
  constexpr float kPitch = 270, kRoom = 810, kLargest = 0.5f;
  std::vector<Transform*> cars;
  for (Transform* child : row.children()) {
    if (child->gameObject()->GetComponent<Button>()) cars.push_back(child);
  }
  const float count = static_cast<float>(std::max<size_t>(cars.size(), 1));
  const float scale = std::min(kLargest, kRoom / (kPitch * count));
  Place(row, {100, -300}, {kPitch * count, 120}, kBottom);
  row.setLocalScale({scale, scale, 1});
  for (size_t i = 0; i < cars.size(); ++i) {
    Place(*cars[i], {kPitch * (static_cast<float>(i) - (count - 1) / 2), 0}, {232, 100});
    if (Transform* label = cars[i]->Find("Text")) label->gameObject()->GetComponent<Text>()->fontSize = 44;
  }
}

}  // namespace

void LayOutMainMenu(GameObject& canvas) {
  Transform& root = canvas.transform();
  LayOut(root, kPlacements);
  // The figure right of the coin, so a balance of five or six digits keeps clear of it.
  if (Transform* coins = root.Find("CarSelection/Coins/CoinsText")) Place(*coins, {22, 0}, {148, 56});
  if (Transform* icon = root.Find("CarSelection/Coins/CoinIcon")) Place(*icon, {-74, 0}, {44, 44});
  // A statistic's name and value above its track; its bar grows rightwards from
  // the track's left end as the garage scales it by the car's value, past the
  // track's end when a video raised it, short of its video button.
  const std::string details = "CarSelection/CarDetails/";
  const char* stats[] = {"Speed", "Acceleration", "Suspension"};
  for (int i = 0; i < 3; ++i) {
    const float y = 60.0f - 60.0f * static_cast<float>(i);
    const std::string name = details + stats[i];
    if (Transform* t = root.Find(name + "Name")) Place(*t, {-60, y + 16}, {120, 26});
    if (Transform* t = root.Find(name + "Value")) Place(*t, {35, y + 16}, {70, 26});
    if (Transform* t = root.Find(name + "Track")) Place(*t, {-30, y - 10}, {180, 18});
    if (Transform* t = root.Find(name)) {
      auto* bar = t->gameObject()->GetComponent<RectTransform>();
      bar->pivot = {0, 0.5f};
      bar->sizeDelta = {180, 18};
      bar->setAnchoredPosition({-120, y - 10});
    }
  }
  if (Transform* cars = root.Find("CarSelection/MiniCars")) LayOutMiniCars(*cars);
  if (Transform* levels = root.Find("LevelSelection/Levels")) {
    int i = 0;
    for (Transform* level : levels->children()) {
      Place(*level, {-440.0f + 220.0f * static_cast<float>(i % 5), 90.0f - 190.0f * static_cast<float>(i / 5)},
            {180, 150}, {0.5f, 0.5f});
      if (Transform* lock = level->Find("Lock")) Place(*lock, {60, 45}, {44, 44}, {0.5f, 0.5f});
      ++i;
    }
  }
}

}  // namespace pc
