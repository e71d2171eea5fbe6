#include "engagement/ExitPopUp.h"

namespace pc {

void ExitPopUp::Awake() { instance = this; }

void ExitPopUp::setExpectedFocus() {
  ExitPopUp* popUp = instance.get();
  if (!popUp) return;
  popUp->expectedFocus = true;
  popUp->CancelInvoke("delayexpectedFocus");
  popUp->Invoke("delayexpectedFocus", 2.0f, [popUp] { popUp->delayexpectedFocus(); });
}

void ExitPopUp::delayexpectedFocus() { expectedFocus = false; }

}  // namespace pc
