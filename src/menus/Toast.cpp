/*
 * Shows a message panel and counts its remaining time down in Update until the panel hides itself.
 */
#include "menus/Toast.h"

#include "platform/engine/GameObject.h"
#include "platform/engine/Time.h"
#include "platform/engine/Trace.h"

namespace pc {

void Toast::Awake() {
  toastTxt = gameObject()->GetComponentInChildren<Text>(true);
  gameObject()->SetActive(false);
  count = 0;
}

void Toast::showToastNow(std::string _msg) {
  // A new message during the countdown restarts the full time and replaces the old text.
  count = kShowSeconds;
  Trace::Record("ingame_toast", {{"text", _msg}, {"object", gameObject()->path()}});
  toastTxt->text = std::move(_msg);
  gameObject()->SetActive(true);
}

void Toast::Update() {
  if (count <= 0) return;
  count -= Time::deltaTime();
  if (count <= 0) {
    count = 0;
    gameObject()->SetActive(false);
  }
}

}  // namespace pc
