/*
 * Maps a progress value to an eased one through a single switch, and translates between curves and
 * their names through a table indexed by the enum. Curve does the shaping, Evaluate stretches its
 * result over a start and end value, and FromName builds on TryFromName by adding a fallback.
 * Everything here is stateless apart from the warning logged for an unknown name. Input is not
 * clamped in general, so callers keep t within 0 and 1.
 */
#include "platform/tween/Ease.h"

#include <array>
#include <cmath>
#include <string>

#include "platform/engine/Log.h"

namespace pc::Easing {
namespace {

constexpr float kPi = 3.14159265358979323846f;
constexpr float kBackS = 1.70158f;
constexpr float kElasticPeriod = 0.3f;
// Puts the wave at -1 when u is 0, which is what makes the elastic curves meet their end points
// there.
constexpr float kElasticShift = kElasticPeriod / 4;  // amplitude 1: asin(1) x period / 2 pi
constexpr float kBounce = 7.5625f;

float BounceOut(float t) {
  if (t < 1 / 2.75f) return kBounce * t * t;
  if (t < 2 / 2.75f) {
    t -= 1.5f / 2.75f;
    return kBounce * t * t + 0.75f;
  }
  if (t < 2.5f / 2.75f) {
    t -= 2.25f / 2.75f;
    return kBounce * t * t + 0.9375f;
  }
  t -= 2.625f / 2.75f;
  return kBounce * t * t + 0.984375f;
}

float ElasticWave(float u) { return std::sin((u - kElasticShift) * (2 * kPi) / kElasticPeriod); }

// Must stay in the order of the Ease enum, because Name and TryFromName convert between index and
// value by a plain cast.
constexpr std::array<const char*, kEaseCount> kNames = {
    "easeInQuad",     "easeOutQuad",     "easeInOutQuad",  "easeInCubic",    "easeOutCubic",
    "easeInOutCubic", "easeInQuart",     "easeOutQuart",   "easeInOutQuart", "easeInQuint",
    "easeOutQuint",   "easeInOutQuint",  "easeInSine",     "easeOutSine",    "easeInOutSine",
    "easeInExpo",     "easeOutExpo",     "easeInOutExpo",  "easeInCirc",     "easeOutCirc",
    "easeInOutCirc",  "linear",          "spring",         "easeInBounce",   "easeOutBounce",
    "easeInOutBounce", "easeInBack",     "easeOutBack",    "easeInOutBack",  "easeInElastic",
    "easeOutElastic", "easeInOutElastic", "punch",
};

}  // namespace

float Curve(Ease ease, float t) {
  switch (ease) {
    case Ease::linear: return t;
    case Ease::easeInQuad: return t * t;
    case Ease::easeOutQuad: return -t * (t - 2);
    case Ease::easeInOutQuad:
      return t < 0.5f ? 2 * t * t : 1 - 2 * (1 - t) * (1 - t);
    case Ease::easeInCubic: return t * t * t;
    case Ease::easeOutCubic: {
      float u = t - 1;
      return u * u * u + 1;
    }
    case Ease::easeInOutCubic: {
      if (t < 0.5f) return 4 * t * t * t;
      float u = t - 1;
      return 4 * u * u * u + 1;
    }
    case Ease::easeInQuart: return t * t * t * t;
    case Ease::easeOutQuart: {
      float u = t - 1;
      return 1 - u * u * u * u;
    }
    // The factor is 2 to the power minus one, so both halves meet at 0.5: here 8 x 0.5^4 = 0.5. An
    // even power of the negative u is positive and is subtracted from 1; the odd powers in the
    // cubic and quint forms are negative and are added.
    case Ease::easeInOutQuart: {
      if (t < 0.5f) return 8 * t * t * t * t;
      float u = t - 1;
      return 1 - 8 * u * u * u * u;
    }
    case Ease::easeInQuint: return t * t * t * t * t;
    case Ease::easeOutQuint: {
      float u = t - 1;
      return u * u * u * u * u + 1;
    }
    case Ease::easeInOutQuint: {
      if (t < 0.5f) return 16 * t * t * t * t * t;
      float u = t - 1;
      return 16 * u * u * u * u * u + 1;
    }
    case Ease::easeInSine: return 1 - std::cos(t * kPi / 2);
    case Ease::easeOutSine: return std::sin(t * kPi / 2);
    case Ease::easeInOutSine: return -0.5f * (std::cos(kPi * t) - 1);
    // exp2(-10) is about 0.001 rather than 0, so the end is pinned to start exactly at rest. The
    // other expo forms pin their ends for the same reason.
    case Ease::easeInExpo: return t <= 0 ? 0 : std::exp2(10 * (t - 1));
    case Ease::easeOutExpo: return t >= 1 ? 1 : 1 - std::exp2(-10 * t);
    case Ease::easeInOutExpo: {
      if (t <= 0) return 0;
      if (t >= 1) return 1;
      if (t < 0.5f) return 0.5f * std::exp2(10 * (2 * t - 1));
      return 0.5f * (2 - std::exp2(-10 * (2 * t - 1)));
    }
    // fmax keeps the root real if t strays slightly past 1; a negative argument would give NaN.
    case Ease::easeInCirc: return 1 - std::sqrt(std::fmax(0.0f, 1 - t * t));
    case Ease::easeOutCirc: {
      float u = t - 1;
      return std::sqrt(std::fmax(0.0f, 1 - u * u));
    }
    case Ease::easeInOutCirc: {
      if (t < 0.5f) return 0.5f * (1 - std::sqrt(std::fmax(0.0f, 1 - 4 * t * t)));
      float u = 2 * t - 2;
      return 0.5f * (std::sqrt(std::fmax(0.0f, 1 - u * u)) + 1);
    }
    // At t = 1 the power term vanishes and the last factor is 1, so the result is exactly 1. Past
    // 1 the base u is negative, and pow with a fractional exponent gives NaN.
    case Ease::spring: {
      float u = 1 - t;
      return (std::sin(t * kPi * (0.2f + 2.5f * t * t * t)) * std::pow(u, 2.2f) + t) * (1 + 1.2f * u);
    }
    case Ease::easeInBounce: return 1 - BounceOut(1 - t);
    case Ease::easeOutBounce: return BounceOut(t);
    case Ease::easeInOutBounce:
      // Each half runs a full bounce at double speed and half height: t = 0.25 uses
      // BounceOut(0.5), about 0.766, and gives about 0.117.
      return t < 0.5f ? (1 - BounceOut(1 - 2 * t)) * 0.5f : BounceOut(2 * t - 1) * 0.5f + 0.5f;
    case Ease::easeInBack: return t * t * ((kBackS + 1) * t - kBackS);
    // Overshoots to about 1.1 near t = 0.58 before settling on 1, so results are not confined to
    // the range 0 to 1.
    case Ease::easeOutBack: {
      float u = t - 1;
      return u * u * ((kBackS + 1) * u + kBackS) + 1;
    }
    case Ease::easeInOutBack: {
      // Each half is drawn at half height; the larger s keeps the overshoot at about 0.1 all the
      // same.
      const float s = kBackS * 1.525f;
      float u = 2 * t;
      if (u < 1) return 0.5f * (u * u * ((s + 1) * u - s));
      u -= 2;
      return 0.5f * (u * u * ((s + 1) * u + s) + 2);
    }
    case Ease::easeInElastic: {
      if (t <= 0) return 0;
      if (t >= 1) return 1;
      float u = t - 1;
      return -std::exp2(10 * u) * ElasticWave(u);
    }
    case Ease::easeOutElastic: {
      if (t <= 0) return 0;
      if (t >= 1) return 1;
      // At t = 0 the wave is -1 and the sum is 0. At t = 1 a remainder of about 0.0005 would be
      // left, hence the early returns.
      return std::exp2(-10 * t) * ElasticWave(t) + 1;
    }
    case Ease::easeInOutElastic: {
      if (t <= 0) return 0;
      if (t >= 1) return 1;
      float u = 2 * t - 1;
      if (u < 0) return -0.5f * std::exp2(10 * u) * ElasticWave(u);
      return 0.5f * std::exp2(-10 * u) * ElasticWave(u) + 1;
    }
    case Ease::punch: {
      if (t <= 0 || t >= 1) return 0;
      // A sine that fades as it swings: the first peak is about 0.59 at t = 0.075, and later
      // swings also go negative.
      return std::exp2(-10 * t) * std::sin(2 * kPi * t / kElasticPeriod);
    }
  }
  // Reached only by a value outside the enum, which then behaves as linear.
  return t;
}

// Overshoot carries through: easeOutBack from 0 to 10 peaks near 11. Rounding can leave the result
// at t = 1 slightly off end, so use end itself where it must be exact.
float Evaluate(Ease ease, float start, float end, float t) { return start + (end - start) * Curve(ease, t); }

const char* Name(Ease ease) {
  auto i = static_cast<size_t>(ease);
  return i < kNames.size() ? kNames[i] : "?";
}

// The match is exact and case-sensitive. Use this instead of FromName when an unknown name must be
// told apart from a real easeOutExpo.
std::optional<Ease> TryFromName(std::string_view name) {
  for (size_t i = 0; i < kNames.size(); ++i) {
    if (name == kNames[i]) return static_cast<Ease>(i);
  }
  return std::nullopt;
}

Ease FromName(std::string_view name) {
  if (auto e = TryFromName(name)) return *e;
  Log::Warning("Unknown ease \"" + std::string(name) + "\", using easeOutExpo");
  return Ease::easeOutExpo;
}

}  // namespace pc::Easing
