/*
 * Runs the menu page's entrance on each enabling and answers its side buttons with a click sound.
 * Rate and share open their pages if an instance exists; the other two only write to the log.
 */
#include "menus/MenuUI.h"

#include "engagement/RatePage.h"
#include "engagement/SharePage.h"
#include "foundation/SoundManager.h"
#include "platform/engine/Log.h"
#include "platform/tween/Tween.h"

namespace pc {
namespace {
void Click() {
  if (SoundManager::_instance) SoundManager::_instance->play("CLICK");
}
}  // namespace

void MenuUI::OnEnable() { TweenUI(StartAfter); }

// StartAfter counts twice on enabling: in full as `wait`, and as tenths in the stagger. At 1,
// button 2 starts after 1 + (1 + 2) * 0.1 = 1.3 seconds.
void MenuUI::TweenUI(float wait) {
  for (size_t i = 0; i < buttons.size(); ++i) {
    Tween::ScaleFrom(buttons[i].get())
        .x(0)
        .y(0)
        .local()
        .time(0.5f)
        .delay(wait + (StartAfter + static_cast<float>(i)) * 0.1f)
        .ease(Ease::spring)
        .Start();
  }
  // An equal pulse already running (from an earlier enabling) keeps going.
  Tween::ScaleTo(Startbutton.get(), {1.2f, 1.2f, 1.2f})
      .time(0.3f)
      .delay(wait)
      .ease(Ease::linear)
      .loop(LoopType::pingPong)
      .Start();
}

void MenuUI::RateButtonClicked() {
  Click();
  if (RatePage::instance) RatePage::instance->Open();
}

void MenuUI::ShareButtonClicked() {
  Click();
  if (SharePage::instance) SharePage::instance->Open();
}

void MenuUI::Show_Acheivement() {
  Click();
  Debug::Log("Acheivements");
}

void MenuUI::Show_LeaderBoard() {
  Click();
  Debug::Log("LeaderBoard");
}

}  // namespace pc
