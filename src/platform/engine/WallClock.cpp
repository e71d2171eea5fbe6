/*
 * Turns the system's UTC clock into local ticks counted from year 1, unless a replacement source
 * has been set, and turns such ticks back into system time by taking off the same epoch and UTC
 * offset.
 */
#include "platform/engine/WallClock.h"

#include <chrono>
#include <ctime>

namespace pc {
namespace {
WallClock::Source& CurrentSource() {
  static WallClock::Source source;
  return source;
}
}  // namespace

int64_t WallClock::SystemTicks() {
  using namespace std::chrono;
  const auto now = system_clock::now();
  const int64_t ticks = duration_cast<duration<int64_t, std::ratio<1, kTicksPerSecond>>>(now.time_since_epoch()).count();
  std::time_t seconds = system_clock::to_time_t(now);
  std::tm local{};
  localtime_r(&seconds, &local);
  // tm_gmtoff is in seconds east of UTC: at two hours ahead it is 7,200, which adds 72,000,000,000
  // ticks.
  return kUnixEpochTicks + ticks + static_cast<int64_t>(local.tm_gmtoff) * kTicksPerSecond;
}

int64_t WallClock::NowTicks() {
  const Source& source = CurrentSource();
  // An empty std::function tests false, which is how a null source falls back to the system.
  return source ? source() : SystemTicks();
}

void WallClock::SetSource(Source source) { CurrentSource() = std::move(source); }

std::chrono::system_clock::time_point WallClock::Now() { return ToSystemTime(NowTicks()); }

std::chrono::system_clock::time_point WallClock::ToSystemTime(int64_t ticks) {
  using namespace std::chrono;
  const std::time_t seconds = system_clock::to_time_t(system_clock::now());
  std::tm local{};
  localtime_r(&seconds, &local);
  const int64_t utc = ticks - kUnixEpochTicks - static_cast<int64_t>(local.tm_gmtoff) * kTicksPerSecond;
  return system_clock::time_point(duration_cast<system_clock::duration>(duration<int64_t, std::ratio<1, kTicksPerSecond>>(utc)));
}

}  // namespace pc
