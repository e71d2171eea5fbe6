#pragma once
// Easing curves by name, as scene data names them: the Penner set plus
// spring and punch. The list starts with easeInQuad, the default of an
// ease field nobody set.

#include <cstdint>
#include <optional>
#include <string_view>

namespace pc {

enum class Ease : uint8_t {
  easeInQuad,
  easeOutQuad,
  easeInOutQuad,
  easeInCubic,
  easeOutCubic,
  easeInOutCubic,
  easeInQuart,
  easeOutQuart,
  easeInOutQuart,
  easeInQuint,
  easeOutQuint,
  easeInOutQuint,
  easeInSine,
  easeOutSine,
  easeInOutSine,
  easeInExpo,
  easeOutExpo,
  easeInOutExpo,
  easeInCirc,
  easeOutCirc,
  easeInOutCirc,
  linear,
  spring,
  easeInBounce,
  easeOutBounce,
  easeInOutBounce,
  easeInBack,
  easeOutBack,
  easeInOutBack,
  easeInElastic,
  easeOutElastic,
  easeInOutElastic,
  punch,
};

inline constexpr int kEaseCount = static_cast<int>(Ease::punch) + 1;

namespace Easing {

// Progress along the curve for t in [0, 1]: 0 at t = 0 and 1 at t = 1 for
// every curve but punch, which is 0 at both ends. Back uses s = 1.70158
// (x 1.525 in the in-out form), elastic a period of 0.3 in all three forms,
// bounce 7.5625.
float Curve(Ease ease, float t);
// start + (end - start) x Curve(ease, t).
float Evaluate(Ease ease, float start, float end, float t);

const char* Name(Ease ease);
std::optional<Ease> TryFromName(std::string_view name);
// An unknown name logs a warning and gives the library default, easeOutExpo.
Ease FromName(std::string_view name);

}  // namespace Easing
}  // namespace pc
