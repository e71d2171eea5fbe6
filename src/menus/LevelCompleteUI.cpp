#include "menus/LevelCompleteUI.h"

#include <algorithm>

#include "platform/tween/Tween.h"

namespace pc {
namespace {
struct Entry {
  float fromX, delay;
};
constexpr Entry kMoves[4] = {{2000, 0.5f}, {-250, 0.5f}, {2000, 0.7f}, {-2500, 0.7f}};
}  // namespace

// At the enabling, not a frame later: the pieces are on their start at once.
void LevelCompleteUI::OnEnable() { TweenLC(); }

void LevelCompleteUI::TweenLC() {
  for (size_t i = 0; i < std::min<size_t>(MoveButtons.size(), 4); ++i) {
    Tween::MoveFrom(MoveButtons[i].get()).x(kMoves[i].fromX).time(0.6f).delay(kMoves[i].delay).Start();
  }
  for (size_t i = 0; i < Scalebuttons.size(); ++i) {
    // The starts are 0.05 s apart: the first button waits 0.05 s, the fourth 0.2 s.
    Tween::ScaleFrom(Scalebuttons[i].get())
        .x(0)
        .y(0)
        .local()
        .time(0.8f)
        .delay(static_cast<float>(i + 1) * 0.05f)
        .ease(Ease::spring)
        .Start();
  }
}

}  // namespace pc
