/*
 * Supplies plain float values with component-wise arithmetic, leaving the heavier rotation work to
 * out-of-line definitions. The == operators compare exactly; Mathf::Approximately is the tolerant
 * comparison. The Mathf helpers build on one another, DeltaAngle on Repeat and Repeat on Clamp, so
 * a change to one reaches its callers. EulerCache is the one type here that carries a remembered
 * result between calls.
 */
#pragma once
// Small value types of the engine: vectors, rotations and colours, with the
// engine's float rules (approximately equal, sign, delta angle).

#include <cmath>
#include <limits>

namespace pc {

struct Vector2 {
  float x = 0, y = 0;
  constexpr Vector2() = default;
  constexpr Vector2(float x_, float y_) : x(x_), y(y_) {}
  constexpr Vector2 operator+(Vector2 o) const { return {x + o.x, y + o.y}; }
  constexpr Vector2 operator-(Vector2 o) const { return {x - o.x, y - o.y}; }
  constexpr Vector2 operator*(float s) const { return {x * s, y * s}; }
  // Exact, member by member: values that differ by a rounding error are unequal.
  constexpr bool operator==(const Vector2&) const = default;
};

struct Vector3 {
  float x = 0, y = 0, z = 0;
  constexpr Vector3() = default;
  constexpr Vector3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}
  constexpr Vector3 operator+(Vector3 o) const { return {x + o.x, y + o.y, z + o.z}; }
  constexpr Vector3 operator-(Vector3 o) const { return {x - o.x, y - o.y, z - o.z}; }
  constexpr Vector3 operator-() const { return {-x, -y, -z}; }
  constexpr Vector3 operator*(float s) const { return {x * s, y * s, z * s}; }
  // Does not check for a zero divisor; normalized() tests the length before it divides.
  constexpr Vector3 operator/(float s) const { return {x / s, y / s, z / s}; }
  Vector3& operator+=(Vector3 o) { x += o.x; y += o.y; z += o.z; return *this; }
  Vector3& operator-=(Vector3 o) { x -= o.x; y -= o.y; z -= o.z; return *this; }
  constexpr bool operator==(const Vector3&) const = default;
  // 0 is x, 1 is y, and any other index reaches z.
  float& operator[](int i) { return i == 0 ? x : (i == 1 ? y : z); }
  float operator[](int i) const { return i == 0 ? x : (i == 1 ? y : z); }
  float magnitude() const { return std::sqrt(x * x + y * y + z * z); }
  Vector3 normalized() const;
  static constexpr Vector3 zero() { return {0, 0, 0}; }
  static constexpr Vector3 one() { return {1, 1, 1}; }
  static constexpr Vector3 up() { return {0, 1, 0}; }
  static constexpr Vector3 forward() { return {0, 0, 1}; }
  static constexpr Vector3 right() { return {1, 0, 0}; }
  static float Distance(Vector3 a, Vector3 b) { return (a - b).magnitude(); }
  static float Dot(Vector3 a, Vector3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
  static Vector3 Cross(Vector3 a, Vector3 b);
  static Vector3 Lerp(Vector3 a, Vector3 b, float t);
  // Multiplies matching components, unlike Dot, which sums the products into one number.
  static Vector3 Scale(Vector3 a, Vector3 b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
};

// Unit quaternion; Euler angles in degrees, applied z, then x, then y.
struct Quaternion {
  // The defaults form the identity rotation, which identity() relies on.
  float x = 0, y = 0, z = 0, w = 1;
  constexpr Quaternion() = default;
  constexpr Quaternion(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}
  static constexpr Quaternion identity() { return {}; }
  static Quaternion Euler(Vector3 degrees);
  static Quaternion AngleAxis(float degrees, Vector3 axis);
  static Quaternion LookRotation(Vector3 forward, Vector3 up = Vector3::up());
  static Quaternion Slerp(Quaternion a, Quaternion b, float t);
  Vector3 eulerAngles() const;  // each in [0, 360)
  float eulerY() const;         // eulerAngles().y alone
  Quaternion operator*(Quaternion o) const;
  Vector3 operator*(Vector3 v) const;
  // Negating the vector part inverts only a unit quaternion; no division by the squared length is
  // made.
  Quaternion inverse() const { return {-x, -y, -z, w}; }
  // Compares components, not rotations: q and its negation turn a vector alike but are unequal
  // here.
  constexpr bool operator==(const Quaternion&) const = default;
};

// Quaternion::Euler of angles that seldom change (a turn by the same angle
// each frame): made again only when the angles differ from the last ones.
class EulerCache {
 public:
  // The reference points into the cache, so a later call with other angles changes the value
  // behind it; copy it to keep it.
  const Quaternion& operator()(Vector3 degrees) {
    // The comparison is exact, so the slightest change of angle rebuilds the turn.
    if (!m_made || !(degrees == m_degrees)) {
      m_degrees = degrees;
      m_turn = Quaternion::Euler(degrees);
      m_made = true;
    }
    return m_turn;
  }

 private:
  Vector3 m_degrees;
  Quaternion m_turn;
  // False until the first call, so that call builds the turn whatever the angles are.
  bool m_made = false;
};

struct Color {
  // A default colour is opaque white, not clear.
  float r = 1, g = 1, b = 1, a = 1;
  constexpr Color() = default;
  constexpr Color(float r_, float g_, float b_, float a_ = 1) : r(r_), g(g_), b(b_), a(a_) {}
  constexpr bool operator==(const Color&) const = default;
  static constexpr Color white() { return {1, 1, 1, 1}; }
  static constexpr Color black() { return {0, 0, 0, 1}; }
  static constexpr Color clear() { return {0, 0, 0, 0}; }
};

struct Rect {
  float x = 0, y = 0, width = 0, height = 0;
  constexpr bool operator==(const Rect&) const = default;
};

// The engine's float routines.
namespace Mathf {
constexpr float PI = 3.14159265358979323846f;
// The smallest positive float, far below the usual machine epsilon, so it is no use alone as a
// tolerance for ordinary values.
constexpr float Epsilon = std::numeric_limits<float>::denorm_min();
inline bool Approximately(float a, float b) {
  // The tolerance is a millionth of the larger magnitude: about 0.001 at 1000, so 1000 and
  // 1000.0005 match. The Epsilon floor lets 0 equal 0, since the comparison is strict.
  return std::fabs(b - a) < std::fmax(0.000001f * std::fmax(std::fabs(a), std::fabs(b)), Epsilon * 8);
}
// Zero counts as positive and gives 1.
inline float Sign(float f) { return f >= 0.0f ? 1.0f : -1.0f; }
// NaN fails both tests and comes back unchanged.
inline float Clamp01(float v) { return v < 0 ? 0 : (v > 1 ? 1 : v); }
inline float Clamp(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }
inline float Lerp(float a, float b, float t) { return a + (b - a) * Clamp01(t); }
inline float Repeat(float t, float length) {
  // Floor rounds downwards, so negatives wrap up: Repeat(-90, 360) is -90 + 360 = 270. The clamp
  // holds rounding errors inside the range; length must not be zero.
  return Clamp(t - std::floor(t / length) * length, 0.0f, length);
}
// Signed shortest turn from current to target, in (-180, 180].
inline float DeltaAngle(float current, float target) {
  // From 350 to 10, the difference -340 wraps to 20 and stays; from 10 to 350, 340 is past the
  // half turn and becomes -20.
  float delta = Repeat(target - current, 360.0f);
  if (delta > 180.0f) delta -= 360.0f;
  return delta;
}
}  // namespace Mathf

}  // namespace pc
