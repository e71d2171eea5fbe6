#pragma once
// A component with the engine's lifecycle hooks, delayed calls by name,
// routines, and messages by method name (used by tween callbacks).

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <variant>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/Math.h"
#include "platform/engine/Routine.h"

namespace pc {

class Collider;
struct Collision;

struct PointerEventData {
  Vector2 position;
};

// The argument of a message sent by name.
using MessageArg = std::variant<std::monostate, float, int, std::string, Vector3>;

class Behaviour : public Component {
 public:
  ~Behaviour() override;
  const char* typeName() const override { return "Behaviour"; }

  bool enabled() const { return m_enabled; }
  void setEnabled(bool enabled);
  bool isActiveAndEnabled() const;

  // Lifecycle hooks.
  virtual void Awake() {}
  virtual void OnEnable() {}
  virtual void Start() {}
  // The per-frame hooks a behaviour does not override mark themselves at their
  // first call, and the engine calls them no more.
  virtual void FixedUpdate() { m_idleHooks |= kIdleFixedUpdate; }
  virtual void Update() { m_idleHooks |= kIdleUpdate; }
  virtual void LateUpdate() { m_idleHooks |= kIdleLateUpdate; }
  virtual void OnDisable() {}
  virtual void OnDestroy() {}
  virtual void OnTriggerEnter(Collider& /*other*/) {}
  virtual void OnTriggerExit(Collider& /*other*/) {}
  virtual void OnCollisionEnter(Collision& /*collision*/) {}
  virtual void OnApplicationFocus(bool /*hasFocus*/) {}
  virtual void OnApplicationPause(bool /*paused*/) {}
  virtual void OnBecameVisible() {}
  virtual void OnBecameInvisible() {}
  virtual void OnPointerDown(const PointerEventData& /*e*/) {}
  virtual void OnPointerUp(const PointerEventData& /*e*/) {}

  // Delayed calls by name, due on scaled game time. A method of the behaviour's
  // own, `Invoke("showResult", 5, &Zone::showResult)`, is held as it is: no
  // callable is made for it, and the name is copied into a reused slot.
  void Invoke(std::string_view name, float delay, std::function<void()> fn);
  void InvokeRepeating(std::string_view name, float delay, float rate, std::function<void()> fn);
  using Method = void (Behaviour::*)();
  template <class T>
  void Invoke(std::string_view name, float delay, void (T::*method)()) {
    static_assert(std::is_base_of_v<Behaviour, T>, "a delayed call by method names a method of the behaviour");
    InvokeMethod(name, delay, -1, static_cast<Method>(method));
  }
  template <class T>
  void InvokeRepeating(std::string_view name, float delay, float rate, void (T::*method)()) {
    static_assert(std::is_base_of_v<Behaviour, T>, "a delayed call by method names a method of the behaviour");
    InvokeMethod(name, delay, rate, static_cast<Method>(method));
  }
  void CancelInvoke(std::string_view name);
  void CancelInvoke();
  bool IsInvoking(std::string_view name) const;
  bool IsInvoking() const;

  // Routines; StartRoutine runs the routine up to its first wait.
  RoutineHandle StartRoutine(Routine routine);
  void StopRoutine(RoutineHandle handle);
  void StopAllRoutines();

  // Methods reachable by name (tween callbacks, SendMessage).
  void OnMessage(std::string name, std::function<void(const MessageArg&)> fn);
  bool AnswersMessage(std::string_view name) const;
  bool ReceiveMessage(std::string_view name, const MessageArg& arg);

 private:
  friend class Engine;
  friend class GameObject;
  friend class Scheduler;
  friend class Visibility;
  void InvokeMethod(std::string_view name, float delay, float rate, Method method);
  // The per-frame hooks by number (the engine's hook lists) and as idle bits.
  enum : int { kFixedUpdateHook = 0, kUpdateHook = 1, kLateUpdateHook = 2, kHookCount = 3 };
  enum : unsigned char { kIdleFixedUpdate = 1, kIdleUpdate = 2, kIdleLateUpdate = 4 };
  unsigned char m_idleHooks = 0;
  int m_hookIndex[kHookCount] = {-1, -1, -1};  // its slot in each of the engine's hook lists
  bool m_hearsVisibility = false;  // overrides OnBecameVisible or OnBecameInvisible
  bool m_enabled = true;
  bool m_awoken = false;
  bool m_live = false;      // OnEnable ran and OnDisable has not since
  bool m_started = false;
  bool m_startQueued = false;
  int m_liveIndex = -1;
  size_t m_startIndex = 0;  // its place in the start queue while queued
  int m_routineCount = 0;   // routines it owns that have not ended
  int m_invokePending = 0;  // delayed calls scheduled and not yet run or cancelled
  // What it owns in the scheduler and the routine list, so stopping them walks
  // its own and no one else's; ended ones linger until the list is pruned.
  struct InvokeRef {
    uint32_t slot;
    uint64_t id;
  };
  std::vector<InvokeRef> m_invokeRefs;
  std::vector<uint64_t> m_routineIds;
  struct NameHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  // Looked up by string_view, so sending a message allocates nothing.
  std::unordered_map<std::string, std::function<void(const MessageArg&)>, NameHash, std::equal_to<>> m_messages;
};

// The per-frame hooks T leaves as they are, as idle bits: the engine never
// lists it for those. A hook overridden out of reach (private) counts as answered.
template <class T>
constexpr unsigned char IdleHooksOf() {
  unsigned char idle = 0;
  if constexpr (requires { requires std::is_same_v<decltype(&T::FixedUpdate), void (Behaviour::*)()>; }) idle |= 1;
  if constexpr (requires { requires std::is_same_v<decltype(&T::Update), void (Behaviour::*)()>; }) idle |= 2;
  if constexpr (requires { requires std::is_same_v<decltype(&T::LateUpdate), void (Behaviour::*)()>; }) idle |= 4;
  return idle;
}

// Whether T leaves both visibility hooks as they are: only objects with a
// behaviour that hears them are watched by the visibility pass. A hook
// overridden out of reach (private) counts as heard.
template <class T>
concept LeavesVisibilityHooks = requires {
  requires std::is_same_v<decltype(&T::OnBecameVisible), void (Behaviour::*)()>;
  requires std::is_same_v<decltype(&T::OnBecameInvisible), void (Behaviour::*)()>;
};

}  // namespace pc
