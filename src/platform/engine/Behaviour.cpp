/*
 * Passes a behaviour's delayed calls, routines and enable changes to the current Engine, which
 * keeps the time and runs them. Only the table of messages by name is answered here. Delays count
 * from the engine's scaled time, and the destructor withdraws whatever the engine still holds for
 * the behaviour.
 */
#include "platform/engine/Behaviour.h"

#include <algorithm>

#include "platform/engine/Engine.h"

namespace pc {

Behaviour::~Behaviour() {
  // Engine::current() throws when no engine is left, and a throw out of a destructor would end the
  // process.
  if (Engine::exists()) {
    Engine& e = Engine::current();
    e.scheduler().Forget(this);
    e.StopRoutines(this);
  }
}

void Behaviour::setEnabled(bool enabled) {
  if (enabled == m_enabled) return;
  m_enabled = enabled;
  // Without an object only the flag changes; Activate or OnComponentAdded reads it later.
  if (gameObject()) Engine::current().BehaviourEnabled(this, enabled);
}

bool Behaviour::isActiveAndEnabled() const { return m_enabled && gameObject() && gameObject()->activeInHierarchy(); }

void Behaviour::Invoke(std::string_view name, float delay, std::function<void()> fn) {
  Engine& e = Engine::current();
  double due = e.time().time + std::max(0.0f, delay);
  e.scheduler().Schedule(this, name, due, -1, std::move(fn));
}

void Behaviour::InvokeRepeating(std::string_view name, float delay, float rate, std::function<void()> fn) {
  Engine& e = Engine::current();
  double due = e.time().time + std::max(0.0f, delay);
  e.scheduler().Schedule(this, name, due, std::max(0.0f, rate), std::move(fn));
}

void Behaviour::InvokeMethod(std::string_view name, float delay, float rate, Method method) {
  Engine& e = Engine::current();
  double due = e.time().time + std::max(0.0f, delay);
  // Invoke passes -1 for a single call. Clamping that to 0 would make it look like a repeating
  // call, which schedules 0 or more.
  e.scheduler().Schedule(this, name, due, rate < 0 ? -1.0 : std::max(0.0f, rate), method);
}

void Behaviour::CancelInvoke(std::string_view name) { Engine::current().scheduler().Cancel(this, name); }

void Behaviour::CancelInvoke() { Engine::current().scheduler().CancelAll(this); }

bool Behaviour::IsInvoking(std::string_view name) const {
  return m_invokePending > 0 && Engine::current().scheduler().IsInvoking(this, name);
}

bool Behaviour::IsInvoking() const { return m_invokePending > 0; }

RoutineHandle Behaviour::StartRoutine(Routine routine) {
  return Engine::current().StartRoutine(this, std::move(routine));
}

void Behaviour::StopRoutine(RoutineHandle handle) { Engine::current().StopRoutine(handle.id); }

void Behaviour::StopAllRoutines() { Engine::current().StopRoutines(this); }

void Behaviour::OnMessage(std::string name, std::function<void(const MessageArg&)> fn) {
  m_messages.insert_or_assign(std::move(name), std::move(fn));
}

bool Behaviour::AnswersMessage(std::string_view name) const {
  return m_messages.find(name) != m_messages.end();
}

bool Behaviour::ReceiveMessage(std::string_view name, const MessageArg& arg) {
  auto it = m_messages.find(name);
  if (it == m_messages.end()) return false;
  auto fn = it->second;  // the handler may replace itself
  // Map nodes stay where they are when the table grows, so the name remains valid even if the
  // handler registers other messages.
  Engine::current().Guard(it->first.c_str(), [&] { fn(arg); });
  return true;
}

}  // namespace pc
