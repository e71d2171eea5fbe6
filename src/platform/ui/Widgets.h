#pragma once
// Screen widgets: rect transform, text, image, raw image, button, slider,
// drop-down, scroll view, and the UI event dispatcher. Positions are screen
// pixels; Tap presses a button the way a finger does.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/Behaviour.h"
#include "platform/engine/Engine.h"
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
  // The size the children were placed against (zero: the size as it stands).
  // Resized later, the element keeps its children at its edges by their anchors.
  Vector2 layoutSize;
};

// Base of drawn widgets: a colour and whether pointer hits stop here. The
// drawn opacity is the colour's alpha times the fade alpha, which fades run
// on game time (a paused game holds them).
class Graphic : public Behaviour {
 public:
  Color color = Color::white();
  bool raycastTarget = true;

  float fadeAlpha() const { return m_fadeAlpha; }
  float drawnAlpha() const { return color.a * m_fadeAlpha; }
  // Sets the fade alpha at once, ending a running fade.
  void SetAlpha(float alpha);
  // Moves the fade alpha to `alpha` over `duration` seconds of game time
  // (unscaled time when `ignoreTimeScale`); replaces a running fade.
  void CrossFadeAlpha(float alpha, float duration, bool ignoreTimeScale = false);

 private:
  friend class GraphicFades;
  float m_fadeAlpha = 1;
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
  // Values are rounded to whole numbers (set the range first).
  bool wholeNumbers = false;
  float value() const { return m_value; }
  // Clamped to the range (and rounded with whole numbers); listeners hear a change.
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
  // Clamped to the options; listeners hear a change.
  void setValue(int v);
  void SetValueWithoutNotify(int v);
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

// The running opacity fades of graphics, stepped once a frame.
class GraphicFades final : public EngineSystem {
 public:
  void Start(Graphic& g, float alpha, float duration, bool ignoreTimeScale);
  void Cancel(const Graphic& g);
  void Update() override;
  size_t count() const { return m_fades.size(); }

 private:
  struct Fade {
    Ref<Graphic> graphic;
    float from, to, duration, elapsed;
    bool unscaled;
  };
  std::vector<Fade> m_fades;
};

class GameObject;

// Presses the object the way a finger does: pointer down and up on its
// behaviours, then its button when active and interactable. Returns what
// happened, for scenario errors.
enum class TapResult { Pressed, Inactive, NotInteractable, NoButton };
TapResult Tap(GameObject& target);
// A press held over time, as a window's pointer makes it: the finger goes down
// (the pointer-down handlers), then lifts (the pointer-up handlers, and the
// button's click when it lifted on the same object). Tap is both at once.
TapResult FingerDown(GameObject& target);
TapResult FingerUp(GameObject& target, bool click);
const char* ToString(TapResult r);

}  // namespace pc
