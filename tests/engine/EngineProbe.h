#pragma once
// A behaviour that writes each hook it hears, as "tag.Hook", to a shared
// list, for tests that compare call orders with a table.

#include <string>
#include <vector>

#include "platform/engine/Engine.h"

namespace pc::testing {

using Calls = std::vector<std::string>;

class Probe : public Behaviour {
 public:
  Probe(Calls& calls, std::string tag) : m_calls(calls), m_tag(std::move(tag)) {}
  void Awake() override { Add("Awake"); }
  void OnEnable() override { Add("OnEnable"); }
  void Start() override { Add("Start"); }
  void FixedUpdate() override { Add("FixedUpdate"); }
  void Update() override {
    Add("Update");
    if (onUpdate) Call(onUpdate);
  }
  void LateUpdate() override {
    Add("LateUpdate");
    if (onLateUpdate) Call(onLateUpdate);
  }
  void OnDisable() override { Add("OnDisable"); }
  void OnDestroy() override { Add("OnDestroy"); }
  void OnApplicationFocus(bool focus) override { Add(focus ? "Focus(true)" : "Focus(false)"); }
  void OnApplicationPause(bool paused) override { Add(paused ? "Pause(true)" : "Pause(false)"); }
  void OnPointerDown(const PointerEventData&) override { Add("PointerDown"); }
  void OnPointerUp(const PointerEventData&) override { Add("PointerUp"); }

  // A copy runs, so a hook may replace itself.
  static void Call(std::function<void()> fn) { fn(); }
  void Add(const std::string& what) { m_calls.push_back(m_tag + "." + what); }
  std::function<void()> onUpdate;
  std::function<void()> onLateUpdate;

 private:
  Calls& m_calls;
  std::string m_tag;
};

inline Calls Take(Calls& calls) { return std::exchange(calls, {}); }

// "a.Update b.Update" for a readable table.
inline std::string Joined(const Calls& calls) {
  std::string out;
  for (const std::string& c : calls) out += (out.empty() ? "" : " ") + c;
  return out;
}

}  // namespace pc::testing
