/*
 * Collects static helpers for logging, random draws, renderers, angles, per-frame following and
 * text. Functions named Step return a change for the caller to add to its current value, while
 * SmoothFollow and SmoothVector return the new value itself. Log lines and DefaultNumberText share
 * one number formatter. The state kept between calls is the table of small number texts and the
 * two letter-case tables, built on first need.
 */
#include "foundation/Utils_kx.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/engine/Rendering.h"
#include "platform/ui/ImmediateGui.h"

namespace pc {
namespace {

// Shortest round-trip digits, then the plain form while the decimal point
// falls within `precision` digits (and no further right than 1E-05).
template <class F>
std::string FormatShortest(F value, int precision) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value < 0 ? "-Infinity" : "Infinity";
  char buf[64];
  // Scientific form separates digits from exponent: 1234.5 becomes 1.2345e+03, which leaves digits
  // 12345 and exponent 3.
  auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
  std::string sci(buf, res.ptr);
  bool negative = sci[0] == '-';
  if (negative) sci.erase(0, 1);
  size_t e = sci.find('e');
  std::string digits = sci.substr(0, e);
  digits.erase(std::remove(digits.begin(), digits.end(), '.'), digits.end());
  int exponent = std::atoi(sci.c_str() + e + 1);
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  if (digits == "0") return negative ? "-0" : "0";

  std::string out = negative ? "-" : "";
  // A value needing more digits than the precision stays plain: float 16777216 has eight, which
  // lifts its limit from 7 to 8.
  int maxDigits = std::max(static_cast<int>(digits.size()), precision);
  int scale = exponent + 1;  // digits before the decimal point
  // 0.0001 has scale -3 and stays plain, while 0.00001 becomes 1E-05. A float of 10000000 has
  // scale 8 against a limit of 7 and becomes 1E+07.
  if (scale > maxDigits || scale < -3) {
    out += digits[0];
    if (digits.size() > 1) out += "." + digits.substr(1);
    int absExp = std::abs(exponent);
    out += exponent < 0 ? "E-" : "E+";
    if (absExp < 10) out += '0';
    out += std::to_string(absExp);
    return out;
  }
  if (scale <= 0) {
    out += "0." + std::string(static_cast<size_t>(-scale), '0') + digits;
  } else if (static_cast<size_t>(scale) >= digits.size()) {
    // Puts back the zeros missing from the digits: 12 with scale 4 gives 1200.
    out += digits + std::string(static_cast<size_t>(scale) - digits.size(), '0');
  } else {
    out += digits.substr(0, static_cast<size_t>(scale)) + "." + digits.substr(static_cast<size_t>(scale));
  }
  return out;
}

// Lines logged while no engine exists are stamped 0.
std::string TimeStamp() {
  double t = Engine::exists() ? static_cast<double>(Time::time()) : 0.0;
  return DefaultNumberText(t);
}

// False tells the caller to end its walk; renderers switched before that stay switched.
bool SetRendererOf(GameObject* go, bool enable, const char* walk) {
  Renderer* r = go->GetComponent<Renderer>();
  if (!r) {
    Debug::LogError(std::string(walk) + ": '" + go->path() + "' has no Renderer");
    return false;
  }
  r->setEnabled(enable);
  return true;
}

std::vector<GameObject*> ChildrenOf(GameObject* go) {
  std::vector<GameObject*> out;
  for (Transform* t : go->transform().children()) out.push_back(t->gameObject());
  return out;
}

// The index equals the number, so slot 0 stays empty. The static array lets fixedText hand out
// pointers that stay valid between calls.
const std::array<std::string, 301>& FixedTexts() {
  static const std::array<std::string, 301> texts = [] {
    std::array<std::string, 301> t;
    for (int i = 1; i <= 300; ++i) t[static_cast<size_t>(i)] = std::to_string(i);
    return t;
  }();
  return texts;
}

// Works in one pass over the input, so the ampersands it writes are not escaped again. Text that
// is already escaped does get escaped a second time.
std::string EscapeXml(std::string_view in) {
  std::string out;
  out.reserve(in.size());
  for (char c : in) {
    switch (c) {
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&apos;"; break;
      case '&': out += "&amp;"; break;
      default: out += c;
    }
  }
  return out;
}

}  // namespace

std::string DefaultNumberText(double value) { return FormatShortest(value, 15); }
std::string DefaultNumberText(float value) { return FormatShortest(value, 7); }

void Utils_kx::Log(const std::string& msg) { Debug::Log(TimeStamp() + " : " + msg); }
void Utils_kx::Log(float msg) { Debug::Log(TimeStamp() + " : " + DefaultNumberText(msg)); }
void Utils_kx::Log(bool msg) { Debug::Log(TimeStamp() + " : " + (msg ? "True" : "False")); }

int Utils_kx::nbRandom(int max) { return Random::Range(0, max); }
bool Utils_kx::nbRandomIf() { return Random::Range(0, 2) != 0; }
int Utils_kx::nbRandomSens() { return Random::Range(0, 2) != 0 ? 1 : -1; }

void Utils_kx::rendererEnable(GameObject* obj, bool enable) {
  if (!obj) {
    Debug::LogError("rendererEnable: no object");
    return;
  }
  for (GameObject* child : ChildrenOf(obj)) {
    if (!SetRendererOf(child, enable, "rendererEnable")) return;
  }
}

void Utils_kx::rendererLevel2Enable(GameObject* obj, bool enable) {
  if (!obj) {
    Debug::LogError("rendererLevel2Enable: no object");
    return;
  }
  for (GameObject* child : ChildrenOf(obj)) {
    for (GameObject* grandchild : ChildrenOf(child)) {
      if (!SetRendererOf(grandchild, enable, "rendererLevel2Enable")) return;
    }
  }
}

void Utils_kx::drawOutline(GUIStyle& style, std::string_view msg, Rect position, Color colorIn, Color colorOut,
                           int outlineSize, bool lowFps) {
  if (!lowFps) {
    style.normal.textColor = colorOut;
    const float s = static_cast<float>(outlineSize);
    // The diagonal copies sit one unit away whatever the outline size; only the four along the
    // axes use it.
    const Vector2 offsets[] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}, {-s, 0}, {s, 0}, {0, -s}, {0, s}};
    for (Vector2 o : offsets) {
      GUI::Label({position.x + o.x, position.y + o.y, position.width, position.height}, msg, style);
    }
  }
  style.normal.textColor = colorIn;
  GUI::Label(position, msg, style);
}

// Folds by one turn at most, so 270 gives -90, but the input must lie within -540 to 540 for a
// result within 180. Exactly 180 and -180 are kept.
float Utils_kx::Angle180(float angle) {
  if (angle > 180) return angle - 360;
  if (angle < -180) return angle + 360;
  return angle;
}

Vector3 Utils_kx::normalizeAngle(Vector3 pos, Vector3 pos2, bool shortAngle) {
  for (int axis = 0; axis < 3; ++axis) {
    float d = pos2[axis] - pos[axis];
    if (shortAngle) {
      // Moves the target angle by a turn so that plain interpolation takes the short way: from 350
      // to 10 the target becomes 370, a difference of 20.
      if (std::fabs(d) > 180) pos2[axis] += d < 0 ? 360.0f : -360.0f;
    } else if (std::fabs(d) < 180 && d != 0) {
      pos2[axis] += 360.0f;
    }
  }
  return pos2;
}

// `end` is a half-width, not an upper bound: start 10 and end 3 accept 7 to 13, both included.
bool Utils_kx::IsInRange(float x, float start, float end) { return start - end <= x && x <= start + end; }

// Gives 1 on target, falling evenly to 0 at `offset` degrees away: 15 degrees off with offset 60
// gives 0.75.
float Utils_kx::AngleTarget01(float current, float target, float offset) {
  return 1 - Mathf::Clamp01(std::fabs(Mathf::DeltaAngle(current, target)) / offset);
}

// When the signs differ, one call only crosses zero: 5 toward -3 returns -0.0001, and -5 toward 3
// returns 0. Later calls then step by smoothIncrease without passing the target.
float Utils_kx::SmoothFollow(float current, float target, float smoothIncrease) {
  if (Mathf::Sign(current) != Mathf::Sign(target)) return current >= 0 ? -0.0001f : 0.0f;
  if (current < target) return std::min(current + smoothIncrease, target);
  if (current > target) return std::max(current - smoothIncrease, target);
  return current;
}

namespace {
// Moves toward target by at most `speed`, landing on it rather than past it.
float BoundedStep(float current, float target, float fwd, float back) {
  // Returns the change, not the new value: from 9 to 10 with a forward limit of 3 it gives 1.
  // Comparing in double keeps float rounding from hiding an overshoot.
  if (current < target) {
    if (static_cast<double>(current) + fwd > static_cast<double>(target)) return target - current;
    return fwd;
  }
  if (current > target) {
    if (static_cast<double>(current) - back < static_cast<double>(target)) return target - current;
    return -back;
  }
  return 0;
}
}  // namespace

float Utils_kx::LerpFollowStep(float current, float target, float InverseSpeed, float maxSpeedFwd,
                               float maxSpeedBack) {
  if (Mathf::Approximately(current, target)) return 0;
  // The step shrinks as the magnitudes draw closer: from 0 to 10 with InverseSpeed 5 it is 2,
  // before the cap for its direction.
  float speed = std::fabs(std::fabs(current) - std::fabs(target)) / InverseSpeed;
  return BoundedStep(current, target, std::min(speed, maxSpeedFwd), std::min(speed, maxSpeedBack));
}

float Utils_kx::LerpFollowStepChangeSign(float current, float target, float InverseSpeed, float maxSpeed,
                                         float maxSpeedChange) {
  bool crossing = !Mathf::Approximately(target, 0) && Mathf::Sign(current) != Mathf::Sign(target);
  if (Mathf::Approximately(current, target)) return 0;
  float speed = std::fabs(std::fabs(current) - std::fabs(target)) / InverseSpeed;
  // Magnitudes say nothing about the gap across zero (-4 and 4 differ by 0), so a crossing uses
  // maxSpeedChange in full. A target near zero does not count as a crossing.
  speed = crossing ? maxSpeedChange : std::min(speed, maxSpeed);
  return BoundedStep(current, target, speed, speed);
}

// Covers a fixed share of the gap per call: 0 to 10 with InverseSpeed 4 gives 2.5. Gaps under
// 0.001 give 0, so following ends close to the target, not exactly on it.
float Utils_kx::DividedFollowStep(float current, float target, float InverseSpeed) {
  float d = target - current;
  if (std::fabs(d) < 0.001f) return 0;
  return d / InverseSpeed;
}

float Utils_kx::DividedFollowAngleStep(float current, float target, float InverseSpeed) {
  float d = Mathf::DeltaAngle(current, target);
  if (std::fabs(d) < 0.001f) return 0;
  return d / InverseSpeed;
}

Vector3 Utils_kx::SmoothVector(Vector3 current, Vector3 target, float InverseSpeed) {
  Vector3 out;
  for (int axis = 0; axis < 3; ++axis) {
    out[axis] = current[axis] + DividedFollowStep(current[axis], target[axis], InverseSpeed);
  }
  return out;
}

std::string Utils_kx::NbToPos(int nb) {
  switch (nb) {
    case 0: return "0";
    case 1: return "1st";
    case 2: return "2nd";
    case 3: return "3rd";
    default: return std::to_string(nb) + "th";
  }
}

// Adds the x and z offsets and ignores height, so offsets of 3 and 4 give 7 rather than 5.
float Utils_kx::DistanceFast(Vector3 v1, Vector3 v2) { return std::fabs(v2.x - v1.x) + std::fabs(v2.z - v1.z); }

const std::string* Utils_kx::fixedText(int valuee) {
  if (valuee < 1 || valuee > 300) return nullptr;
  return &FixedTexts()[static_cast<size_t>(valuee)];
}

std::string Utils_kx::toStringFast(int valuee) {
  if (const std::string* fixed = fixedText(valuee)) return *fixed;
  return std::to_string(valuee);
}

std::string Utils_kx::goodEscapeString(std::string_view mystr) { return EscapeXml(mystr); }
std::string Utils_kx::getEscapedString(std::string_view ToEscape) { return EscapeXml(ToEscape); }

// Only ASCII letters get an entry of their own; digits, spaces and punctuation map to a dash in
// both tables.
void Utils_kx::InitlookUp() {
  _lookupStringL.assign(128, '-');
  _lookupStringU.assign(128, '-');
  for (int code = 0; code < 128; ++code) {
    char c = static_cast<char>(code);
    bool upper = c >= 'A' && c <= 'Z';
    bool lower = c >= 'a' && c <= 'z';
    if (!upper && !lower) continue;
    _lookupStringL[static_cast<size_t>(code)] = upper ? static_cast<char>(c + 32) : c;
    _lookupStringU[static_cast<size_t>(code)] = lower ? static_cast<char>(c - 32) : c;
  }
}

// Keeps the length in bytes but only the letters: "Car 1" becomes "car--". Bytes above 127 also
// become dashes and cause one error line per call, however many there are.
std::string Utils_kx::ToLowerStringFast(std::string_view ActualString) {
  if (_lookupStringL.empty() || _lookupStringU.empty()) InitlookUp();
  std::string out(ActualString.size(), '-');
  bool outside = false;
  for (size_t i = 0; i < ActualString.size(); ++i) {
    auto code = static_cast<unsigned char>(ActualString[i]);
    if (code > 127) {
      outside = true;  // stays "-"
      continue;
    }
    out[i] = _lookupStringL[code];
  }
  if (outside) Debug::LogError("ToLowerStringFast: a character above code 127 in \"" + std::string(ActualString) + "\"");
  return out;
}

char Utils_kx::ToLowerFastIf(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }
char Utils_kx::ToUpperFastIf(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }

}  // namespace pc
