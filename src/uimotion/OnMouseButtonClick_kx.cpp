/*
 * Invokes the listeners as soon as the pointer goes down, without waiting for the release.
 */
#include "uimotion/OnMouseButtonClick_kx.h"

namespace pc {

void OnMouseButtonClick_kx::OnPointerDown(const PointerEventData&) {
  if (!m_OnMouseClicked.empty()) m_OnMouseClicked.Invoke();
}

}  // namespace pc
