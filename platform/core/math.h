#pragma once

// Vectors, rotations and colours of the engine, on GLM. Angles are degrees unless a name says radians.
// Euler angles (x, y, z) rotate by z about z, then by x about x, then by y about y; read back, each lies
// in 0..360.

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace quelmo {

using Vec2 = glm::vec2;
using Vec3 = glm::vec3;
using Vec4 = glm::vec4;
using Quat = glm::quat;  // glm stores (w, x, y, z); construct with Quat(w, x, y, z)
using Mat4 = glm::mat4;

// Red, green, blue, alpha in 0..1.
struct Color {
  float r = 1, g = 1, b = 1, a = 1;
  friend bool operator==(const Color&, const Color&) = default;
};

inline constexpr Vec3 kVecZero{0, 0, 0};
inline constexpr Vec3 kVecOne{1, 1, 1};
inline constexpr Vec3 kVecUp{0, 1, 0};
inline constexpr Vec3 kVecDown{0, -1, 0};
inline constexpr Vec3 kVecRight{1, 0, 0};
inline constexpr Vec3 kVecForward{0, 0, 1};
inline const Quat kQuatIdentity{1, 0, 0, 0};

// The rotation of Euler angles in degrees (z, then x, then y).
Quat eulerToQuat(Vec3 degrees);
// The Euler angles of a rotation, each in 0..360.
Vec3 quatToEuler(Quat q);
// The rotation whose forward (+z) looks along `forward` with `up` as the up hint. A zero forward gives the
// identity; an up hint parallel to forward is replaced by another axis.
Quat lookRotation(Vec3 forward, Vec3 up = kVecUp);
// Rotation by `degrees` about `axis` (normalised here).
Quat angleAxis(float degrees, Vec3 axis);
// Rotation that turns direction `from` onto direction `to`.
Quat fromToRotation(Vec3 from, Vec3 to);

// Spherical interpolation along the shorter arc; `t` is clamped to 0..1.
Quat slerp(Quat a, Quat b, float t);
// Spherical interpolation without clamping `t`.
Quat slerpUnclamped(Quat a, Quat b, float t);
// Turn `from` towards `to` by at most `maxDegrees`: d = min(|from . to|, 1); d > 0.999999 gives `to`;
// otherwise the unclamped slerp with fraction min(1, maxDegrees / angle), angle = 2 acos(d).
Quat rotateTowards(Quat from, Quat to, float maxDegrees);
// Angle in degrees between two rotations (0..180).
float angleBetween(Quat a, Quat b);
// Angle in degrees between two vectors (0..180); 0 when either is (near) zero.
float angleBetween(Vec3 a, Vec3 b);

float lerp(float a, float b, float t);  // t clamped to 0..1
Vec3 lerp(Vec3 a, Vec3 b, float t);     // t clamped to 0..1
Vec3 lerpUnclamped(Vec3 a, Vec3 b, float t);
Color lerp(Color a, Color b, float t);
float clamp01(float v);
float moveTowards(float current, float target, float maxDelta);
Vec3 moveTowards(Vec3 current, Vec3 target, float maxDelta);
// The angle's representative in 0..360.
float wrapAngle360(float degrees);
// Shortest signed difference target - current, in -180..180.
float deltaAngle(float current, float target);
float lerpAngle(float a, float b, float t);
// Unit vector of `v`, or zero when its length is 1e-5 or less.
Vec3 normalizedOrZero(Vec3 v);
float magnitude(Vec3 v);
float sqrMagnitude(Vec3 v);
float distance(Vec3 a, Vec3 b);
Vec3 cross(Vec3 a, Vec3 b);
float dot(Vec3 a, Vec3 b);
// Component of `v` along a plane with `normal`.
Vec3 projectOnPlane(Vec3 v, Vec3 normal);

// Rotate a vector by a rotation.
inline Vec3 rotate(Quat q, Vec3 v) { return q * v; }

}  // namespace quelmo
