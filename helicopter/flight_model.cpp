/*
 * Pure functions that hold no state between calls, so the caller stores the results and passes
 * them back in. The control readers fill Controls; its collective drives nextRotorSpeed, which
 * settles towards hoverSpeed when there is no input. The rotor speed then feeds tailCommand and
 * rotorLoads, which must get the same speed for their torques to balance.
 */
#include "helicopter/flight_model.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace TarnHeliproject::flight {

using quelmo::kVecUp;

RotorLoads rotorLoads(const RotorSettings& s, float r, float tail, float pitch, float roll) {
  RotorLoads out;
  const float lift = s.maxRotorForce * r;
  if (s.mainRotorActive) {
    out.force = Vec3(0.0f, lift, 0.0f);
    out.torque.x += pitch * s.forwardTorqueMultiplier * lift;
    // With both rotors active and the tail value from tailCommand, this term cancels and yaw *
    // maxTailRotorForce remains. At lift 10000, tail force 15000 and yaw 0.2 that is 10000 - 15000
    // * (0.667 - 0.2), about 3000.
    out.torque.y += lift;  // the main rotor's reaction
    // Positive roll input lowers the right side.
    out.torque.z -= roll * s.sidewaysTorqueMultiplier * s.rollFactor * lift;
  }
  if (s.tailRotorActive) out.torque.y -= s.maxTailRotorForce * tail;
  return out;
}

std::optional<Quat> levelledRotation(Quat rotation, float stepSeconds, float r) {
  const Vec3 up = rotation * kVecUp;
  const float tilt = quelmo::angleBetween(kVecUp, up);
  // Written as a negated less-than so that a NaN tilt is refused too.
  if (!(tilt < 80.0f)) return std::nullopt;
  const Quat level = quelmo::eulerToQuat(Vec3(0.0f, quelmo::quatToEuler(rotation).y, 0.0f));
  return quelmo::slerp(rotation, level, stepSeconds * r * 2.0f);
}

float hoverSpeed(float mass, float gravityY, float maxRotorForce) {
  // Mass 1000 under gravity -9.81 with force 20000 gives 0.4905. maxRotorForce must not be zero.
  return mass * std::fabs(gravityY) / maxRotorForce;
}

float nextRotorSpeed(float r, float collective, float hover, float dt) {
  if (collective != 0.0f) return r + collective * 0.001f;
  // At dt 0.02 the factor is 15 * 0.0004 = 0.006. The clamp stops a long frame, above about 0.26
  // s, from overshooting hover.
  return r + (hover - r) * std::clamp(15.0f * dt * dt, 0.0f, 1.0f);
}

float tailCommand(float maxRotorForce, float r, float maxTailRotorForce, float yaw) {
  return maxRotorForce * r / maxTailRotorForce - yaw;
}

bool uprightOrMoving(Vec3 up, float speed, float velocityThreshold) {
  return up.y > 0.0f || speed > velocityThreshold;
}

Quat uprightRotation(Quat rotation) {
  return quelmo::lookRotation(rotation * quelmo::kVecForward, kVecUp);
}

std::optional<float> ceilingHeight(float y, bool is2DGame, float maxAltitude2D, float maxAltitude) {
  if (is2DGame) {
    // The strict comparison means a helicopter placed exactly at the limit is left alone on the
    // next call.
    if (y > maxAltitude2D) return maxAltitude2D;
  } else if (y > maxAltitude) {
    return maxAltitude - 20.0f;
  }
  return std::nullopt;
}

bool inLandingAlarmBand(float altitude, float landingAltitudeAlarm) {
  return altitude >= 0.3f && altitude < landingAltitudeAlarm;
}

Pose followStream(const Pose& current, const Pose& target, float dt) {
  const float t = quelmo::clamp01(5.0f * dt);
  Pose out;
  out.position = quelmo::lerp(current.position, target.position, t);
  // Normalised linear interpolation along the shorter arc.
  Quat b = target.rotation;
  // q and -q are the same rotation; flipping the sign on a negative dot product keeps the blend
  // from going the long way round.
  if (glm::dot(current.rotation, b) < 0.0f) b = -b;
  Quat q(current.rotation.w + (b.w - current.rotation.w) * t,
         current.rotation.x + (b.x - current.rotation.x) * t,
         current.rotation.y + (b.y - current.rotation.y) * t,
         current.rotation.z + (b.z - current.rotation.z) * t);
  const float len = std::sqrt(glm::dot(q, q));
  // Blending unit quaternions shortens them, hence the division. The fallback avoids dividing by
  // zero when the inputs have no length.
  out.rotation = len > 1e-9f ? Quat(q.w / len, q.x / len, q.y / len, q.z / len) : target.rotation;
  return out;
}

quelmo::physics::MotionLocks holdLocks(bool is2DGame) {
  quelmo::physics::MotionLocks l;
  l.positionY = true;
  if (is2DGame) {
    l.positionZ = true;
    l.rotationY = true;
  }
  return l;
}

quelmo::physics::MotionLocks releasedLocks(bool is2DGame) {
  quelmo::physics::MotionLocks l;
  if (is2DGame) {
    l.positionZ = true;
    l.rotationY = true;
  }
  return l;
}

std::string floatText(float v) {
  char buf[32];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  // to_chars writes no terminator, so r.ptr marks where the text ends.
  return std::string(buf, r.ptr);
}

std::string fuelAlertText(float fuel) {
  return "!!! !!! !!! FUEL Alert : " + floatText(fuel);
}

void readPitchAndRoll(Controls& c, const ControlSettings& s, const AxisReadings& a, float altitude,
                      float mobileH2) {
  if (s.useKeyBoardCommands) {
    c.v = a.vertical;
    if (!s.is2DGame) c.h_2 = a.horizontal2;
  } else {
    if (altitude > 5.0f) c.v = a.touchVertical;
    if (!s.is2DGame) c.h_2 = mobileH2;
  }
}

void readCollectiveAndYaw(Controls& c, const ControlSettings& s, const AxisReadings& a, float altitude,
                          float mobileV2, bool stopEngine) {
  if (!s.useKeyBoardCommands) {
    // The engine-off value skips the division: with powerFactor 4 a full downward input gives
    // -0.25, while a stopped engine gives -1.
    c.v_2 = stopEngine ? -1.0f : mobileV2 / s.powerFactor;
    if (!s.is2DGame && altitude > 5.0f) c.h = a.touchHorizontal;
  } else {
    c.v_2 = stopEngine ? -1.0f : a.vertical2 / s.powerFactor;
    if (!s.is2DGame) c.h = a.horizontal;
  }
}

}  // namespace TarnHeliproject::flight
