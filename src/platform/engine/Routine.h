#pragma once
// Routines: C++20 coroutines that run on a behaviour and wait for game time,
// real time, a frame, the end of the frame, a condition or another routine.
//
//   Routine Blink() { co_await WaitForSeconds(0.5f); ...; co_await NextFrame(); }
//   StartRoutine(Blink());

#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <utility>

namespace pc {

enum class WaitKind { None, Seconds, Realtime, NextFrame, EndOfFrame, Until, Routine };

class Routine {
 public:
  struct promise_type {
    WaitKind wait = WaitKind::None;
    double due = 0;          // Seconds: scaled time; Realtime: unscaled time
    int64_t frame = 0;       // frame in which the wait began
    uint64_t awaited = 0;    // Routine: id of the routine waited for
    std::function<bool()> until;
    std::exception_ptr error;

    Routine get_return_object() { return Routine(std::coroutine_handle<promise_type>::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception() { error = std::current_exception(); }
  };
  using Handle = std::coroutine_handle<promise_type>;

  Routine() = default;
  explicit Routine(Handle h) : m_handle(h) {}
  Routine(Routine&& o) noexcept : m_handle(std::exchange(o.m_handle, {})) {}
  Routine& operator=(Routine&& o) noexcept {
    if (this != &o) {
      if (m_handle) m_handle.destroy();
      m_handle = std::exchange(o.m_handle, {});
    }
    return *this;
  }
  Routine(const Routine&) = delete;
  Routine& operator=(const Routine&) = delete;
  ~Routine() {
    if (m_handle) m_handle.destroy();
  }
  Handle release() { return std::exchange(m_handle, {}); }

 private:
  Handle m_handle;
};

// Returned by StartRoutine; stops the routine or is awaited by another one.
struct RoutineHandle {
  uint64_t id = 0;
  explicit operator bool() const { return id != 0; }
  bool await_ready() const noexcept;
  void await_suspend(Routine::Handle h) const noexcept {
    h.promise().wait = WaitKind::Routine;
    h.promise().awaited = id;
  }
  void await_resume() const noexcept {}
};

namespace detail {
double RoutineNowScaledEnd();  // game time at the end of this frame
double RoutineNowRealtime();
int64_t RoutineFrame();
bool RoutineAlive(uint64_t id);
}  // namespace detail

// Waits for scaled game time, counted from the end of the frame that waits.
struct WaitForSeconds {
  float seconds;
  explicit WaitForSeconds(float s) : seconds(s) {}
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const noexcept {
    h.promise().wait = WaitKind::Seconds;
    h.promise().due = detail::RoutineNowScaledEnd() + seconds;
  }
  void await_resume() const noexcept {}
};

struct WaitForSecondsRealtime {
  float seconds;
  explicit WaitForSecondsRealtime(float s) : seconds(s) {}
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const noexcept {
    h.promise().wait = WaitKind::Realtime;
    h.promise().due = detail::RoutineNowRealtime() + seconds;
  }
  void await_resume() const noexcept {}
};

struct NextFrame {
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const noexcept {
    h.promise().wait = WaitKind::NextFrame;
    h.promise().frame = detail::RoutineFrame();
  }
  void await_resume() const noexcept {}
};

struct EndOfFrame {
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const noexcept {
    h.promise().wait = WaitKind::EndOfFrame;
    h.promise().frame = detail::RoutineFrame();
  }
  void await_resume() const noexcept {}
};

// Checked once a frame, from the next frame on, after Update.
struct WaitUntil {
  std::function<bool()> pred;
  explicit WaitUntil(std::function<bool()> p) : pred(std::move(p)) {}
  bool await_ready() const { return false; }
  void await_suspend(Routine::Handle h) {
    h.promise().wait = WaitKind::Until;
    h.promise().until = std::move(pred);
  }
  void await_resume() const noexcept {}
};

inline bool RoutineHandle::await_ready() const noexcept { return !detail::RoutineAlive(id); }

}  // namespace pc
