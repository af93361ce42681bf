/*
 * Builds, converts and blends rotations, with scalar, vector and colour helpers beside them.
 * Direction arguments of the rotation builders go through normalizedOrZero, and computed
 * quaternions mostly through normalizeQ, so a zero length gives the identity there instead of a
 * division by zero. Angles become radians only around the trigonometric calls. No state is kept
 * between calls.
 */
#include "platform/core/math.h"

#include <algorithm>
#include <cmath>

namespace quelmo {
namespace {

constexpr float kDeg = 3.14159265358979323846f / 180.0f;

Quat normalizeQ(Quat q) {
  float len = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
  if (len < 1e-12f) return kQuatIdentity;
  return Quat(q.w / len, q.x / len, q.y / len, q.z / len);
}

float qdot(Quat a, Quat b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }

}  // namespace

Quat angleAxis(float degrees, Vec3 axis) {
  Vec3 n = normalizedOrZero(axis);
  if (n == kVecZero) return kQuatIdentity;
  float half = degrees * kDeg * 0.5f;
  float s = std::sin(half);
  return Quat(std::cos(half), n.x * s, n.y * s, n.z * s);
}

Quat eulerToQuat(Vec3 d) {
  // Applied to a vector: first about z, then x, then y, so the product is qy * qx * qz.
  return normalizeQ(angleAxis(d.y, kVecUp) * angleAxis(d.x, kVecRight) * angleAxis(d.z, kVecForward));
}

float wrapAngle360(float degrees) {
  float r = std::fmod(degrees, 360.0f);
  if (r < 0) r += 360.0f;
  // Adding 360 to a tiny negative remainder such as -1e-9 rounds to exactly 360 in single
  // precision, so this brings it back to 0.
  if (r >= 360.0f) r -= 360.0f;
  return r;
}

Vec3 quatToEuler(Quat q) {
  q = normalizeQ(q);
  // Rotation matrix of q (column vectors), then solve R = Ry * Rx * Rz.
  float x = q.x, y = q.y, z = q.z, w = q.w;
  // In Ry * Rx * Rz this element is minus the sine of the x angle: a 30 degree pitch gives -0.5,
  // and asin(0.5) returns the 30.
  float m12 = 2 * (y * z - w * x);  // row 1, column 2
  float sx = std::clamp(-m12, -1.0f, 1.0f);
  float ax, ay, az;
  if (std::fabs(sx) < 0.999999f) {
    ax = std::asin(sx);
    float m02 = 2 * (x * z + w * y);
    float m22 = 1 - 2 * (x * x + y * y);
    float m10 = 2 * (x * y + w * z);
    float m11 = 1 - 2 * (x * x + z * z);
    // Both arguments carry the same factor cos(x), which is positive here and cancels in atan2;
    // near 90 degrees it vanishes, hence the separate branch.
    ay = std::atan2(m02, m22);
    az = std::atan2(m10, m11);
  } else {
    // Gimbal lock: put the whole turn about the vertical axis.
    ax = sx > 0 ? 3.14159265f / 2 : -3.14159265f / 2;
    float m20 = 2 * (x * z - w * y);
    float m00 = 1 - 2 * (y * y + z * z);
    ay = std::atan2(-m20, m00);
    az = 0;
  }
  return {wrapAngle360(ax / kDeg), wrapAngle360(ay / kDeg), wrapAngle360(az / kDeg)};
}

Quat lookRotation(Vec3 forward, Vec3 up) {
  Vec3 f = normalizedOrZero(forward);
  if (f == kVecZero) return kQuatIdentity;
  Vec3 u = normalizedOrZero(up);
  // A hint parallel to forward would make the cross product below zero and its normalisation
  // invalid, so a world axis well away from forward replaces it.
  if (u == kVecZero || std::fabs(glm::dot(f, u)) > 0.99999f) {
    u = std::fabs(f.y) < 0.9f ? kVecUp : kVecForward;
    if (std::fabs(glm::dot(f, u)) > 0.99999f) u = kVecRight;
  }
  Vec3 r = glm::normalize(glm::cross(u, f));
  Vec3 realUp = glm::cross(f, r);
  glm::mat3 m(r, realUp, f);  // columns: right, up, forward
  return normalizeQ(glm::quat_cast(m));
}

Quat fromToRotation(Vec3 from, Vec3 to) {
  Vec3 a = normalizedOrZero(from), b = normalizedOrZero(to);
  if (a == kVecZero || b == kVecZero) return kQuatIdentity;
  float d = glm::dot(a, b);
  if (d > 0.999999f) return kQuatIdentity;
  // Opposite directions leave both 1 + d and the cross product near zero, so a half turn about
  // some perpendicular axis is used. Right serves to find it unless the direction itself lies
  // along right.
  if (d < -0.999999f) {
    Vec3 axis = glm::cross(kVecRight, a);
    if (glm::length(axis) < 1e-4f) axis = glm::cross(kVecUp, a);
    return angleAxis(180.0f, axis);
  }
  Vec3 c = glm::cross(a, b);
  // Normalising (1 + d, a x b) yields the half-angle quaternion without trigonometry: at 90
  // degrees, 1 and a unit axis scale to cos 45 and sin 45.
  return normalizeQ(Quat(1 + d, c.x, c.y, c.z));
}

Quat slerpUnclamped(Quat a, Quat b, float t) {
  float d = qdot(a, b);
  // A quaternion and its negation are the same rotation; flipping one when the dot is negative
  // selects the shorter arc.
  if (d < 0) {
    b = Quat(-b.w, -b.x, -b.y, -b.z);
    d = -d;
  }
  // For nearly equal rotations sin(theta) approaches zero and the weights below lose precision, so
  // a normalised linear blend stands in.
  if (d > 0.9995f) {
    Quat r(a.w + t * (b.w - a.w), a.x + t * (b.x - a.x), a.y + t * (b.y - a.y), a.z + t * (b.z - a.z));
    return normalizeQ(r);
  }
  float theta = std::acos(std::min(d, 1.0f));
  float s = std::sin(theta);
  float wa = std::sin((1 - t) * theta) / s;
  float wb = std::sin(t * theta) / s;
  return normalizeQ(Quat(wa * a.w + wb * b.w, wa * a.x + wb * b.x, wa * a.y + wb * b.y, wa * a.z + wb * b.z));
}

Quat slerp(Quat a, Quat b, float t) { return slerpUnclamped(a, b, clamp01(t)); }

Quat rotateTowards(Quat from, Quat to, float maxDegrees) {
  float d = std::min(std::fabs(qdot(from, to)), 1.0f);
  if (d > 0.999999f) return to;
  float angle = 2.0f * std::acos(d) / kDeg;
  if (angle == 0) return to;
  // With 90 degrees left and a limit of 30 the fraction is 1/3; the cap at 1 stops the turn at the
  // target.
  return slerpUnclamped(from, to, std::min(1.0f, maxDegrees / angle));
}

float angleBetween(Quat a, Quat b) {
  float d = std::min(std::fabs(qdot(a, b)), 1.0f);
  return d > 0.999999f ? 0.0f : 2.0f * std::acos(d) / kDeg;
}

float angleBetween(Vec3 a, Vec3 b) {
  float la = glm::length(a), lb = glm::length(b);
  if (la < 1e-15f || lb < 1e-15f) return 0;
  // Rounding can push the cosine just past 1, where acos would return NaN.
  float c = std::clamp(glm::dot(a, b) / (la * lb), -1.0f, 1.0f);
  return std::acos(c) / kDeg;
}

float clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }
float lerp(float a, float b, float t) { return a + (b - a) * clamp01(t); }
Vec3 lerp(Vec3 a, Vec3 b, float t) { return a + (b - a) * clamp01(t); }
Vec3 lerpUnclamped(Vec3 a, Vec3 b, float t) { return a + (b - a) * t; }
Color lerp(Color a, Color b, float t) {
  t = clamp01(t);
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

float moveTowards(float current, float target, float maxDelta) {
  if (std::fabs(target - current) <= maxDelta) return target;
  return current + (target > current ? maxDelta : -maxDelta);
}

Vec3 moveTowards(Vec3 current, Vec3 target, float maxDelta) {
  Vec3 d = target - current;
  float len = glm::length(d);
  // The zero test matters when maxDelta is negative: equal points would otherwise reach the
  // division by len.
  if (len <= maxDelta || len == 0) return target;
  return current + d / len * maxDelta;
}

float deltaAngle(float current, float target) {
  float d = wrapAngle360(target - current);
  // From 350 to 10 the wrapped difference is 20 and stays; from 10 to 350 it is 340 and becomes
  // -20. Exactly 180 stays positive.
  if (d > 180.0f) d -= 360.0f;
  return d;
}

float lerpAngle(float a, float b, float t) { return a + deltaAngle(a, b) * clamp01(t); }

Vec3 normalizedOrZero(Vec3 v) {
  float len = glm::length(v);
  return len > 1e-5f ? v / len : kVecZero;
}

float magnitude(Vec3 v) { return glm::length(v); }
float sqrMagnitude(Vec3 v) { return glm::dot(v, v); }
float distance(Vec3 a, Vec3 b) { return glm::length(a - b); }
Vec3 cross(Vec3 a, Vec3 b) { return glm::cross(a, b); }
float dot(Vec3 a, Vec3 b) { return glm::dot(a, b); }
Vec3 projectOnPlane(Vec3 v, Vec3 normal) {
  float n2 = glm::dot(normal, normal);
  if (n2 < 1e-12f) return v;
  // Dividing by the squared length lets the normal have any length that passes the check above.
  return v - normal * (glm::dot(v, normal) / n2);
}

}  // namespace quelmo
