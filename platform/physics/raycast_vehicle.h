#pragma once

// Wheels on a dynamic body: Bullet's raycast vehicle (one ray per wheel down the suspension, a spring
// and damper pushing the chassis up at the contact point) with our own tyre model in place of Bullet's
// friction. Each wheel carries a spin state; its slip ratio (wheel surface speed against ground speed)
// and slip angle (lateral against forward speed) give longitudinal and lateral forces on one combined
// friction curve, scaled by the tyre's load. The wheel's spin follows drive torque, brake torque and the
// tyre's reaction in a few sub-steps of each physics step, solved implicitly, so a light wheel under a
// heavy car neither jitters nor explodes at low speed. Near standstill the tyre forces are clamped to
// what stops the contact point, so a braked car on a slope holds.
//
// Axes (y up): the chassis' object frame has x right, y up, z forward. Wheel positions are given in that
// frame; the suspension points down its -y. A positive steering angle turns the wheel towards +x.
//
// Lifetime: a vehicle belongs to its world and to its chassis body; destroying the body destroys its
// vehicles. A vehicle whose chassis is disabled, static or kinematic only follows it (rays, no forces).

#include "platform/physics/physics_types.h"

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include <cstdint>
#include <vector>

namespace quelmo::physics {

struct VehicleHandle {
  static constexpr std::uint32_t kNone = 0xFFFFFFFFu;
  std::uint32_t index = kNone;
  std::uint32_t generation = 0;
  bool isNone() const { return index == kNone; }
  friend bool operator==(VehicleHandle, VehicleHandle) = default;
};

// The tyre's friction: force = load x grip x curve(s), s the combined slip normalised by the peaks.
// curve rises to 1 at s = 1, then falls towards `slideGrip` (fully sliding) at `falloff` per unit of s.
struct TyreDesc {
  float grip = 1.0f;            // friction coefficient at the peak (dry tarmac ~1.0)
  float peakSlipRatio = 0.1f;   // longitudinal slip of the peak
  float peakSlipAngle = 0.14f;  // tan of the lateral slip angle of the peak (~8 degrees)
  float slideGrip = 0.8f;       // share of the peak left when sliding
  float falloff = 1.5f;         // how fast the force drops past the peak
};

struct WheelDesc {
  glm::vec3 position{0.0f};  // top of the suspension (the wheel centre at full compression), object frame
  float radius = 0.33f;      // m
  float restLength = 0.3f;   // suspension length with no load, m
  float travel = 0.2f;       // the suspension compresses and extends this far from rest, m
  float stiffness = 25.0f;   // spring, per kilogram of chassis: N/m/kg
  float compressionDamping = 2.0f;  // damper, per kilogram of chassis: N s/m/kg
  float relaxationDamping = 2.8f;
  float maxSuspensionForce = 60000.0f;  // N
  float inertia = 1.2f;                 // of the wheel about its axle, kg m^2
  float rollingResistance = 0.012f;     // share of the load
  // Height at which the tyre forces act, 0 at the contact point, 1 at the chassis' centre of mass (less
  // roll and pitch from cornering and braking; 0 is the real thing).
  float forceHeight = 0.0f;
  TyreDesc tyre;
};

struct VehicleDesc {
  std::vector<WheelDesc> wheels;  // 1..16
  int substeps = 4;               // wheel-spin sub-steps per physics step
};

// Per wheel, set before each step; kept until changed.
struct WheelControl {
  float steering = 0.0f;     // radians, positive towards +x
  float driveTorque = 0.0f;  // N m at the wheel, positive forwards
  float brakeTorque = 0.0f;  // N m, >= 0
};

// Per wheel, after each step.
struct WheelState {
  bool contact = false;
  glm::vec3 contactPoint{0.0f};        // world
  glm::vec3 contactNormal{0.0f};       // world
  std::uint64_t groundBodyUserId = 0;  // user id of the body or collider under the wheel (0: none)
  float suspensionLength = 0.0f;       // current, m
  float compression = 0.0f;            // 0 fully extended .. 1 fully compressed
  float load = 0.0f;                   // N on the tyre
  float spin = 0.0f;                   // rad/s about the axle, positive rolling forwards
  float rotation = 0.0f;               // rad, accumulated spin (wrapped)
  float slipRatio = 0.0f;
  float slipAngle = 0.0f;          // rad, positive when the contact moves towards -x
  float slide = 0.0f;              // combined slip / peak slip (above 1: sliding)
  float slideSpeed = 0.0f;         // m/s of the contact point sliding over the ground
  float longitudinalForce = 0.0f;  // N, average over the last step
  float lateralForce = 0.0f;
  glm::vec3 center{0.0f};  // wheel centre, object frame of the chassis
};

}  // namespace quelmo::physics
