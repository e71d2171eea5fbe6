/*
 * Start collects the child elements, and the forward and reverse calls then drive them together
 * with the backdrop. Elements destroyed since are skipped through their references.
 */
#include "uimotion/ButtonAnims.h"

#include <string>

#include "platform/engine/Log.h"
#include "platform/ui/Widgets.h"

namespace pc {

void ButtonAnims::Start() {
  _buttons.clear();
  for (MoveUIBase* element : gameObject()->GetComponentsInChildren<MoveUIBase>()) _buttons.emplace_back(element);
  Debug::Log("-------showanims---- " + std::to_string(_buttons.size()));
  // From here on OnEnable may replay; before this the list is not filled.
  m_collected = true;
  if (mb_IsOnStart) CallAllAnims();
}

void ButtonAnims::OnEnable() {
  firstTime = true;
  if (!replayOnEnable || !m_collected) return;  // the first enabling is Start's
  for (const Ref<MoveUIBase>& element : _buttons) {
    if (element) element->Rewind();
  }
  // At once: each element waits its own delay, and one that grows is on its start from this frame.
  ForwardAll();
}

void ButtonAnims::CallAllAnims() {
  // Activated first, because ReverseAll ends by switching this object off.
  gameObject()->SetActive(true);
  Invoke("ForwardAll", 0.2f, [this] { ForwardAll(); });
}

void ButtonAnims::SetBackdrop(bool on) {
  if (!blackScreen) return;
  Image* image = _blackTexture->GetComponent<Image>();
  if (!image) throw NullReferenceError("the backdrop " + _blackTexture->path() + " has no image");
  image->setEnabled(on);
}

void ButtonAnims::ForwardAll() {
  SetBackdrop(true);
  for (const Ref<MoveUIBase>& element : _buttons) {
    if (element) element->CallStart();
  }
}

void ButtonAnims::ReverseAll() {
  SetBackdrop(false);
  for (const Ref<MoveUIBase>& element : _buttons) {
    if (element) element->Reverse();
  }
  // The one-second wait leaves the elements time to play out; a reverse that takes longer is cut
  // off when the object goes inactive.
  Invoke("DisableIt", 1, [this] { DisableIt(); });
}

void ButtonAnims::DisableIt() { gameObject()->SetActive(false); }

}  // namespace pc
