#pragma once
// The device's local wall clock, in ticks of 100 ns since 1 January of year 1
// (local time), as the phone's date-time ticks count. The source can be
// replaced, so that headless runs follow their own clock and QA can move it.

#include <chrono>
#include <cstdint>
#include <functional>

namespace pc {

struct WallClock {
  static constexpr int64_t kTicksPerSecond = 10'000'000;
  // Ticks from year 1 to 1 January 1970.
  static constexpr int64_t kUnixEpochTicks = 621'355'968'000'000'000;

  using Source = std::function<int64_t()>;
  // The clock the game reads.
  static int64_t NowTicks();
  // The system's local time, whatever the source.
  static int64_t SystemTicks();
  // Null restores the system clock.
  static void SetSource(Source source);
  // The clock the game reads as a point of system time (UTC), for what keeps such points:
  // notifications' fire times, the remote values' age. The main loop's thread only.
  static std::chrono::system_clock::time_point Now();
  // Local ticks as a point of system time, at the system's present offset from UTC.
  static std::chrono::system_clock::time_point ToSystemTime(int64_t ticks);
};

}  // namespace pc
