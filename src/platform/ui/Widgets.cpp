#include "platform/ui/Widgets.h"

#include <algorithm>

#include "platform/engine/Engine.h"
#include "platform/engine/Trace.h"

namespace pc {
namespace {
std::vector<EventSystem*>& EventSystems() {
  static std::vector<EventSystem*> all;
  return all;
}
}  // namespace

Vector2 RectTransform::anchoredPosition() const {
  Vector3 p = transform().localPosition();
  return {p.x, p.y};
}

void RectTransform::setAnchoredPosition(Vector2 p) {
  Vector3 l = transform().localPosition();
  transform().setLocalPosition({p.x, p.y, l.z});
}

bool Button::Press() {
  if (!isActiveAndEnabled() || !interactable) return false;
  Trace::Record("tap", {{"path", gameObject()->path()}});
  onClick.Invoke();
  return true;
}

void Slider::setValue(float v) {
  float c = Mathf::Clamp(v, minValue, maxValue);
  if (c == m_value) return;
  m_value = c;
  onValueChanged.Invoke(c);
}

void Slider::SetValueWithoutNotify(float v) { m_value = Mathf::Clamp(v, minValue, maxValue); }

void Dropdown::setValue(int v) {
  int n = static_cast<int>(options.size());
  int c = n > 0 ? std::clamp(v, 0, n - 1) : 0;
  if (c == m_value) return;
  m_value = c;
  onValueChanged.Invoke(c);
}

EventSystem* EventSystem::current() { return EventSystems().empty() ? nullptr : EventSystems().front(); }
void EventSystem::OnEnable() { EventSystems().push_back(this); }
void EventSystem::OnDisable() { std::erase(EventSystems(), this); }

TapResult Tap(GameObject& target) {
  if (!target.activeInHierarchy()) return TapResult::Inactive;
  PointerEventData e{};
  Vector3 p = target.transform().position();
  e.position = {p.x, p.y};
  Button* button = target.GetComponent<Button>();
  // A switched-off button takes no press either; saying "pressed" would hide it.
  if (button && (!button->interactable || !button->enabled())) return TapResult::NotInteractable;
  auto behaviours = target.GetComponents<Behaviour>();
  for (Behaviour* b : behaviours) {
    if (b->isActiveAndEnabled()) Engine::current().Guard("OnPointerDown", [&] { b->OnPointerDown(e); });
  }
  behaviours = target.GetComponents<Behaviour>();
  for (Behaviour* b : behaviours) {
    if (b->isActiveAndEnabled()) Engine::current().Guard("OnPointerUp", [&] { b->OnPointerUp(e); });
  }
  if (!button) return TapResult::NoButton;
  Engine::current().Guard("onClick", [&] { button->Press(); });
  return TapResult::Pressed;
}

const char* ToString(TapResult r) {
  switch (r) {
    case TapResult::Pressed: return "pressed";
    case TapResult::Inactive: return "not active in hierarchy";
    case TapResult::NotInteractable: return "not interactable";
    case TapResult::NoButton: return "has no button";
  }
  return "?";
}

}  // namespace pc
