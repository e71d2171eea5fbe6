/*
 * Turns the fluent tween calls into a TweenRequest and hands it to the engine's TweenSystem. A
 * factory in Tween picks the kind and target, the builder's chained calls fill in the rest, and
 * nothing is scheduled until Start passes the request on and returns a handle. The handle holds
 * only numbers and looks the system up on each call, which is why it can outlive the engine. The
 * factories have no such guard and need a current engine.
 */
#include "platform/tween/Tween.h"

#include "platform/tween/TweenSystem.h"

namespace pc {

const char* ToString(LoopType loop) {
  switch (loop) {
    case LoopType::none: return "none";
    case LoopType::loop: return "loop";
    case LoopType::pingPong: return "pingPong";
  }
  return "?";
}

// An id of 0 marks a handle that never belonged to a tween. The checks run in this order so that
// Engine::current() is reached only while an engine exists.
bool TweenHandle::running() const {
  return m_id != 0 && Engine::exists() && Engine::current().System<TweenSystem>().Running(*this);
}

// Leaves the id in place, so the handle can still be compared and asked afterwards.
void TweenHandle::Stop() const {
  if (m_id != 0 && Engine::exists()) Engine::current().System<TweenSystem>().Stop(*this);
}

// Keeps a reference to the system, so a stored builder must not be used after that system is gone.
TweenBuilder::TweenBuilder(TweenSystem& system, TweenKind kind, GameObject* target) : m_system(system) {
  m_req.kind = kind;
  m_req.target = target;
}

// Sets one value and marks its axis as driven: x then z gives 1 | 4 = 5, leaving y out. The index
// is not checked and must be 0 to 2. Repeating an axis replaces its value.
TweenBuilder& TweenBuilder::Axis(int i, float v) {
  m_req.values[i] = v;
  m_req.axes |= static_cast<uint8_t>(1 << i);
  return *this;
}

TweenBuilder& TweenBuilder::all(Vector3 v) {
  m_req.values = v;
  // 1 | 2 | 4, so all three axes are driven. A later x() changes just that value.
  m_req.axes = 7;
  return *this;
}

// The typed overloads and the method name fill separate fields, so setting one does not clear the
// others. A lambda picks its overload by the parameter it accepts.
TweenBuilder& TweenBuilder::onUpdate(std::function<void(float)> fn) {
  m_req.updateFloat = std::move(fn);
  return *this;
}

TweenBuilder& TweenBuilder::onUpdate(std::function<void(Vector3)> fn) {
  m_req.updateVector = std::move(fn);
  return *this;
}

TweenBuilder& TweenBuilder::onComplete(std::function<void()> fn) {
  m_req.complete = std::move(fn);
  return *this;
}

// The request holds its path and method names as views, so the caller's points and strings must
// still be alive at this call.
TweenHandle TweenBuilder::Start() { return m_system.Start(m_req); }

TweenSystem& Tween::system() { return Engine::current().System<TweenSystem>(); }

namespace {
TweenBuilder Make(TweenKind kind, GameObject* go) { return TweenBuilder(Tween::system(), kind, go); }
TweenBuilder Make(TweenKind kind, GameObject* go, Vector3 v) {
  TweenBuilder b(Tween::system(), kind, go);
  (void)b.all(v);
  // Returns the local itself, which can be moved. Returning the reference that all() gives would
  // copy the request and its callbacks.
  return b;
}
}  // namespace

// No axis is driven until the caller names one. MoveTo(go).x(5) leaves y and z alone, while
// MoveTo(go, {5, 0, 0}) also brings them to 0.
TweenBuilder Tween::MoveTo(GameObject* go) { return Make(TweenKind::MoveTo, go); }
TweenBuilder Tween::MoveTo(GameObject* go, Vector3 v) { return Make(TweenKind::MoveTo, go, v); }
TweenBuilder Tween::MoveFrom(GameObject* go) { return Make(TweenKind::MoveFrom, go); }
TweenBuilder Tween::MoveFrom(GameObject* go, Vector3 v) { return Make(TweenKind::MoveFrom, go, v); }
TweenBuilder Tween::MoveBy(GameObject* go) { return Make(TweenKind::MoveBy, go); }
TweenBuilder Tween::MoveBy(GameObject* go, Vector3 v) { return Make(TweenKind::MoveBy, go, v); }
TweenBuilder Tween::MovePath(GameObject* go, std::span<const Vector3> points) {
  TweenBuilder b = Make(TweenKind::MovePath, go);
  // Stores a view of the caller's array, so a temporary list must not end before Start(). The axis
  // mask is left at 0 here.
  b.m_req.path = points;
  return b;
}

TweenBuilder Tween::ScaleTo(GameObject* go) { return Make(TweenKind::ScaleTo, go); }
TweenBuilder Tween::ScaleTo(GameObject* go, Vector3 v) { return Make(TweenKind::ScaleTo, go, v); }
TweenBuilder Tween::ScaleFrom(GameObject* go) { return Make(TweenKind::ScaleFrom, go); }
TweenBuilder Tween::ScaleFrom(GameObject* go, Vector3 v) { return Make(TweenKind::ScaleFrom, go, v); }
TweenBuilder Tween::ScaleBy(GameObject* go) { return Make(TweenKind::ScaleBy, go); }
TweenBuilder Tween::ScaleBy(GameObject* go, Vector3 v) { return Make(TweenKind::ScaleBy, go, v); }
TweenBuilder Tween::ScaleAdd(GameObject* go) { return Make(TweenKind::ScaleAdd, go); }
TweenBuilder Tween::ScaleAdd(GameObject* go, Vector3 v) { return Make(TweenKind::ScaleAdd, go, v); }

TweenBuilder Tween::RotateTo(GameObject* go) { return Make(TweenKind::RotateTo, go); }
TweenBuilder Tween::RotateTo(GameObject* go, Vector3 v) { return Make(TweenKind::RotateTo, go, v); }
TweenBuilder Tween::RotateFrom(GameObject* go) { return Make(TweenKind::RotateFrom, go); }
TweenBuilder Tween::RotateFrom(GameObject* go, Vector3 v) { return Make(TweenKind::RotateFrom, go, v); }
TweenBuilder Tween::RotateBy(GameObject* go) { return Make(TweenKind::RotateBy, go); }
TweenBuilder Tween::RotateBy(GameObject* go, Vector3 v) { return Make(TweenKind::RotateBy, go, v); }

// Punch and shake have no overload taking a Vector3; amounts for all three axes go through all().
TweenBuilder Tween::PunchPosition(GameObject* go) { return Make(TweenKind::PunchPosition, go); }
TweenBuilder Tween::PunchScale(GameObject* go) { return Make(TweenKind::PunchScale, go); }
TweenBuilder Tween::PunchRotation(GameObject* go) { return Make(TweenKind::PunchRotation, go); }
TweenBuilder Tween::ShakePosition(GameObject* go) { return Make(TweenKind::ShakePosition, go); }

// The number travels in x: from 0 to 1 becomes (0, 0, 0) to (1, 0, 0). The axes are marked here
// because callers have no reason to name any; a later x() would replace the end value.
TweenBuilder Tween::Value(GameObject* go, float from, float to) {
  TweenBuilder b = Make(TweenKind::ValueFloat, go);
  b.m_req.valueFrom = {from, 0, 0};
  b.m_req.values = {to, 0, 0};
  b.m_req.axes = 7;
  return b;
}

// Here the end sits in values and the start in valueFrom, so a later y() or all() alters the end
// alone.
TweenBuilder Tween::Value(GameObject* go, Vector3 from, Vector3 to) {
  TweenBuilder b = Make(TweenKind::ValueVector, go);
  b.m_req.valueFrom = from;
  b.m_req.values = to;
  b.m_req.axes = 7;
  return b;
}

// These queries go through system() and so need a current engine, even when the object has no
// tweens.
bool Tween::IsTweening(const GameObject* go) { return system().IsTweening(go); }
int Tween::Count(const GameObject* go) { return system().Count(go); }
void Tween::Stop(const GameObject* go) { system().Stop(go); }

}  // namespace pc
