/*
 * Places the driving scenes' interface from constant tables, in units of the reference screen. A
 * row holds an object's path, its offset, its size and, for elements along the screen's edges, an
 * anchor. The two functions take a canvas whose objects already exist, apply the scene's large
 * table from the canvas root, then look up parents such as Controls and apply smaller tables whose
 * paths start there. The pedals' table serves both scenes, so a change to it moves the pedals in
 * both.
 */
#include "scenes/DrivingScreensLayout.h"

#include "platform/engine/GameObject.h"
#include "scenes/ScreenLayout.h"

namespace pc {
namespace {

// Neighbouring pedals stand 170 apart, centre to centre (-545 and -375), so this width leaves a
// gap of 20; wider pedals need new offsets too.
constexpr Vector2 kPedal{150, 150};
constexpr Vector2 kPageButton{220, 70};
constexpr Vector2 kCorner{160, 60};

// Steering under the left thumb, brake and gas under the right.
const Placement kPedals[] = {
    {"Left", {-545, -265}, kPedal, kBottomLeft},
    {"Right", {-375, -265}, kPedal, kBottomLeft},
    {"Brake", {375, -265}, kPedal, kBottomRight},
    {"Gas", {545, -265}, kPedal, kBottomRight},
};

// Offsets run from the parent's middle, with or without an anchor. The boost button's lower edge
// is at -95 - 65 = -160 and the gas pedal's upper edge at -265 + 75 = -190, so 30 units part them.
const Placement kLevel[] = {
    {"TimeText", {0, 305}, {320, 80}, kTop},
    {"Controls/PauseButton", {-540, 310}, kCorner, kTopLeft},
    {"Controls/GiveUpButton", {-540, 240}, kCorner, kTopLeft},
    {"Controls/FogButton", {540, 250}, kCorner, kTopRight},
    {"Stars", {-330, 310}, {180, 60}, kTopLeft},
    {"Stars/Star0", {-60, 0}, {50, 50}},
    {"Stars/Star1", {0, 0}, {50, 50}},
    {"Stars/Star2", {60, 0}, {50, 50}},
    {"Controls/BoostButton", {545, -95}, {130, 130}, kBottomRight},
    {"PausePage", {0, 0}, {460, 400}},
    {"PausePage/Resume", {0, 110}, kPageButton},
    {"PausePage/Restart", {0, 0}, kPageButton},
    {"PausePage/MainMenu", {0, -110}, kPageButton},
    {"PreLevelFail", {0, 0}, {640, 480}},
    {"PreLevelFail/Title", {0, 185}, {560, 64}},
    {"PreLevelFail/Reason", {0, 130}, {560, 44}},
    {"PreLevelFail/Ring", {0, 80}, {320, 26}},
    {"PreLevelFail/Continue", {-140, -20}, kPageButton},
    {"PreLevelFail/NoThanks", {140, -20}, kPageButton},
    {"PreLevelFail/WatchVideoToLC", {0, -150}, {600, 120}},
    {"PreLevelFail/WatchVideoToLC/Message", {0, 35}, {580, 40}},
    {"PreLevelFail/WatchVideoToLC/Count", {-200, -25}, {80, 50}},
    {"PreLevelFail/WatchVideoToLC/WatchVideo", {60, -25}, {260, 64}},
};

// Both outcome screens of a level share one look, the house video at the foot
// (as large as the remote configuration makes it: 640 x 360 still fits the page).
const Placement kLevelOutcome[] = {
    {"LevelCompletedPage", {0, 0}, {680, 700}},
    {"LevelCompletedPage/Title", {0, 300}, {520, 64}},
    {"LevelCompletedPage/Stars", {0, 235}, {220, 64}},
    {"LevelCompletedPage/Stars/Star0", {-70, 0}, {60, 60}},
    {"LevelCompletedPage/Stars/Star1", {0, 0}, {60, 60}},
    {"LevelCompletedPage/Stars/Star2", {70, 0}, {60, 60}},
    {"LevelCompletedPage/Rewards", {0, 165}, {420, 64}},
    {"LevelCompletedPage/Rewards/CoinIcon", {-100, 0}, {52, 52}},
    {"LevelCompletedPage/Rewards/Unit", {120, 0}, {120, 44}},
    {"LevelCompletedPage/Menu", {-220, 70}, {180, 70}},
    {"LevelCompletedPage/DoubleCoins", {0, 70}, {220, 70}},
    {"LevelCompletedPage/Next", {220, 70}, {180, 70}},
    {"LevelCompletedPage/ZVKVideoAd", {0, -165}, {320, 180}},
    {"LevelFailPage", {0, 0}, {680, 700}},
    {"LevelFailPage/Title", {0, 300}, {520, 64}},
    {"LevelFailPage/Reason", {0, 245}, {560, 44}},
    {"LevelFailPage/Stars", {0, 185}, {220, 64}},
    {"LevelFailPage/Stars/Star0", {-70, 0}, {60, 60}},
    {"LevelFailPage/Stars/Star1", {0, 0}, {60, 60}},
    {"LevelFailPage/Stars/Star2", {70, 0}, {60, 60}},
    {"LevelFailPage/Menu", {-140, 100}, kPageButton},
    {"LevelFailPage/Retry", {140, 100}, kPageButton},
    {"LevelFailPage/ZVKVideoAd", {0, -110}, {320, 180}},
};

// Track and fill rows share one offset and size, so change them in pairs. The upgrades' panel
// spans -185 to -15 and the pedals reach up to -190, which leaves 5 units between them.
const Placement kCarJump[] = {
    // The figure right of its coin, clear of it with five or six digits.
    {"Coins", {-505, 310}, {150, 56}, kTopLeft},
    {"Coins/CoinIcon", {-89, 0}, {44, 44}},
    {"Controls/Skip", {-540, 240}, kCorner, kTopLeft},
    {"Distance", {0, 305}, {420, 70}, kTop},
    {"BoostTrack", {0, 250}, {420, 24}, kTop},
    {"BoostFill", {0, 250}, {420, 24}, kTop},
    {"BoostCaption", {-295, 250}, {150, 34}, kTop},
    {"LevelsButton", {540, 250}, kCorner, kTopRight},
    {"SecondLevelUnlockText", {0, 140}, {760, 70}},
    {"TapToPlay", {0, 90}, {380, 96}},
    // The upgrades in a row above the pedals, each with its video offer above it.
    {"Upgrades", {0, -100}, {780, 170}, kBottom},
    {"Upgrades/Bonus", {-250, 0}, {220, 150}},
    {"Upgrades/Engine", {0, 0}, {220, 150}},
    {"Upgrades/Boost", {250, 0}, {220, 150}},
    {"Upgrades/BonusVideo", {-250, 115}, {220, 56}},
    {"Upgrades/EngineVideo", {0, 115}, {220, 56}},
    {"Upgrades/BoostVideo", {250, 115}, {220, 56}},
    {"LevelSelection", {0, 0}, {640, 320}},
    {"LevelSelection/Ramp0", {-150, 0}, {240, 180}},
    {"LevelSelection/Ramp1", {150, 0}, {240, 180}},
    {"GameOver/LevelCompletedPage", {0, 0}, {680, 700}},
    {"GameOver/LevelCompletedPage/Title", {0, 310}, {520, 60}},
    {"GameOver/LevelCompletedPage/Rewards", {0, 245}, {420, 56}},
    {"GameOver/LevelCompletedPage/Rewards/CoinIcon", {-100, 0}, {48, 48}},
    {"GameOver/LevelCompletedPage/Rewards/Unit", {115, 0}, {120, 40}},
    {"GameOver/LevelCompletedPage/DistanceCaption", {0, 200}, {420, 32}},
    {"GameOver/LevelCompletedPage/Distance", {0, 160}, {420, 44}},
    {"GameOver/LevelCompletedPage/DistanceTrack", {0, 124}, {440, 24}},
    {"GameOver/LevelCompletedPage/DistanceBar", {0, 124}, {440, 24}},
    {"GameOver/LevelCompletedPage/Menu", {-220, 60}, {180, 64}},
    {"GameOver/LevelCompletedPage/Retry", {0, 60}, {180, 64}},
    {"GameOver/LevelCompletedPage/Next", {220, 60}, {180, 64}},
    {"GameOver/LevelCompletedPage/DoubleCoins", {0, -15}, {260, 64}},
    {"GameOver/LevelCompletedPage/ZVKVideoAd", {0, -165}, {320, 180}},
    {"GameOver/LevelFailPage", {0, 0}, {680, 700}},
    {"GameOver/LevelFailPage/Title", {0, 290}, {520, 64}},
    {"GameOver/LevelFailPage/Menu", {-140, 200}, kPageButton},
    {"GameOver/LevelFailPage/Retry", {140, 200}, kPageButton},
    {"GameOver/LevelFailPage/ZVKVideoAd", {0, -110}, {320, 180}},
};

// An upgrade's name, level and price, one under the other.
const Placement kUpgradeLines[] = {
    {"Label", {0, 42}, {200, 44}},
    {"Level", {0, -2}, {200, 36}},
    {"Cost", {0, -44}, {200, 36}},
};

}  // namespace

// Works on the objects present at the moment of the call; one added to the canvas later gets no
// place from here.
void LayOutLevelScreens(GameObject& canvas) {
  Transform& root = canvas.transform();
  LayOut(root, kLevel);
  // The pedals' paths start at Controls rather than at the canvas, hence the separate pass;
  // without Controls it is skipped.
  if (Transform* controls = root.Find("Controls")) LayOut(*controls, kPedals);
  for (const char* screen : {"LevelCompleted", "LevelFailed"}) {
    // The table holds the rows of both pages and is applied under each screen in turn.
    if (Transform* t = root.Find(screen)) LayOut(*t, kLevelOutcome);
  }
}

// The outcome pages of this scene have their own rows under GameOver, so changes to the level
// scene's outcome table do not reach them.
void LayOutCarJumpScreens(GameObject& canvas) {
  Transform& root = canvas.transform();
  LayOut(root, kCarJump);
  if (Transform* controls = root.Find("Controls")) LayOut(*controls, kPedals);
  for (const char* upgrade : {"Upgrades/Bonus", "Upgrades/Engine", "Upgrades/Boost"}) {
    // The paths are relative to the card, so three rows serve all three cards.
    if (Transform* t = root.Find(upgrade)) LayOut(*t, kUpgradeLines);
  }
  for (const char* ramp : {"LevelSelection/Ramp0/Lock", "LevelSelection/Ramp1/Lock"}) {
    // A ramp's tile is 240 by 180, so its corner is (120, 90) from its middle; the lock reaches
    // (104, 79) and stays inside.
    if (Transform* t = root.Find(ramp)) Place(*t, {80, 55}, {48, 48});
  }
}

}  // namespace pc
