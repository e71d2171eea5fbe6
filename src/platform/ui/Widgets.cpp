/*
 * Gives the screen widgets their behaviour: values that notify listeners, opacity fades and
 * simulated finger presses. Setters bring a value into range first and notify only if the stored
 * value changes. Graphic passes its fades to the engine's GraphicFades system, which writes the
 * alpha back on each Update. A tap sends pointer-down to the target's behaviours, then pointer-up,
 * then the button's click, where Button::Press checks the button's state again.
 */
#include "platform/ui/Widgets.h"

#include <algorithm>
#include <cmath>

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

namespace {
float SliderValue(float v, float min, float max, bool whole) {
  // Infinity as well as NaN becomes min. A stored NaN would not equal itself, so setValue would
  // notify on every call.
  if (!std::isfinite(v)) v = min;
  float c = Mathf::Clamp(v, min, max);
  return whole ? std::round(c) : c;
}
int DropdownValue(int v, size_t options) {
  int n = static_cast<int>(options);
  // With no options the upper bound would be -1, below the lower one, which std::clamp does not
  // allow.
  return n > 0 ? std::clamp(v, 0, n - 1) : 0;
}
}  // namespace

void Slider::setValue(float v) {
  float c = SliderValue(v, minValue, maxValue, wholeNumbers);
  if (c == m_value) return;
  // Stored before the listeners run, so they read the new value, and one that sets the same value
  // again stops at the check above.
  m_value = c;
  onValueChanged.Invoke(c);
}

void Slider::SetValueWithoutNotify(float v) { m_value = SliderValue(v, minValue, maxValue, wholeNumbers); }

void Dropdown::setValue(int v) {
  int c = DropdownValue(v, options.size());
  if (c == m_value) return;
  m_value = c;
  onValueChanged.Invoke(c);
}

void Dropdown::SetValueWithoutNotify(int v) { m_value = DropdownValue(v, options.size()); }

void Graphic::SetAlpha(float alpha) {
  Engine::current().System<GraphicFades>().Cancel(*this);
  m_fadeAlpha = Mathf::Clamp01(alpha);
}

void Graphic::CrossFadeAlpha(float alpha, float duration, bool ignoreTimeScale) {
  Engine::current().System<GraphicFades>().Start(*this, Mathf::Clamp01(alpha), duration, ignoreTimeScale);
}

void GraphicFades::Start(Graphic& g, float alpha, float duration, bool ignoreTimeScale) {
  Cancel(g);
  // Written this way round so that NaN also lands here. Update divides by the duration, so only a
  // positive one may enter the list.
  if (!(duration > 0)) {
    g.m_fadeAlpha = alpha;
    return;
  }
  m_fades.push_back({Ref<Graphic>(&g), g.m_fadeAlpha, alpha, duration, 0, ignoreTimeScale});
}

void GraphicFades::Cancel(const Graphic& g) {
  std::erase_if(m_fades, [&](const Fade& f) { return f.graphic.get() == &g; });
}

void GraphicFades::Update() {
  for (Fade& f : m_fades) {
    Graphic* g = f.graphic.get();
    if (!g) continue;
    f.elapsed += f.unscaled ? Time::unscaledDeltaTime() : Time::deltaTime();
    float t = Mathf::Clamp01(f.elapsed / f.duration);
    // Fading from 1 to 0 over 2 seconds, 0.5 elapsed gives t = 0.25 and an alpha of 0.75.
    g->m_fadeAlpha = f.from + (f.to - f.from) * t;
    // Only marked here, since erasing would upset the loop over m_fades; the sweep below removes
    // it.
    if (t >= 1) f.graphic = nullptr;
  }
  std::erase_if(m_fades, [](const Fade& f) { return !f.graphic; });
}

// The system enabled earliest is current; when it is disabled, the next in line takes its place.
EventSystem* EventSystem::current() { return EventSystems().empty() ? nullptr : EventSystems().front(); }
void EventSystem::OnEnable() { EventSystems().push_back(this); }
void EventSystem::OnDisable() { std::erase(EventSystems(), this); }

namespace {

void SendPointer(GameObject& target, void (Behaviour::*handler)(const PointerEventData&), const char* what) {
  PointerEventData e{};
  Vector3 p = target.transform().position();
  e.position = {p.x, p.y};
  for (Behaviour* b : target.GetComponents<Behaviour>()) {
    // Checked just before each call, because an earlier handler may have switched this behaviour
    // off.
    if (b->isActiveAndEnabled()) Engine::current().Guard(what, [&] { (b->*handler)(e); });
  }
}

}  // namespace

TapResult FingerDown(GameObject& target) {
  if (!target.activeInHierarchy()) return TapResult::Inactive;
  Button* button = target.GetComponent<Button>();
  // A switched-off button takes no press either; saying "pressed" would hide it.
  if (button && (!button->interactable || !button->enabled())) return TapResult::NotInteractable;
  SendPointer(target, &Behaviour::OnPointerDown, "OnPointerDown");
  return button ? TapResult::Pressed : TapResult::NoButton;
}

TapResult FingerUp(GameObject& target, bool click) {
  SendPointer(target, &Behaviour::OnPointerUp, "OnPointerUp");
  Button* button = target.GetComponent<Button>();
  if (!button) return TapResult::NoButton;
  if (click) Engine::current().Guard("onClick", [&] { button->Press(); });
  return TapResult::Pressed;
}

TapResult Tap(GameObject& target) {
  const TapResult down = FingerDown(target);
  // NoButton is not a refusal: the target's pointer handlers still get both the down and the up.
  if (down == TapResult::Inactive || down == TapResult::NotInteractable) return down;
  return FingerUp(target, true);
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
