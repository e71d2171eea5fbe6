/*
 * Sends rotations and the cross product through glm, converting with ToGlm on the way in and
 * FromGlm on the way out. Euler() fixes the axis order that eulerAngles() and eulerY() take apart
 * again, so the three must change together.
 */
#include "platform/engine/Math.h"

#include <glm/gtc/quaternion.hpp>
#include <glm/gtx/quaternion.hpp>

namespace pc {
namespace {

// glm's constructor takes w first, while Quaternion stores it last.
glm::quat ToGlm(Quaternion q) { return glm::quat(q.w, q.x, q.y, q.z); }
Quaternion FromGlm(glm::quat q) { return {q.x, q.y, q.z, q.w}; }
glm::vec3 ToGlm(Vector3 v) { return {v.x, v.y, v.z}; }
Vector3 FromGlm(glm::vec3 v) { return {v.x, v.y, v.z}; }

float Wrap360(float deg) {
  float r = std::fmod(deg, 360.0f);
  if (r < 0) r += 360.0f;
  // Rounding just under a full turn counts as 0: 359.99995 gives 0, while -90 gives 270.
  if (r >= 360.0f - 1e-4f) r = 0;
  return r;
}

}  // namespace

Vector3 Vector3::normalized() const {
  float m = magnitude();
  // A vector too short to have a reliable direction gives zero instead of a division by almost
  // nothing.
  return m > 1e-5f ? *this / m : Vector3{};
}

Vector3 Vector3::Cross(Vector3 a, Vector3 b) { return FromGlm(glm::cross(ToGlm(a), ToGlm(b))); }

Vector3 Vector3::Lerp(Vector3 a, Vector3 b, float t) {
  t = Mathf::Clamp01(t);
  return a + (b - a) * t;
}

Quaternion Quaternion::Euler(Vector3 d) {
  glm::vec3 r = glm::radians(ToGlm(d));
  glm::quat qx = glm::angleAxis(r.x, glm::vec3(1, 0, 0));
  glm::quat qy = glm::angleAxis(r.y, glm::vec3(0, 1, 0));
  glm::quat qz = glm::angleAxis(r.z, glm::vec3(0, 0, 1));
  // The rightmost factor acts first: z, then x, then y.
  return FromGlm(qy * qx * qz);
}

Quaternion Quaternion::AngleAxis(float degrees, Vector3 axis) {
  return FromGlm(glm::angleAxis(glm::radians(degrees), glm::normalize(ToGlm(axis))));
}

Quaternion Quaternion::LookRotation(Vector3 forward, Vector3 up) {
  glm::vec3 f = glm::normalize(ToGlm(forward));
  // The left-handed form is used because forward is +z here.
  return FromGlm(glm::quatLookAtLH(f, ToGlm(up)));
}

Quaternion Quaternion::Slerp(Quaternion a, Quaternion b, float t) {
  return FromGlm(glm::slerp(ToGlm(a), ToGlm(b), Mathf::Clamp01(t)));
}

Vector3 Quaternion::eulerAngles() const {
  // Inverse of Euler(): rotation = Ry * Rx * Rz.
  glm::mat3 m = glm::mat3_cast(ToGlm(*this));
  // m[col][row]
  float sx = -m[2][1];
  // Rounding can push the sine slightly past 1, for which asin would return NaN.
  sx = std::fmax(-1.0f, std::fmin(1.0f, sx));
  float ex = std::asin(sx);
  float ey, ez;
  if (std::fabs(sx) < 0.9999f) {
    ey = std::atan2(m[2][0], m[2][2]);
    ez = std::atan2(m[0][1], m[1][1]);
  } else {
    // With x near 90 or -90 degrees, y and z turn about the same line and cannot be told apart, so
    // y takes the whole turn: Euler(90, 50, 20) reads back as about (90, 30, 0).
    ey = std::atan2(-m[0][2], m[0][0]);
    ez = 0;
  }
  return {Wrap360(glm::degrees(ex)), Wrap360(glm::degrees(ey)), Wrap360(glm::degrees(ez))};
}

float Quaternion::eulerY() const {
  // The same steps as eulerAngles() for y, without the other two angles.
  glm::mat3 m = glm::mat3_cast(ToGlm(*this));
  float sx = -m[2][1];
  sx = std::fmax(-1.0f, std::fmin(1.0f, sx));
  // The threshold and both formulas must match eulerAngles(), or the two would disagree on y.
  const float ey = std::fabs(sx) < 0.9999f ? std::atan2(m[2][0], m[2][2]) : std::atan2(-m[0][2], m[0][0]);
  return Wrap360(glm::degrees(ey));
}

Quaternion Quaternion::operator*(Quaternion o) const { return FromGlm(ToGlm(*this) * ToGlm(o)); }

Vector3 Quaternion::operator*(Vector3 v) const { return FromGlm(ToGlm(*this) * ToGlm(v)); }

}  // namespace pc
