#pragma once
// Screen widgets: rect transform, text, image, raw image, button, slider,
// drop-down, scroll view, and the UI event dispatcher. Positions are screen
// pixels; Tap presses a button the way a finger does.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/Behaviour.h"
#include "platform/engine/Math.h"

namespace pc {

// A list of listeners, as the engine's UI events.
template <class... Args>
class UIEvent {
 public:
  void AddListener(std::function<void(Args...)> fn) { m_listeners.push_back(std::move(fn)); }
  void RemoveAllListeners() { m_listeners.clear(); }
  bool empty() const { return m_listeners.empty(); }
  size_t size() const { return m_listeners.size(); }
  void Invoke(Args... args) {
    auto copy = m_listeners;  // a listener may change the list
    for (auto& fn : copy) fn(args...);
  }

 private:
  std::vector<std::function<void(Args...)>> m_listeners;
};

// Layout of a screen element; the anchored position is the local x and y.
class RectTransform final : public Component {
 public:
  const char* typeName() const override { return "RectTransform"; }
  Vector2 anchoredPosition() const;
  void setAnchoredPosition(Vector2 p);
  Vector2 sizeDelta;
  Vector2 pivot{0.5f, 0.5f};
  // Where the element holds on to its parent when the screen's shape differs
  // from the reference: (0, 0) the parent's bottom-left, (1, 1) its top-right;
  // min != max stretches the element with its parent.
  Vector2 anchorMin{0.5f, 0.5f};
  Vector2 anchorMax{0.5f, 0.5f};
};

// Base of drawn widgets: a colour and whether pointer hits stop here.
class Graphic : public Behaviour {
 public:
  Color color = Color::white();
  bool raycastTarget = true;
};

class Text final : public Graphic {
 public:
  const char* typeName() const override { return "Text"; }
  std::string text;
  int fontSize = 14;
};

class Image final : public Graphic {
 public:
  const char* typeName() const override { return "Image"; }
  std::string sprite;
  float fillAmount = 1;
};

class RawImage final : public Graphic {
 public:
  const char* typeName() const override { return "RawImage"; }
  std::string texture;
  Rect uvRect{0, 0, 1, 1};
};

class Button final : public Behaviour {
 public:
  const char* typeName() const override { return "Button"; }
  bool interactable = true;
  UIEvent<> onClick;
  // What a finger press does: only while active, enabled and interactable.
  bool Press();
};

class Slider final : public Behaviour {
 public:
  const char* typeName() const override { return "Slider"; }
  float minValue = 0;
  float maxValue = 1;
  bool interactable = true;
  float value() const { return m_value; }
  // Clamped to the range; listeners hear a change.
  void setValue(float v);
  void SetValueWithoutNotify(float v);
  UIEvent<float> onValueChanged;

 private:
  float m_value = 0;
};

class Dropdown final : public Behaviour {
 public:
  const char* typeName() const override { return "Dropdown"; }
  std::vector<std::string> options;
  bool interactable = true;
  int value() const { return m_value; }
  void setValue(int v);
  UIEvent<int> onValueChanged;

 private:
  int m_value = 0;
};

class ScrollRect final : public Behaviour {
 public:
  const char* typeName() const override { return "ScrollRect"; }
  float horizontalNormalizedPosition = 0;
  float verticalNormalizedPosition = 1;
};

// The scene's UI event dispatcher and its input module.
class EventSystem final : public Behaviour {
 public:
  const char* typeName() const override { return "EventSystem"; }
  static EventSystem* current();
  void OnEnable() override;
  void OnDisable() override;
};

class StandaloneInputModule final : public Behaviour {
 public:
  const char* typeName() const override { return "StandaloneInputModule"; }
  bool forceModuleActive = false;
};

class GameObject;

// Presses the object the way a finger does: pointer down and up on its
// behaviours, then its button when active and interactable. Returns what
// happened, for scenario errors.
enum class TapResult { Pressed, Inactive, NotInteractable, NoButton };
TapResult Tap(GameObject& target);
const char* ToString(TapResult r);

}  // namespace pc
