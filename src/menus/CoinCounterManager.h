#pragma once
// Counts a number shown in a label up or down frame by frame while the label
// swells and shrinks, then writes the exact total; an amount of 0 shakes the
// label sideways instead. Its work outlives scene changes: any scene's
// manager steps it.

#include <vector>

#include "platform/engine/Audio.h"
#include "platform/engine/Behaviour.h"
#include "platform/engine/Object.h"
#include "platform/ui/Widgets.h"

namespace pc {

class CoinCounterManager : public Behaviour {
 public:
  const char* typeName() const override { return "CoinCounterManager"; }

  static inline Ref<CoinCounterManager> mee;

  Ref<AudioSource> soundCoins;
  Ref<AudioSource> soundCash;

  // Entry k of every list belongs to the same label.
  static inline std::vector<Ref<Text>> currentTxt;
  static inline std::vector<float> CoinsToAdd;
  static inline std::vector<float> counterCoins;
  static inline std::vector<int> fontSize;
  static inline std::vector<int> currentFrame;
  static inline std::vector<int> currentTotalFrames;
  static inline std::vector<float> BeforeCoins;

  static constexpr int kIdle = 999;
  static constexpr int kShakeFrames = 10;

  void Awake() override;
  void Update() override;

  // coins < 0 counts down, 0 shakes; framesToAnimate from 1 to 998 when coins is not 0.
  static void showCounterTextAt(Text* toAnimate, float coins, int framesToAnimate);
  // Shows a new balance on a coin label: counted from the figure it shows over
  // `frames` frames, or, while it still counts, retargeted so its last frame
  // writes `total`; written at once while it shakes, or without a manager or a
  // figure to count from.
  static void CountTo(Text* label, int total, int frames = 30);
  // Empties the lists, as a new run of the application does.
  static void ResetForLaunch();

 private:
  static void Step(size_t k);
  static void Finish(size_t k);
};

}  // namespace pc
