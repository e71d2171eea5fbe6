#pragma once
// Waiting in a test for what another thread brings (a reply, a worker's
// answer, a commit): on the event itself, never for a while. The guard is no
// deadline of the test: a working build never comes near it, even on one
// loaded core; it only turns an event that never comes into a failure instead
// of a suite that hangs.

#include <chrono>
#include <functional>
#include <thread>

namespace pc::testing {

inline constexpr std::chrono::seconds kHangGuard{60};

// Polls `done` until it holds, about a millisecond apart, running `between`
// (a frame, say) before each further poll; false once the guard has passed.
inline bool PollUntil(const std::function<bool()>& done, const std::function<void()>& between = {}) {
  const auto guard = std::chrono::steady_clock::now() + kHangGuard;
  while (!done()) {
    if (std::chrono::steady_clock::now() > guard) return done();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (between) between();
  }
  return true;
}

}  // namespace pc::testing
