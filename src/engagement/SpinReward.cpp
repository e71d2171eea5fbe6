/*
 * Gates the spin button by wall-clock time. Start loads the last spin and turns the wait from
 * seconds into milliseconds, Update counts down while the button is off and turns it on when the
 * wait is over, and SpinClick stores a new start time and turns it off again. Start must run
 * exactly once, before the others, because it multiplies the wait in place.
 */
#include "engagement/SpinReward.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "foundation/PrefKeys.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/engine/WallClock.h"

namespace pc {
namespace {

constexpr int64_t kTicksPerMs = WallClock::kTicksPerSecond / 1000;

int64_t StoredLastSpin() {
  if (!PrefKeys::LastSpin.Has()) return 0;
  const std::string text = PrefKeys::LastSpin.Get();
  int64_t value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole text must be a number: "12a" parses as 12 but stops at the a, so it is refused, as
  // is a value too large for 64 bits.
  if (ec != std::errc() || end != text.data() + text.size()) {
    Debug::LogError("SpinReward: stored LastSpin \"" + text + "\" is not a number; the spin is ready now");
    return 0;
  }
  return value;
}

}  // namespace

void SpinReward::Start() {
  MS_to_wait *= 1000;
  lastSpin = StoredLastSpin();
  if (!spin) spin = gameObject()->GetComponent<Button>();
  if (!SpinTimer) SpinTimer = gameObject()->GetComponentInChildren<Text>();
  if (spin && !IsChestReady()) spin->interactable = false;
}

double SpinReward::ElapsedMs() const {
  return static_cast<double>((WallClock::NowTicks() - lastSpin) / kTicksPerMs);
}

bool SpinReward::IsChestReady() {
  // Strictly past the wait: with 5000 ms, 5000 elapsed is not ready and 5001 is.
  const bool ready = MS_to_wait - ElapsedMs() < 0;
  if (ready && SpinTimer) SpinTimer->text = "SPIN!";
  return ready;
}

std::string SpinReward::FormatRemaining(double msLeft) {
  // Floored, so a fresh one-day wait reads 23h 59m 59s and never 60s.
  const auto total = static_cast<int64_t>(std::floor(msLeft / 1000));
  char text[48];
  // 18187000 ms gives a total of 18187 s, written as 5h 03m 07s.
  std::snprintf(text, sizeof text, "%lldh %02lldm %02llds ", static_cast<long long>(total / 3600),
                static_cast<long long>(total % 3600 / 60), static_cast<long long>(total % 60));
  return text;
}

void SpinReward::Update() {
  if (!spin || spin->interactable) return;
  if (IsChestReady()) {
    spin->interactable = true;
    return;
  }
  if (SpinTimer) SpinTimer->text = FormatRemaining(MS_to_wait - ElapsedMs());
}

void SpinReward::SpinClick() {
  lastSpin = WallClock::NowTicks();
  PrefKeys::LastSpin.Set(std::to_string(lastSpin));
  if (spin) spin->interactable = false;
}

}  // namespace pc
