#pragma once
// The tweening library: typed requests to move, scale or rotate an object
// (to, from, by), punch or shake it, or tween a value with an update
// callback, run by the engine-owned TweenSystem on scaled game time.
//
//   Tween::MoveTo(go).x(5).time(1).ease(Ease::easeOutExpo).onComplete("OnDone").Start();
//   Tween::ScaleFrom(button).x(0).y(0).time(0.5f).ease(Ease::spring).Start();
//   Tween::Value(go, 0.0f, 1.0f).time(2).onUpdate("changeVal").Start();
//
// Rules every request follows:
// - Defaults: time 1 s, delay 0, ease easeOutExpo, loop none, world space.
//   Scale always acts on the local scale. Punch and shake ignore the ease.
// - Axes: x(), y(), z() drive single axes; the overloads taking a Vector3
//   drive all three. Axes not driven are left to whoever else moves them.
// - "To" and "by" read their start when the delay is over; "from" puts the
//   object on the given values at once and tweens back to where it was.
// - Each frame: apply the value, call the update callback, advance by scaled
//   delta time. When the time is used up: completion callback, then the
//   exact final value (a value tween hands it to its update callback). A
//   time of 0 or less ends the tween at its next frame on its final value.
// - Loops: `loop` restarts each leg from the start, `pingPong` runs each
//   other leg backwards along the same curve. Every leg ends as a tween
//   does (completion callback, then the exact end of the leg); loops never
//   stop by themselves.
// - Callbacks by method name go to the target object (or the one named by
//   onUpdateTarget / onCompleteTarget) through GameObject::SendMessage; a
//   name nobody answers is ignored. Typed callbacks are for engine code.
// - A tween is held by its object: it pauses while the object is inactive
//   in hierarchy and is dropped, without any callback, once the object is
//   destroyed.
// - When a tween begins it takes the axes it drives from older tweens of the
//   same property (position, scale, rotation) on the object; a tween left
//   with no axes ends silently, a punch or shake first putting its axes back.
//   A "from" takes them when it is started, even from a tween whose
//   completion callback started it, so its start value stands.
// - A request equal to one still waiting or running on the same object is
//   not started again; Start() returns the running one. A "from" still
//   waiting starts over instead: the object goes on its start again and the
//   delay counts from then; it tweens back to where the object was put
//   meanwhile, or, on an axis left on the start, to where the first went.

#include <cstdint>
#include <functional>
#include <span>
#include <string_view>

#include "platform/engine/GameObject.h"
#include "platform/engine/Math.h"
#include "platform/tween/Ease.h"

namespace pc {

enum class LoopType : uint8_t { none, loop, pingPong };

const char* ToString(LoopType loop);

class TweenSystem;

enum class TweenKind : uint8_t {
  MoveTo,
  MoveFrom,
  MoveBy,
  MovePath,
  ScaleTo,
  ScaleFrom,
  ScaleBy,   // multiplies the scale
  ScaleAdd,  // adds to the scale
  RotateTo,
  RotateFrom,
  RotateBy,  // adds degrees
  PunchPosition,
  PunchScale,
  PunchRotation,
  ShakePosition,
  ValueFloat,
  ValueVector,
};

// A started tween. Stays safe to ask after the tween (or the engine) ended.
class TweenHandle {
 public:
  TweenHandle() = default;
  // Waiting for its delay or running.
  bool running() const;
  void Stop() const;
  bool operator==(const TweenHandle&) const = default;

 private:
  friend class TweenSystem;
  TweenHandle(uint32_t index, uint64_t id) : m_index(index), m_id(id) {}
  uint32_t m_index = 0;
  uint64_t m_id = 0;
};

// Everything a request says; built by TweenBuilder.
struct TweenRequest {
  TweenKind kind = TweenKind::MoveTo;
  GameObject* target = nullptr;
  Vector3 values{};  // target, from, by, punch or shake amounts per axis
  Vector3 valueFrom{};
  uint8_t axes = 0;  // bit 0 x, 1 y, 2 z
  float time = 1;
  float delay = 0;
  Ease ease = Ease::easeOutExpo;
  LoopType loop = LoopType::none;
  bool local = false;
  std::string_view updateName;
  std::string_view completeName;
  GameObject* updateTarget = nullptr;
  GameObject* completeTarget = nullptr;
  std::function<void(float)> updateFloat;
  std::function<void(Vector3)> updateVector;
  std::function<void()> complete;
  std::span<const Vector3> path;
};

class [[nodiscard]] TweenBuilder {
 public:
  TweenBuilder(TweenSystem& system, TweenKind kind, GameObject* target);

  [[nodiscard]] TweenBuilder& x(float v) { return Axis(0, v); }
  [[nodiscard]] TweenBuilder& y(float v) { return Axis(1, v); }
  [[nodiscard]] TweenBuilder& z(float v) { return Axis(2, v); }
  [[nodiscard]] TweenBuilder& all(Vector3 v);
  [[nodiscard]] TweenBuilder& time(float seconds) { m_req.time = seconds; return *this; }
  // A negative delay counts as 0.
  [[nodiscard]] TweenBuilder& delay(float seconds) { m_req.delay = seconds; return *this; }
  [[nodiscard]] TweenBuilder& ease(Ease e) { m_req.ease = e; return *this; }
  [[nodiscard]] TweenBuilder& loop(LoopType l) { m_req.loop = l; return *this; }
  [[nodiscard]] TweenBuilder& local(bool on = true) { m_req.local = on; return *this; }
  [[nodiscard]] TweenBuilder& world() { m_req.local = false; return *this; }
  // Method names must stay valid until Start().
  [[nodiscard]] TweenBuilder& onUpdate(std::string_view method) { m_req.updateName = method; return *this; }
  [[nodiscard]] TweenBuilder& onComplete(std::string_view method) { m_req.completeName = method; return *this; }
  [[nodiscard]] TweenBuilder& onUpdateTarget(GameObject* go) { m_req.updateTarget = go; return *this; }
  [[nodiscard]] TweenBuilder& onCompleteTarget(GameObject* go) { m_req.completeTarget = go; return *this; }
  [[nodiscard]] TweenBuilder& onUpdate(std::function<void(float)> fn);
  [[nodiscard]] TweenBuilder& onUpdate(std::function<void(Vector3)> fn);
  [[nodiscard]] TweenBuilder& onComplete(std::function<void()> fn);

  const TweenRequest& request() const { return m_req; }
  // A null or destroyed target starts nothing and returns a handle that is
  // not running.
  TweenHandle Start();

 private:
  friend struct Tween;
  TweenBuilder& Axis(int i, float v);
  TweenSystem& m_system;
  TweenRequest m_req;
};

// The requests, on the running engine's TweenSystem.
struct Tween {
  static TweenBuilder MoveTo(GameObject* go);
  static TweenBuilder MoveTo(GameObject* go, Vector3 position);
  static TweenBuilder MoveFrom(GameObject* go);
  static TweenBuilder MoveFrom(GameObject* go, Vector3 position);
  static TweenBuilder MoveBy(GameObject* go);
  static TweenBuilder MoveBy(GameObject* go, Vector3 amount);
  // Through the points in order (a Catmull-Rom curve from where the object
  // is); the points are copied by Start().
  static TweenBuilder MovePath(GameObject* go, std::span<const Vector3> points);

  static TweenBuilder ScaleTo(GameObject* go);
  static TweenBuilder ScaleTo(GameObject* go, Vector3 scale);
  static TweenBuilder ScaleFrom(GameObject* go);
  static TweenBuilder ScaleFrom(GameObject* go, Vector3 scale);
  static TweenBuilder ScaleBy(GameObject* go);
  static TweenBuilder ScaleBy(GameObject* go, Vector3 factor);
  static TweenBuilder ScaleAdd(GameObject* go);
  static TweenBuilder ScaleAdd(GameObject* go, Vector3 amount);

  // Euler angles in degrees; "to" and "from" turn the short way round.
  static TweenBuilder RotateTo(GameObject* go);
  static TweenBuilder RotateTo(GameObject* go, Vector3 degrees);
  static TweenBuilder RotateFrom(GameObject* go);
  static TweenBuilder RotateFrom(GameObject* go, Vector3 degrees);
  static TweenBuilder RotateBy(GameObject* go);
  static TweenBuilder RotateBy(GameObject* go, Vector3 degrees);

  // Swings by amount x the punch curve around the start and ends on it.
  static TweenBuilder PunchPosition(GameObject* go);
  static TweenBuilder PunchScale(GameObject* go);
  static TweenBuilder PunchRotation(GameObject* go);
  // Each frame the start plus a random offset within amount x (1 - progress).
  static TweenBuilder ShakePosition(GameObject* go);

  // The object only carries the callbacks (and may be null with typed ones).
  static TweenBuilder Value(GameObject* go, float from, float to);
  static TweenBuilder Value(GameObject* go, Vector3 from, Vector3 to);

  static bool IsTweening(const GameObject* go);
  static int Count(const GameObject* go);
  // Ends every tween of the object where it is, without callbacks.
  static void Stop(const GameObject* go);

  static TweenSystem& system();
};

}  // namespace pc
